/*
 * Parses the CLI's --json output into a tree of Json values by recursive descent, so tests can
 * read fields back and check them. parse starts a Parser at depth 0. value looks at the next
 * character and hands off to object, array, string, a literal or number, and each of these returns
 * a finished Json by value. A syntax error throws runtime_error with the byte offset; parse
 * catches it and turns it into nullopt plus the message. An accessor used on the wrong type throws
 * logic_error instead, so a test that misreads a field fails loudly rather than getting an empty
 * value.
 */
#pragma once
// A strict JSON reader for the tests that read tessaly-cli's --json output back: the grammar of
// RFC 8259 and nothing more (no trailing commas, no comments, no leading zeros, no raw control
// characters, UTF-8 only, no duplicate keys, nothing after the document but white space).

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::testing {

// Each value holds all of the fields below, but only the ones that match type_ carry meaning; the
// others keep their defaults.
class Json {
  public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }

    // The comma operator runs expect first, so a wrong type throws before the field is returned.
    bool boolean() const { return expect(Type::Bool), bool_; }
    double number() const { return expect(Type::Number), number_; }
    long long integer() const {
        expect(Type::Number);
        // Truncates, then checks the round trip. For example, 7812.0 gives 7812, but 2.5 gives 2,
        // 2.0 is not 2.5, and it throws.
        const auto n = static_cast<long long>(number_);
        if (static_cast<double>(n) != number_) throw std::logic_error("not an integer");
        return n;
    }
    const std::string& string() const { return expect(Type::String), string_; }
    const std::vector<Json>& array() const { return expect(Type::Array), array_; }
    // For an object this counts members. Anything else goes through array(), so asking the size of
    // a string or number throws.
    std::size_t size() const { return type_ == Type::Object ? members_.size() : array().size(); }
    const Json& operator[](std::size_t i) const { return array().at(i); }

    bool has(std::string_view key) const { return find(key) != nullptr; }
    // A missing key throws out_of_range naming the key; using this on a non-object throws
    // logic_error through find.
    const Json& operator[](std::string_view key) const {
        const Json* v = find(key);
        if (v == nullptr) throw std::out_of_range("no key " + std::string(key));
        return *v;
    }
    // Keys in document order.
    std::vector<std::string> keys() const {
        expect(Type::Object);
        std::vector<std::string> out;
        for (const auto& m : members_) out.push_back(m.first);
        return out;
    }

    // The document, or nothing with *error set to what is wrong and where.
    static std::optional<Json> parse(std::string_view text, std::string* error = nullptr) {
        Parser p{text};
        try {
            Json value = p.value(0);
            p.space();
            // White space may follow the document, but anything else left over makes it invalid.
            if (p.pos != text.size()) p.fail("text after the document");
            return value;
        } catch (const std::runtime_error& e) {
            if (error != nullptr) *error = e.what();
            return std::nullopt;
        }
    }

  private:
    // A linear scan over members. The parser also uses it to catch duplicate keys, so parsing an
    // object takes quadratic time in its member count.
    const Json* find(std::string_view key) const {
        expect(Type::Object);
        for (const auto& m : members_)
            if (m.first == key) return &m.second;
        return nullptr;
    }

    void expect(Type t) const {
        if (type_ != t) throw std::logic_error("JSON value of another type");
    }

    struct Parser {
        std::string_view text;
        std::size_t pos = 0;

        [[noreturn]] void fail(const std::string& what) const {
            throw std::runtime_error(what + " at offset " + std::to_string(pos));
        }
        bool done() const { return pos >= text.size(); }
        // Returns '\0' at the end, so no check against a real character can match there and
        // nothing reads past the text.
        char peek() const { return done() ? '\0' : text[pos]; }
        // Only the four white-space characters JSON allows are skipped; a form feed, for example,
        // is left in place and fails later.
        void space() {
            while (!done() &&
                   (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
                ++pos;
        }
        // substr clips at the end of the text, so a cut-off word such as "tru" fails instead of
        // reading past it.
        void literal(std::string_view word) {
            if (text.substr(pos, word.size()) != word) fail("bad literal");
            pos += word.size();
        }

        Json value(int depth) {
            // Top-level is depth 0 and each bracket adds one, so 65 nested brackets parse and a
            // 66th fails.
            if (depth > 64) fail("nested too deeply");
            space();
            Json v;
            switch (peek()) {
                case '{':
                    v = object(depth);
                    break;
                case '[':
                    v = array(depth);
                    break;
                case '"':
                    v.type_ = Type::String;
                    v.string_ = string();
                    break;
                case 't':
                    literal("true"), v.type_ = Type::Bool, v.bool_ = true;
                    break;
                case 'f':
                    literal("false"), v.type_ = Type::Bool, v.bool_ = false;
                    break;
                case 'n':
                    // After the literal, v keeps its default Type::Null.
                    literal("null");
                    break;
                default:
                    // Anything unrecognised, including the end of the text, ends up in number,
                    // which fails with "expected a value".
                    v = number();
            }
            return v;
        }

        Json object(int depth) {
            Json v;
            v.type_ = Type::Object;
            ++pos;
            space();
            // The comma operator steps past '}' and then returns the empty object.
            if (peek() == '}') return ++pos, v;
            for (;;) {
                space();
                // After a comma a key is required, so a trailing comma such as {"a":1,} fails
                // here.
                if (peek() != '"') fail("expected a key");
                std::string key = string();
                // A duplicate key is rejected as soon as it is read, before its value is parsed.
                if (v.find(key) != nullptr) fail("duplicate key " + key);
                space();
                if (peek() != ':') fail("expected ':'");
                ++pos;
                Json member = value(depth + 1);
                v.members_.emplace_back(std::move(key), std::move(member));
                space();
                if (peek() == ',') {
                    ++pos;
                    continue;
                }
                if (peek() == '}') return ++pos, v;
                fail("expected ',' or '}'");
            }
        }

        Json array(int depth) {
            Json v;
            v.type_ = Type::Array;
            ++pos;
            space();
            if (peek() == ']') return ++pos, v;
            for (;;) {
                // A trailing comma in an array, as in [1,], reaches value with ']' and fails in
                // number.
                v.array_.push_back(value(depth + 1));
                space();
                if (peek() == ',') {
                    ++pos;
                    continue;
                }
                if (peek() == ']') return ++pos, v;
                fail("expected ',' or ']'");
            }
        }

        // Checks the grammar first, then converts only the checked slice. A leading zero like 01
        // reads just 0; the 1 left over then fails in the caller. For example, -0.5e+3 passes and
        // becomes -500.
        Json number() {
            const std::size_t start = pos;
            if (peek() == '-') ++pos;
            if (peek() == '0') {
                ++pos;
            } else if (peek() >= '1' && peek() <= '9') {
                while (peek() >= '0' && peek() <= '9') ++pos;
            } else {
                fail("expected a value");
            }
            if (peek() == '.') {
                ++pos;
                if (!(peek() >= '0' && peek() <= '9')) fail("bad fraction");
                while (peek() >= '0' && peek() <= '9') ++pos;
            }
            if (peek() == 'e' || peek() == 'E') {
                ++pos;
                if (peek() == '+' || peek() == '-') ++pos;
                if (!(peek() >= '0' && peek() <= '9')) fail("bad exponent");
                while (peek() >= '0' && peek() <= '9') ++pos;
            }
            Json v;
            v.type_ = Type::Number;
            // The slice is copied into a std::string because strtod needs a NUL-terminated string
            // and a string_view has no terminator.
            v.number_ = std::strtod(std::string(text.substr(start, pos - start)).c_str(), nullptr);
            return v;
        }

        unsigned hex4() {
            // Checking the length once up front lets the loop read four bytes without checking
            // bounds again.
            if (pos + 4 > text.size()) fail("short \\u escape");
            unsigned v = 0;
            for (int i = 0; i < 4; ++i) {
                const char c = text[pos++];
                v <<= 4;
                if (c >= '0' && c <= '9')
                    v |= static_cast<unsigned>(c - '0');
                else if (c >= 'a' && c <= 'f')
                    v |= static_cast<unsigned>(c - 'a' + 10);
                else if (c >= 'A' && c <= 'F')
                    v |= static_cast<unsigned>(c - 'A' + 10);
                else
                    fail("bad \\u escape");
            }
            return v;
        }

        // Encodes one code point into 1 to 4 bytes. For example, U+00E9 becomes 0xC0|(0xE9>>6) =
        // 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
        static void appendUtf8(std::string& out, unsigned cp) {
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }

        // One UTF-8 sequence copied as it is; fails on anything that is not UTF-8.
        void utf8(std::string& out) {
            const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
            const unsigned char lead = b(pos);
            std::size_t n = 0;
            unsigned char lo = 0x80, hi = 0xBF;
            // Rejects the overlong leads 0xC0 and 0xC1. After 0xE0 the second byte must be at
            // least 0xA0, and after 0xF0 at least 0x90, which also blocks overlong forms. Capping
            // at 0x9F after 0xED excludes surrogates, and capping at 0x8F after 0xF4 keeps the
            // value at or below U+10FFFF.
            if (lead >= 0xC2 && lead <= 0xDF)
                n = 2;
            else if (lead >= 0xE0 && lead <= 0xEF)
                n = 3, lo = lead == 0xE0 ? 0xA0 : 0x80, hi = lead == 0xED ? 0x9F : 0xBF;
            else if (lead >= 0xF0 && lead <= 0xF4)
                n = 4, lo = lead == 0xF0 ? 0x90 : 0x80, hi = lead == 0xF4 ? 0x8F : 0xBF;
            else
                fail("not UTF-8");
            // The length test comes first, so the second byte is read only when the whole sequence
            // fits in the text.
            if (pos + n > text.size() || b(pos + 1) < lo || b(pos + 1) > hi) fail("not UTF-8");
            for (std::size_t k = 2; k < n; ++k)
                if (b(pos + k) < 0x80 || b(pos + k) > 0xBF) fail("not UTF-8");
            out.append(text.substr(pos, n));
            pos += n;
        }

        // The caller must have seen the opening quote at pos.
        std::string string() {
            ++pos;  // the opening quote
            std::string out;
            for (;;) {
                if (done()) fail("unterminated string");
                const auto c = static_cast<unsigned char>(text[pos]);
                if (c == '"') {
                    ++pos;
                    return out;
                }
                // Control characters below 0x20 are allowed only in escaped form.
                if (c < 0x20) fail("raw control character in a string");
                if (c >= 0x80) {
                    utf8(out);
                    continue;
                }
                ++pos;
                if (c != '\\') {
                    out += static_cast<char>(c);
                    continue;
                }
                if (done()) fail("unterminated escape");
                const char e = text[pos++];
                switch (e) {
                    case '"':
                        out += '"';
                        break;
                    case '\\':
                        out += '\\';
                        break;
                    case '/':
                        out += '/';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'u': {
                        unsigned cp = hex4();
                        if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone low surrogate");
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            if (text.substr(pos, 2) != "\\u") fail("lone high surrogate");
                            pos += 2;
                            const unsigned low = hex4();
                            if (low < 0xDC00 || low > 0xDFFF) fail("bad surrogate pair");
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        }
                        appendUtf8(out, cp);
                        break;
                    }
                    default:
                        fail("bad escape");
                }
            }
        }
    };

    // A default-constructed Json is null, which is what value relies on when it reads null.
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> array_;
    // A vector of pairs rather than a map, so keys() returns the keys in document order.
    std::vector<std::pair<std::string, Json>> members_;
};

}  // namespace tessaly::testing
