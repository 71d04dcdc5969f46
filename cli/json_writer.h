#pragma once
// The --json output of the subcommands: one JSON document on one line (logview: one per record),
// built as it is written. Keys keep the order they are written in.
//
// Strings are UTF-8; a byte sequence that is not UTF-8 (a module name in an old code page) is
// written as U+FFFD, so that the document always parses.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::cli {

// `text` as a quoted JSON string.
std::string JsonString(std::string_view text);

class JsonWriter {
  public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The key of the next value inside an object.
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(bool flag);
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonWriter& value(T number) { return raw(std::to_string(number)); }
    // A finite number with up to 6 significant digits; null for infinity or NaN.
    JsonWriter& value(double number);
    JsonWriter& value(float number) { return value(static_cast<double>(number)); }
    JsonWriter& null();

    template <typename T>
    JsonWriter& field(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }

    // The document so far; complete once every object and array is closed.
    const std::string& text() const { return text_; }

  private:
    JsonWriter& raw(std::string_view token);
    void separate();

    std::string text_;
    // Per open object or array: whether it holds a member yet.
    std::vector<bool> hasMember_;
    bool afterKey_ = false;
};

// Bytes as one run of lower-case hexadecimal pairs ("aaff01"), as --json prints binary data.
std::string HexBytes(const std::uint8_t* data, std::size_t size);

// A number as lower-case hexadecimal digits in a JSON string ("20100301"), as the module tree
// shows firmware versions.
std::string HexText(std::uint32_t value);

}  // namespace tessaly::cli
