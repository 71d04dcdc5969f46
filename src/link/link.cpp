#include "link/link.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tessaly {

Link::Link(LinkOptions options)
    : timing_(options.timing), table_(options.timing, options.modulePort), log_(options.timing) {}

Link::~Link() {
    log_.close();
    table_.closeAll();
}

Byte Link::deviceFor(const ConnectionKey& key, Target target) {
    if (target == Target::NoReply) return kDeviceNoReply;
    if (target == Target::Controller) return kDeviceController;
    return static_cast<Byte>(key.unit());
}

void Link::heartbeat(int phase, int poll) {
    if (buffer_.progress != nullptr) buffer_.progress->heartbeat(phase, poll);
}

void Link::logf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer_.logLine.data(), buffer_.logLine.size(), format, args);
    va_end(args);
    log_.sendText(std::string_view(buffer_.logLine.data()));
}

std::size_t Link::Build_Packet(Byte code, Byte device, Byte parameter, std::size_t payloadLength,
                               ConstBytes payload) {
    const std::size_t n = tessaly::Build_Packet(buffer_.packet, code, device, parameter, payloadLength, payload);
    logf("===> %X - Command: 0x%X <=========", device, code);
    return n;
}

void Link::flushInput(const ConnectionKey& key, int maxPieces) {
    const ConnectionTable::FlushResult r = table_.flush(key, maxPieces);
    if (r.bounded) {
        logf("Flush_Input: slot %d still sending after %d ms (%ld bytes discarded), flush ended", key.slot(),
             static_cast<int>(r.took.count()), r.bytes);
    }
    if (key.linkType() == ConnectionKey::kLinkTcp && table_.validSlot(key.slot())) reportQuietWindow(key.slot());
}

void Link::reportQuietWindow(int slotIndex) {
    ConnectionSlot& slot = table_.slot(slotIndex);
    const long now = static_cast<long>(slot.quietWindow().count());
    long& told = toldQuietWindow_[static_cast<std::size_t>(slotIndex)];
    // A connection starts at the ceiling, which goes without saying; after that the log follows
    // every halving or doubling of the window, not every exchange's small step.
    if (told < 0) told = static_cast<long>(slot.quietBounds().ceiling.count());
    if (2 * now > told && now < 2 * told) return;
    if (now == told) return;
    told = now;
    logf("Quiet window: slot %d waits %ld us for quiet", slotIndex, now);
}

void Link::discardStaleInput(const ConnectionKey& key) {
    if (key.linkType() != ConnectionKey::kLinkTcp || !table_.validSlot(key.slot())) return;
    ConnectionSlot& slot = table_.slot(key.slot());
    // Bytes nobody asked for, waiting (or on their way to the ring) as a request goes out, came
    // after the last exchange had taken the connection as quiet; left there, they would be read
    // as this request's reply. The connection gets its full quiet window from here on, and they
    // are flushed with it.
    const int late = slot.waiting() + slot.held() + slot.unreadInSocket();
    if (late <= 0) return;
    slot.lateBytesSeen();
    logf("Send_Packet: slot %d has %d late bytes waiting, flushed first", key.slot(), late);
    flushInput(key, -1);
}

void Link::discardLateReply(const ConnectionKey& key) {
    if (key.linkType() != ConnectionKey::kLinkTcp || !table_.validSlot(key.slot())) return;
    ConnectionSlot& slot = table_.slot(key.slot());
    const int missing = slot.lateReplyBytes();
    if (missing <= 0) return;
    // The bytes a partial reply lacked may still be on their way: give them their bound, then
    // discard them with whatever else came, so the next reply is read from its first byte.
    slot.waitFor(missing, timing_.lateReplyRest);
    slot.setLateReplyBytes(0);
    flushInput(key, -1);
}

long Link::sendFrame(ConstBytes frame, const ConnectionKey& key) {
    long sent = 0;
    if (key.linkType() == ConnectionKey::kLinkTcp) {
        discardLateReply(key);
        discardStaleInput(key);
        sent = table_.validSlot(key.slot()) ? table_.slot(key.slot()).send(frame) : -1;
    }
    log_.sendRaw(frame);
    return sent;
}

long Link::Send_Packet(std::size_t length, const ConnectionKey& key) {
    length = std::min(length, buffer_.packet.size());
    return sendFrame(ConstBytes(buffer_.packet).first(length), key);
}

