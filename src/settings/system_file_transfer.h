#pragma once
// The unit's "_G_L_O_B_A_L_.sys" on the module: reading it, writing it, and the one
// read-patch-write every settings dialog stores its part of the file with. Kept apart from the
// record (settings/system_file.h) so that code that only edits a record needs no device link.

#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/ports.h"
#include "link/file_transfer.h"
#include "link/link.h"
#include "settings/system_file.h"

namespace tessaly {

// Reads the unit's (or, with target kSelectController, the controller's) "_G_L_O_B_A_L_.sys"
// into `buffer`, which is cleared first and whose size is the most that is read. Returns the
// bytes received, 0 when nothing came. `status` (optional) tells whether they were the whole file.
int ReadSystemFile(Link& link, const ConnectionKey& key, Bytes buffer, Target target = kSelectUnit,
                   FileReadStatus* status = nullptr);

// A read is whole when the link received the entire announced file and the file's own length
// word agrees with the bytes received.
bool SystemFileReadComplete(ConstBytes buffer, int received, const FileReadStatus& status);

// The start-up read: ReadSystemFile, repeated up to `retries` more times while the read is not
// whole and the unit's connection is up, each repeat announced with "Retry  Retrieve
// _G_L_O_B_A_L_.sys ....  " in the progress window. Returns the bytes of the last read; `whole`
// (optional) tells whether it was whole. The caller words the final failure
// (kLoadSystemFileFailedText).
int ReadSystemFileWithRetries(Link& link, Operator& op, const ConnectionKey& key, Bytes buffer, int retries = 3,
                              bool* whole = nullptr);

// Stores `file` (its length is the span's size) on the module with the file write command: to the
// whole connection (device byte 0xF1, the controller) when toAllUnits is true, else to the unit of
// the key. The caller has filled the checksum. Returns 1 when the module accepted the file, 0
// when it could not be sent or no reply came, else the module's status byte.
LinkResult WriteSystemFile(Link& link, const ConnectionKey& key, ConstBytes file, bool toAllUnits);

// One field of a settings dialog: bytes [offset, offset + size) of the system file.
struct SystemFileField {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// What a settings dialog stores on a unit with PatchSystemFile.
struct SystemFilePatch {
    SystemFilePatch() = default;
    explicit SystemFilePatch(std::vector<SystemFileField> dialogFields) : fields(std::move(dialogFields)) {}

    // The dialog's own fields, copied from its edited copy into the unit's file.
    std::vector<SystemFileField> fields;
    // Optional: further changes to the unit's file after the fields were copied (a marker byte,
    // a value the dialog computes). It sees the unit's whole file as read, with its length; list
    // the bytes it changes among the fields too, so that a file too short for them is refused.
    std::function<void(Bytes unitFile)> adjust;
    // The dialog's own message when the unit's file cannot be read (nothing is then written).
    std::string readFailureText{kWriteToModuleFailedText};
    // The message when the module does not accept the write.
    std::string writeFailureText{kWriteSystemFileFailedText};
    std::string caption;  // of both messages; empty: no caption text
    // Room for the unit's file; a file that does not fit is not patched.
    std::size_t readRoom = kSystemFileReadRoomLarge;
    // kSelectController patches the controller's file and writes it to the whole connection.
    Target selector = kSelectUnit;
};

enum class PatchResult { Written, ReadFailed, WriteFailed };

// The read-patch-write every settings dialog uses to store its part of a unit's system file,
// leaving every other byte as the unit has it:
//  1. when `moduleRecord` is given, the edited copy is copied into it (the program's copy holds
//     the new settings whatever the unit answers);
//  2. the unit's current file is read;
//  3. a read that brought nothing, brought less than the whole file, or brought a file too short
//     to hold the dialog's fields is reported with readFailureText, and nothing is written:
//     writing back a partial file would cut the unit's file short;
//  4. the dialog's fields are copied from `edited` (7712 bytes) into the unit's file at the same
//     offsets, then `adjust` runs;
//  5. the checksum is stored over the file's length;
//  6. the file is written back with that length; a refusal or no answer is reported with
//     writeFailureText.
// A dialog that applies its settings to several units calls this once per unit, in module
// table order. Fields outside the 7712 bytes are a programming error (std::invalid_argument).
PatchResult PatchSystemFile(Link& link, Operator& op, const ConnectionKey& key, ConstBytes edited,
                            const SystemFilePatch& patch, Bytes moduleRecord = {});

}  // namespace tessaly
