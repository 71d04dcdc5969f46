#pragma once
// The names under which layout records are stored: the same string is the record's own name
// (offset 8, OEM code page, in 60 bytes with its terminating NUL), the file name in the module's
// file store and the file name in the module's folder of the local mirror.
//
// A name is refused before anything is written when it could not be stored whole in the record,
// would not come back from the module as the same name, or would leave the mirror folder.

#include <optional>
#include <string>
#include <string_view>

#include "common/code_pages.h"  // OemToUtf8 for the names of records and listings

namespace tessaly {

// A record name that passed CheckRecordName: the UTF-8 text the operator typed and its bytes in
// the OEM code page (CP437), 1 to 59 bytes, ready for the record's name field.
class RecordName {
  public:
    const std::string& text() const { return text_; }
    const std::string& oem() const { return oem_; }

  private:
    friend struct RecordNameCheck CheckRecordName(std::string_view utf8Name);
    RecordName(std::string text, std::string oem) : text_(std::move(text)), oem_(std::move(oem)) {}
    std::string text_;
    std::string oem_;
};

struct RecordNameCheck {
    std::optional<RecordName> name;  // set when the name is usable
    std::string refusal;             // otherwise why not, worded for the operator
    bool ok() const { return name.has_value(); }
};

// The longest OEM record name: the 60-byte field keeps its terminating NUL.
inline constexpr std::size_t kMaxRecordNameBytes = 59;

// Refusal texts.
inline constexpr const char* kRecordNameEmptyText = "The name is empty.";
inline constexpr const char* kRecordNameTooLongText =
    "The name is too long: a record name holds at most 59 bytes.";
inline constexpr const char* kRecordNameCodePageText =
    "The name holds a character that the modules cannot store (OEM code page 437).";
inline constexpr const char* kRecordNameSeparatorText = "The name must not hold '/', '\\' or ':'.";
inline constexpr const char* kRecordNameControlText = "The name must not hold control characters.";
inline constexpr const char* kRecordNameDotsText = "The name must not be \".\" or \"..\".";

// Checks a record name given as UTF-8 and converts it to the OEM code page.
RecordNameCheck CheckRecordName(std::string_view utf8Name);

}  // namespace tessaly