LinkResult Link::Check_Return(const ConnectionKey& key, bool drainAfter) {
    std::array<Byte, frame::kReplySize>& reply = lastReply_;
    reply.fill(0);
    heartbeat(0, 0);
    const int slotIndex = key.slot();
    // Only a TCP connection can answer; anything else has no reply to wait for.
    if (key.linkType() != ConnectionKey::kLinkTcp || !table_.validSlot(slotIndex)) return LinkResult::slotDown();
    ConnectionSlot& slot = table_.slot(slotIndex);
    // A module may answer and close at once (a drop, a restart): a reply that arrived before
    // the close is still in the ring and is judged; only a down slot with nothing left yields 0.
    if (!slot.connected() && slot.waiting() == 0) return LinkResult::slotDown();

    buffer_.abortRequested.store(false, std::memory_order_release);
    int polls = 0;
    for (int i = 0; i < timing_.replyPolls; ++i) {
        polls = i;
        if (buffer_.abortRequested.load(std::memory_order_acquire)) break;
        const int first = slot.take(std::span(reply).first(1));
        if (first == 1) {
            // The rest of the frame gets a short bound; a reply still incomplete then is
            // judged on what arrived (missing bytes stay 0). Its missing bytes may still come:
            // the next exchange on this connection discards them first.
            slot.waitFor(frame::kReplySize - 1, timing_.replyRest);
            const int rest = std::max(0, slot.take(std::span(reply).subspan(1)));
            slot.setLateReplyBytes(static_cast<int>(frame::kReplySize) - 1 - rest);
            break;
        }
        if (first < 0) break;  // the connection dropped and nothing is left
        heartbeat(0, i);
        slot.waitFor(1, timing_.replyPoll);
    }
    if (polls > timing_.longWaitPolls) heartbeat(1, 0);

    bool keptSending = false;
    if (drainAfter) {
        // What follows the reply is discarded until the connection falls quiet (its ring stays
        // empty for the connection's quiet window), or until the drain bound: a module that
        // never stops sending must not hold the program here.
        // The window is the connection's, raised by what this reply has shown so far (a slow
        // reply, pieces with pauses between them), and again by every piece that follows.
        std::array<Byte, 100> scratch{};
        const auto start = std::chrono::steady_clock::now();
        long drained = 0;
        int n = 0;
        slot.raiseForReply();
        while ((n = table_.Read_Input(slotIndex, scratch)) > 0) {
            drained += n;
            slot.raiseForReply();
            const auto took = std::chrono::steady_clock::now() - start;
            if (took >= timing_.drainBound) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
                logf("Check Return: slot %d still sending after %d ms (%ld bytes drained), drain ended",
                     slotIndex, static_cast<int>(ms), drained);
                keptSending = true;
                break;
            }
        }
        // Quiet for a whole window: a flush before the next request need not wait again.
        slot.setQuietAfterDrain(n == 0 && slot.waiting() == 0);
    }
    // The reply's timing (and that of what followed it within the drain) sets the window of the
    // next quiet waits on this connection; a module that kept sending gets the full window.
    if (keptSending) {
        slot.lateBytesSeen();
    } else {
        slot.learnFromReply();
    }
    reportQuietWindow(slotIndex);

    logf("Check Return: (%x) (%x) (%x) (%x) (%x) (%x)  - len(%d)", reply[0], reply[1], reply[2], reply[3],
         reply[4], reply[5], le16(reply, frame::kReplyValue));

    const ReplyJudgement j = judgeReply(reply);
    if (j.accepted) return LinkResult::acceptance(j.value);
    if (j.result == 1) return LinkResult::acceptance();  // status 0x01 has always counted as success
    return j.result == 0 ? LinkResult::noAnswer() : LinkResult::refused(j.result);
}

std::pair<int, int> Link::readBlockHeader(int slotIndex, std::size_t size) {
    ConnectionSlot& slot = table_.slot(slotIndex);
    Bytes header = std::span(buffer_.packet).first(size);
    std::size_t have = 0;
    int polls = 0;
    while (polls < timing_.headerPolls) {
        ++polls;
        const int n = slot.take(header.subspan(have));
        if (n > 0) have += static_cast<std::size_t>(n);
        if (have >= size || n < 0) break;
        slot.waitFor(static_cast<int>(size - have), timing_.headerPoll);
    }
    return {static_cast<int>(have), polls};
}

int Link::readBlockData(int slotIndex, Bytes dst, LinkTiming::Duration idlePoll, int idlePolls, bool honourAbort) {
    ConnectionSlot& slot = table_.slot(slotIndex);
    std::size_t got = 0;
    int idle = 0;
    while (got < dst.size()) {
        if (honourAbort && buffer_.abortRequested.load(std::memory_order_acquire)) break;
        if (!slot.connected() && slot.waiting() == 0) return -1;
        const int n = slot.take(dst.subspan(got));
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            idle = 0;
        } else if (!slot.waitFor(1, idlePoll)) {
            ++idle;
        }
        heartbeat(0, idle);
        if (idle >= idlePolls) break;
    }
    return static_cast<int>(got);
}

