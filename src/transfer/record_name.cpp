#include "transfer/record_name.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace tessaly {

namespace {

// Converts the whole of `in` from one code page to another; nothing when any character has no
// form in the target (no transliteration: a name must come back as the same name).
std::optional<std::string> convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::vector<char> input(in.begin(), in.end());
    std::string out;
    char* inPtr = input.data();
    std::size_t inLeft = input.size();
    std::vector<char> buffer(4 * input.size() + 16);
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    out.assign(buffer.data(), buffer.size() - outLeft);
    return out;
}

}  // namespace

std::optional<std::string> OemToUtf8(std::string_view oem) {
    return convert(oem, "UTF-8", "CP437");
}

RecordNameCheck CheckRecordName(std::string_view utf8Name) {
    RecordNameCheck check;
    if (utf8Name.empty()) {
        check.refusal = kRecordNameEmptyText;
        return check;
    }
    for (char c : utf8Name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            check.refusal = kRecordNameControlText;
            return check;
        }
        // The mirror folder is a path on the PC: neither separator may take the file elsewhere,
        // and ':' names a drive or a stream there.
        if (c == '/' || c == '\\' || c == ':') {
            check.refusal = kRecordNameSeparatorText;
            return check;
        }
    }
    if (utf8Name == "." || utf8Name == "..") {
        check.refusal = kRecordNameDotsText;
        return check;
    }
    // Text that is not valid UTF-8 fails here too: it names no characters at all.
    std::optional<std::string> oem = convert(utf8Name, "CP437", "UTF-8");
    std::optional<std::string> back = oem ? OemToUtf8(*oem) : std::nullopt;
    if (!oem || !back || *back != utf8Name) {
        check.refusal = kRecordNameCodePageText;
        return check;
    }
    // CP437 gives graphic characters to the bytes below 0x20; a name that maps onto one of them
    // would have passed the control check above only in its UTF-8 form.
    for (char c : *oem) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            check.refusal = kRecordNameControlText;
            return check;
        }
    }
    if (oem->size() > kMaxRecordNameBytes) {
        check.refusal = kRecordNameTooLongText;
        return check;
    }
    check.name = RecordName(std::string(utf8Name), std::move(*oem));
    return check;
}

}  // namespace tessaly
