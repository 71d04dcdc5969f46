#include "transfer/record_name.h"

#include "common/code_pages.h"

namespace tessaly {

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
    std::optional<std::string> oem = Utf8ToOem(utf8Name);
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
