#pragma once
// File transfer to and from a module's file stores: reading a named file, storing a file image,
// deleting a file, listing a store, and the verified read of a layout record into the local
// mirror.
//
// Each unit has a file store of its own and so has the connection's controller; `flag` (or
// `selector`) 1 addresses the controller (device byte 0xF1), anything else the key's unit. All
// operations are exchanges of the link and run one at a time on the thread that issues module
// commands.
//
// Sizes: the module announces a file's length in the 16-bit reply value, so only files of at
// most 65535 bytes can be read completely. Read_File returns the bytes it read and reports in
// FileReadStatus whether that was the whole file; a file that did not fit the room given, or
// that the module sent longer than it announced (65536 bytes or more), is reported incomplete,
// never as a complete short file. Nothing announced by the module ever sizes a copy beyond the
// destination.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/paths.h"
#include "common/ports.h"
#include "link/link.h"

namespace tessaly {

inline constexpr std::size_t kFileBufferSize = 0xC0000;   // 786432
inline constexpr std::size_t kFileReadMaximum = 0xAF000;  // 716800: what reads into the buffer ask for
inline constexpr std::size_t kFileListingSize = 4500;
// The largest file whose length the module's 16-bit reply value can state, and the largest
// image a single store request can carry.
inline constexpr std::size_t kLargestModuleFile = 0xFFFF;
// Read_Verified_File's result for a record whose checksum failed.
inline constexpr int kVerifiedReadChecksumError = 0xFFFF;

struct FileReadStatus {
    LinkResult reply;               // the read request's reply
    std::uint16_t announced = 0;    // the file length the module announced
    bool complete = false;          // the whole announced file arrived and nothing followed it
    bool longerThanAnnounced = false;  // more bytes followed: the file has 65536 bytes or more
};

// Command 0x11: reads the named file into `destination`, at most `maximum` bytes (and never more
// than the destination holds). Returns the bytes read (0 when the module did not answer or
// refused); `status` tells whether that was the whole file. Bytes of the answer that were not
// taken (the file did not fit, or was longer than announced) are discarded, so the next exchange
// starts clean.
int Read_File(Link& link, Target target, const ConnectionKey& key, std::string_view fileName, std::size_t maximum,
              Bytes destination, FileReadStatus* status = nullptr);
// The same request with no destination: the answer is discarded; returns 1.
int Read_File(Link& link, Target target, const ConnectionKey& key, std::string_view fileName);

// Command 0x12: stores a complete file image (it names itself at offset 8; the caller fills the
// name and checksum). Returns the module's judged reply (awaited and drained); no answer when
// nothing could be sent because the image is larger than a request can carry (65535 bytes).
LinkResult Write_File_Image(Link& link, Target target, const ConnectionKey& key, ConstBytes image);

// Command 0x16: deletes the named file; returns the judged reply.
LinkResult Delete_File(Link& link, const ConnectionKey& key, std::string_view fileName, Target target = kSelectUnit);

// Command 0x10: reads the store's listing into `destination` (cleared first), at most 4500 bytes
// (and never more than the destination holds); a longer listing is cut there. Returns the bytes
// received (0 when the request was not accepted); `replyOut` receives the request's reply.
int List_Files(Link& link, const ConnectionKey& key, Bytes destination, LinkResult* replyOut = nullptr,
               Target target = kSelectUnit);

// One used entry of a store's listing.
struct ModuleFileEntry {
    std::uint16_t slot = 0;  // the preset slot number the module keeps with the file
    std::string name;        // OEM code page, as the module spells it; may be empty
    friend bool operator==(const ModuleFileEntry&, const ModuleFileEntry&) = default;
};

// The entries of a listing List_Files read: 90 bytes each, at most 50; a non-zero first word
// marks a used entry and the list ends at the first unused one (or at an entry the listing
// holds only part of); the slot number at byte 4, the name from byte 14, NUL-terminated.
std::vector<ModuleFileEntry> ParseFileListing(ConstBytes listing);

// The file reads that go through the shared file buffer (786432 bytes, owned here; the system
// file readers reuse it through fileBuffer()).
class FileTransfer {
public:
    explicit FileTransfer(Link& link);
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    Link& link() { return link_; }
    Bytes fileBuffer() { return buffer_; }

    // Reads a layout record from the unit's file store, checks it and stores it, converted to
    // the current form, in the unit's folder of the local mirror under `localFileName`:
    // - returns the bytes read on success; a record whose length word is 0 is returned as read,
    //   unchecked, and no local file is written;
    // - 0 when nothing was read, when the bytes read differ from the record's length word or
    //   from the announced file length (text "%s - %s error:2 (%d/%d) read lenth false! Retry
    //   %d..." in the progress window, then the retry pause), or when the local file could not
    //   be written;
    // - kVerifiedReadChecksumError when the checksum failed (text "%s - %s error:1 check sum
    //   false! Retry %d...%d/%d ", then the retry pause).
    // Each length or checksum failure adds 1 to retryCounter; the caller repeats while it gets
    // 0 or kVerifiedReadChecksumError and its counter allows. `currentImage` (the module's
    // current 7720-byte layout image) fills what an older, shorter record lacks; a widened
    // "_L_A_T_E_S_T_" is stored back on the module in the current form. `moduleName` is the
    // module's name for the texts.
    int Read_Verified_File(std::string_view moduleFileName, std::string_view localFileName, const ConnectionKey& key,
                           int& retryCounter, ConstBytes currentImage, std::string_view moduleName,
                           const MirrorLocation& mirror, Operator& op);

private:
    Link& link_;
    std::vector<Byte> buffer_;
};

}  // namespace tessaly
