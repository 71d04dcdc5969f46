#include "link/file_transfer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "common/byte_reader.h"
#include "common/text_format.h"
#include "link/layout_record.h"

namespace tessaly {

namespace {

constexpr Byte kCodeListFiles = 0x10;
constexpr Byte kCodeDeleteFile = 0x16;

bool slotUsable(Link& link, const ConnectionKey& key) {
    return key.linkType() == ConnectionKey::kLinkTcp && link.connections().validSlot(key.slot());
}

std::vector<Byte> zeroTerminated(std::string_view text) {
    std::vector<Byte> v(text.begin(), text.end());
    v.push_back(0);
    return v;
}

// Takes bytes of the key's connection into dst until it is full; a poll without data waits up
// to idlePoll, and idlePolls such polls in a row end the read. The first byte may be awaited
// up to firstWait. Returns the bytes taken.
std::size_t takeUntilIdle(ConnectionSlot& slot, Bytes dst, LinkTiming::Duration firstWait,
                          LinkTiming::Duration idlePoll, int idlePolls) {
    std::size_t got = 0;
    int idle = 0;
    if (!dst.empty()) slot.waitFor(1, firstWait);
    while (got < dst.size()) {
        const int n = slot.take(dst.subspan(got));
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            idle = 0;
            continue;
        }
        if (n < 0) break;  // the connection dropped and nothing is left
        if (!slot.waitFor(1, idlePoll) && ++idle >= idlePolls) break;
    }
    return got;
}

}  // namespace

int Read_File(Link& link, Target target, const ConnectionKey& key, std::string_view fileName, std::size_t maximum,
              Bytes destination, FileReadStatus* status) {
    FileReadStatus local;
    FileReadStatus& st = status != nullptr ? *status : local;
    st = FileReadStatus{};
    link.buffer().packet.fill(0);
    st.reply = link.Send_ReadFileRequest(key, target == Target::Controller ? target : Target::Unit, fileName);
    if (!st.reply.accepted() || !slotUsable(link, key)) return 0;
    st.announced = st.reply.value();

    ConnectionSlot& slot = link.connections().slot(key.slot());
    const LinkTiming& t = link.timing();
    const std::size_t announced = st.announced;
    const std::size_t room = std::min({maximum, destination.size(), announced});
    const std::size_t got = takeUntilIdle(slot, destination.first(room), t.fileIdlePoll, t.fileIdlePoll,
                                          t.fileIdlePolls);

    if (got == announced) {
        // All that was announced is here; anything further means the real length did not fit
        // the 16-bit reply value. Such a file goes on in the same stream, so it shows within the
        // connection's quiet window after the last byte, the window raised by the pauses this
        // file came with.
        slot.raiseForReply();
        st.longerThanAnnounced = !slot.awaitQuiet(slot.quietWindow());
        st.complete = !st.longerThanAnnounced;
    }
    // What the read did not take would otherwise be judged as the next exchange's reply.
    if (!st.complete) link.Flush_Input(key);
    return static_cast<int>(got);
}

int Read_File(Link& link, Target target, const ConnectionKey& key, std::string_view fileName) {
    link.buffer().packet.fill(0);
    // The answer is not wanted: whatever the module says, what follows is flushed.
    (void)link.Send_ReadFileRequest(key, target == Target::Controller ? target : Target::Unit, fileName);
    link.Flush_Input(key);
    return 1;
}

LinkResult Write_File_Image(Link& link, Target target, const ConnectionKey& key, ConstBytes image) {
    if (image.size() > kLargestModuleFile) return LinkResult::noAnswer();
    return link.Send_FileImage(key, target == Target::Controller ? target : Target::Unit, image);
}

LinkResult Delete_File(Link& link, const ConnectionKey& key, std::string_view fileName, Target target) {
    if (target != Target::Controller) return link.Send_DeleteFile(key, fileName);
    return link.exchange(key, kCodeDeleteFile, kDeviceController, zeroTerminated(fileName), ReplyMode::Drain);
}