bool Link::ReadWrite_MachineIO_A(Target target, const ConnectionKey& key, int length, Bytes destination) {
    const int slotIndex = key.slot();
    if (key.linkType() != ConnectionKey::kLinkTcp || !table_.connected(slotIndex)) return false;
    if (length < 0 || static_cast<std::size_t>(length) > destination.size()) return false;
    flushInput(key, -1);

    std::array<Byte, frame::kSubHeaderSize> sub{};
    buildSubHeader(sub, false, 0, 0, static_cast<std::uint32_t>(length));
    const Byte device = target == Target::Controller ? kDeviceController : static_cast<Byte>(key.unit());
    const std::size_t n = Build_Packet(0x00, device, 0, sub.size(), sub);
    Send_Packet(n, key);
    buffer_.packet.fill(0);

    const auto [have, polls] = readBlockHeader(slotIndex, frame::kBlockReplyHeaderSize);
    logf("ReadWrite_MachineIO_A (check count:%d)", polls);
    const std::string headerLine(buffer_.logLine.data());
    int got = 0;
    if (have == static_cast<int>(frame::kBlockReplyHeaderSize)) {
        got = readBlockData(slotIndex, destination.first(static_cast<std::size_t>(length)),
                            timing_.machineIoIdlePoll, timing_.machineIoIdlePolls, false);
        if (got < 0) return false;
    }
    logf("%s - read len: %d", headerLine.c_str(), got);
    return got == length;
}

int Link::ReadWrite_Device(bool write, Target target, const ConnectionKey& key, int block, Byte deviceId,
                           std::uint32_t baseAddress, int totalLength, Bytes data) {
    const long offset = static_cast<long>(block) * frame::kBlockSize;
    long chunk = std::min<long>(static_cast<long>(totalLength) - offset, frame::kBlockSize);
    // A block beyond the end (negative chunk) is never sent, for writes and reads alike; so is
    // a region larger than the caller's buffer.
    if (block < 0 || chunk < 0 || chunk >= frame::kWriteChunkLimit) return 0;
    if (static_cast<std::size_t>(offset + chunk) > data.size()) return 0;
    const int slotIndex = key.slot();

    std::array<Byte, frame::kSubHeaderSize> sub{};
    buildSubHeader(sub, write, deviceId, baseAddress + static_cast<std::uint32_t>(offset),
                   static_cast<std::uint32_t>(chunk));
    flushInput(key, -1);
    const Byte device = target == Target::Controller ? kDeviceController : static_cast<Byte>(key.unit());
    const Byte parameter = static_cast<Byte>(block);
    const auto region = data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(chunk));

    if (write) {
        std::size_t n = Build_Packet(0x01, device, parameter, sub.size() + region.size(), sub);
        std::copy(region.begin(), region.end(), buffer_.packet.begin() + static_cast<long>(n));
        n += region.size();
        Send_Packet(n, key);
        buffer_.packet.fill(0);
        logf("ReadWrite_Device (DeviceID: %d) Write ", deviceId);
        const LinkResult r = Check_Return(key, true);
        if (!r.accepted()) return r.code();
        return chunk < frame::kBlockSize ? 2 : 1;
    }

    const std::size_t n = Build_Packet(0x01, device, parameter, sub.size(), sub);
    Send_Packet(n, key);
    buffer_.packet.fill(0);
    if (key.linkType() != ConnectionKey::kLinkTcp || !table_.validSlot(slotIndex)) return 0;
    // As for a reply: what arrived before the module closed is still read (the header phase
    // ends when the slot is down and the ring is empty).
    if (!table_.connected(slotIndex) && table_.slot(slotIndex).waiting() == 0) return 0;

    const auto [have, polls] = readBlockHeader(slotIndex, frame::kBlockReplyHeaderSize);
    const bool headerComplete = have == static_cast<int>(frame::kBlockReplyHeaderSize);
    logf("ReadWrite_Device (DeviceID: %d) (check count:%d)", deviceId, headerComplete ? polls : 0);
    const std::string headerLine(buffer_.logLine.data());
    buffer_.abortRequested.store(false, std::memory_order_release);
    if (!headerComplete) {
        logf("%s - read len: %d", headerLine.c_str(), 0);
        return have;
    }
    const int got = readBlockData(slotIndex, region, timing_.deviceIdlePoll, timing_.deviceIdlePolls, true);
    if (got < 0) return 0;
    logf("%s - read len: %d", headerLine.c_str(), got);
    return got;
}

LinkResult Link::exchange(const ConnectionKey& key, Byte code, Byte device, ConstBytes payload, ReplyMode mode) {
    const std::size_t n = Build_Packet(code, device, 0, payload.size(), payload);
    if (n > 0) {
        Send_Packet(n, key);
    } else {
        // Larger than the packet area (a file image): built and sent from a frame of its own.
        std::vector<Byte> big(frame::kHeaderSize + payload.size());
        if (tessaly::Build_Packet(big, code, device, 0, payload.size(), payload) == 0) return LinkResult::noAnswer();
        sendFrame(big, key);
    }
    if (mode == ReplyMode::SendOnly) return LinkResult::notAwaited();
    return Check_Return(key, mode == ReplyMode::Drain);
}

}  // namespace tessaly
