/*
 * Reads the unit's system file over a Link and writes it back, with a patch path that keeps the
 * unit's own bytes. ReadSystemFile zeroes the buffer and reports the byte count.
 * SystemFileReadComplete accepts a read only when the transfer completed and the stored total
 * length equals the bytes received, and ReadSystemFileWithRetries repeats the read while the slot
 * stays connected. PatchSystemFile reads the current file, copies only the patch fields from the
 * edited record over it, runs the optional adjust hook, then stores the checksum and writes, so
 * the checksum matches what is sent.
 */
#include "settings/system_file_transfer.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tessaly {

using namespace system_file;

namespace {

void requireRecord(ConstBytes file) {
    if (file.size() < kSize) throw std::invalid_argument("system file shorter than 7712 bytes");
}

}  // namespace

int ReadSystemFile(Link& link, const ConnectionKey& key, Bytes buffer, Target target, FileReadStatus* status) {
    // Zeroing first leaves bytes past a short read at zero rather than holding an earlier read's
    // data.
    std::fill(buffer.begin(), buffer.end(), Byte{0});
    FileReadStatus local;
    const int n = Read_File(link, target == Target::Controller ? Target::Controller : Target::Unit, key, kSystemFileName,
                            buffer.size(), buffer, &local);
    if (status) *status = local;
    // A negative count from Read_File is reported as 0.
    return n > 0 ? n : 0;
}

bool SystemFileReadComplete(ConstBytes buffer, int received, const FileReadStatus& status) {
    if (received <= 0 || !status.complete || buffer.size() < 2) return false;
    // Example: a 7712-byte read whose total length word says 7712 counts as whole; the same read
    // with the word at 20480 does not.
    return le16(buffer, kTotalLength) == static_cast<std::uint32_t>(received);
}

int ReadSystemFileWithRetries(Link& link, Operator& op, const ConnectionKey& key, Bytes buffer, int retries,
                              bool* whole) {
    FileReadStatus status;
    int n = ReadSystemFile(link, key, buffer, kSelectUnit, &status);
    bool ok = SystemFileReadComplete(buffer, n, status);
    // Stops early once the slot disconnects; with retries 0 only the first read happens, and the
    // count returned is that of the last read.
    for (int r = 0; r < retries && !ok && link.connections().connected(key.slot()); ++r) {
        op.progressText(kRetryRetrieveSystemFileText);
        n = ReadSystemFile(link, key, buffer, kSelectUnit, &status);
        ok = SystemFileReadComplete(buffer, n, status);
    }
    if (whole) *whole = ok;
    return n;
}

LinkResult WriteSystemFile(Link& link, const ConnectionKey& key, ConstBytes file, bool toAllUnits) {
    return Write_File_Image(link, toAllUnits ? Target::Controller : Target::Unit, key, file);
}

PatchResult PatchSystemFile(Link& link, Operator& op, const ConnectionKey& key, ConstBytes edited,
                            const SystemFilePatch& patch, Bytes moduleRecord) {
    requireRecord(edited);
    std::size_t fieldsEnd = 0;
    for (const SystemFileField& field : patch.fields) {
        // Two comparisons are used so that offset plus size cannot wrap around.
        if (field.offset > kSize || field.size > kSize - field.offset)
            throw std::invalid_argument("system file field outside the 7712 bytes");
        fieldsEnd = std::max(fieldsEnd, field.offset + field.size);
    }
    // An empty moduleRecord is skipped; otherwise it receives the whole edited record before the
    // read, so it is updated even when the read or write later fails.
    if (!moduleRecord.empty()) {
        requireRecord(moduleRecord);
        std::copy_n(edited.begin(), kSize, moduleRecord.begin());
    }

    std::vector<Byte> unitFile(std::max(patch.readRoom, kSystemFileReadRoom));
    FileReadStatus status;
    const int n = ReadSystemFile(link, key, unitFile, patch.selector, &status);
    const auto length = static_cast<std::size_t>(n);
    // The received file must hold every patched field and the checksum word, or nothing is
    // written.
    if (n <= 0 || !status.complete || length < fieldsEnd || length < kChecksumStart) {
        op.message(patch.readFailureText, patch.caption, MessageIcon::Warning);
        return PatchResult::ReadFailed;
    }
    // The view is cut to the bytes received, so the checksum and the write cover the unit's file
    // at its own length, even when that is longer than 7712 bytes.
    const Bytes file = Bytes(unitFile).first(length);
    for (const SystemFileField& field : patch.fields) {
        std::copy_n(edited.begin() + static_cast<std::ptrdiff_t>(field.offset), field.size,
                    file.begin() + static_cast<std::ptrdiff_t>(field.offset));
    }
    if (patch.adjust) patch.adjust(file);
    StoreSystemFileChecksum(file, length);
    if (!WriteSystemFile(link, key, file, patch.selector == kSelectController).accepted()) {
        op.message(patch.writeFailureText, patch.caption, MessageIcon::Warning);
        return PatchResult::WriteFailed;
    }
    return PatchResult::Written;
}

}  // namespace tessaly