int List_Files(Link& link, const ConnectionKey& key, Bytes destination, LinkResult* replyOut, Target target) {
    std::fill(destination.begin(), destination.end(), Byte{0});
    LinkResult reply;
    if (target == Target::Controller) {
        link.Flush_Input(key);
        reply = link.exchange(key, kCodeListFiles, kDeviceController, {}, ReplyMode::Reply);
    } else {
        reply = link.Send_ListFilesRequest(key);
    }
    if (replyOut != nullptr) *replyOut = reply;
    // A refusal still lets the listing that follows be read; only silence ends here.
    if (reply.code() == 0 || !slotUsable(link, key)) return 0;

    ConnectionSlot& slot = link.connections().slot(key.slot());
    const LinkTiming& t = link.timing();
    const Bytes room = destination.first(std::min(destination.size(), kFileListingSize));
    const std::size_t got = takeUntilIdle(slot, room, t.listSettle, t.listIdlePoll, t.listIdlePolls);
    // A listing cut at the limit leaves its rest behind; it must not meet the next exchange.
    if (got == room.size()) link.Flush_Input(key);
    return static_cast<int>(got);
}

FileTransfer::FileTransfer(Link& link) : link_(link), buffer_(kFileBufferSize) {}

int FileTransfer::Read_Verified_File(std::string_view moduleFileName, std::string_view localFileName,
                                     const ConnectionKey& key, int& retryCounter, ConstBytes currentImage,
                                     std::string_view moduleName, const MirrorLocation& mirror, Operator& op) {
    namespace lr = layout_record;
    LayoutRecord record = DefaultLayoutRecord(currentImage);

    std::fill(buffer_.begin(), buffer_.end(), Byte{0});
    FileReadStatus status;
    const int read = Read_File(link_, kSelectUnit, key, moduleFileName, kFileReadMaximum, buffer_, &status);
    const auto n = static_cast<std::uint16_t>(read);
    if (n == 0) return 0;

    const ConstBytes source = ConstBytes(buffer_).first(n);
    const std::uint16_t h = le16(buffer_, lr::kLength);  // the buffer is zeroed past what was read
    const std::string module(moduleName);
    const std::string file(moduleFileName);
    // A file that did not arrive whole fails like a length mismatch, whatever its length word says.
    if (!status.complete || (h != 0 && n != h)) {
        ++retryCounter;
        op.progressText(FormatText("%s - %s error:2 (%d/%d) read lenth false! Retry %d...", module.c_str(),
                                   file.c_str(), int{n}, int{h}, retryCounter));
        std::this_thread::sleep_for(link_.timing().verifyRetryPause);
        return 0;
    }
    if (h == 0) return n;

    if (!LayoutRecordChecksumMatches(source)) {
        ++retryCounter;
        op.progressText(FormatText("%s - %s error:1 check sum false! Retry %d...%d/%d ", module.c_str(),
                                   file.c_str(), retryCounter, int{n}, int{h}));
        std::this_thread::sleep_for(link_.timing().verifyRetryPause);
        return kVerifiedReadChecksumError;
    }

    const RecordForm form = ConvertLayoutRecord(source, record);
    if (form == RecordForm::Widened && moduleFileName == kLatestLayoutFileName) {
        // Best effort: the module keeps its older record when it refuses; the local copy is what
        // the program goes on with either way.
        (void)Write_File_Image(link_, kSelectUnit, key, record);
    }

    const std::filesystem::path target = ModuleFilePath(mirror, key, localFileName);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (!WriteFileAtomically(target, record.data(), record.size())) return 0;
    return n;
}

std::vector<ModuleFileEntry> ParseFileListing(ConstBytes listing) {
    constexpr std::size_t kEntrySize = 90;
    constexpr std::size_t kEntrySlot = 4;
    constexpr std::size_t kEntryName = 14;
    constexpr int kMaxEntries = 50;
    std::vector<ModuleFileEntry> entries;
    for (int i = 0; i < kMaxEntries; ++i) {
        ByteReader r(listing);
        if (!r.seek(static_cast<std::size_t>(i) * kEntrySize)) break;
        const auto entry = r.bytes(kEntrySize);
        if (!entry) break;
        ByteReader e(*entry);
        const auto used = e.u32();
        if (!used || *used == 0) break;
        e.seek(kEntrySlot);
        const auto slot = e.u16();
        e.seek(kEntryName);
        const auto name = e.text(kEntrySize - kEntryName);
        if (!slot || !name) break;
        entries.push_back(ModuleFileEntry{*slot, *name});
    }
    return entries;
}

}  // namespace tessaly
