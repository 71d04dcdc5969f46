#include "sim/virtual_module.h"

#include "sim/latest_layout.h"
#include "sim/layout_items.h"
#include "sim/output_preview.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace tessaly::sim {

namespace {

constexpr std::size_t kReceiveChunk = 4096;
constexpr int kListenBacklog = 4;

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

std::optional<std::uint32_t> parseIPv4(const std::string& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
    return ntohl(a.s_addr);
}

// Sets the descriptor to -1 after closing it, so a second call on the same variable does nothing.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

bool isLoopbackAddress(const std::string& address) {
    auto ip = parseIPv4(address);
    return ip && (*ip >> 24) == 127;
}

std::optional<std::string> loopbackAddressAfter(const std::string& base, unsigned offset) {
    auto ip = parseIPv4(base);
    if (!ip || (*ip >> 24) != 127) return std::nullopt;
    const std::uint64_t next = std::uint64_t{*ip} + offset;
    if ((next >> 24) != 127) return std::nullopt;
    in_addr a{};
    a.s_addr = htonl(static_cast<std::uint32_t>(next));
    std::array<char, INET_ADDRSTRLEN> text{};
    if (!inet_ntop(AF_INET, &a, text.data(), text.size())) return std::nullopt;
    return std::string(text.data());
}

namespace {
// The address a unit's default system file names: its own, or a plain loopback address when the
// options name none (such a module refuses to start anyway).
std::array<Byte, 4> unitAddressOf(const std::string& address) {
    auto ip = parseIPv4(address);
    if (!ip || (*ip >> 24) != 127) return {127, 0, 0, 1};
    return {static_cast<Byte>(*ip >> 24), static_cast<Byte>(*ip >> 16), static_cast<Byte>(*ip >> 8),
            static_cast<Byte>(*ip)};
}
}  // namespace

VirtualModule::VirtualModule(ModuleOptions options)
    : options_(std::move(options)),
      model_(profilePositions(options_.profile, options_.unitCount), unitAddressOf(options_.address)) {
    applyProfile(model_, options_.profile, unitAddressOf(options_.address));
    giveAppMemory(model_, options_.appMemoryBase);
    if (options_.themeElements) giveThemeElements(model_);
    if (options_.latestLayouts) giveLatestLayouts(model_);
}

VirtualModule::~VirtualModule() { stop(); }

// A second call while the thread runs returns without effect. The address check comes before any
// socket work, so a non-loopback address throws with nothing opened. The browse responder is built
// once, on the first start after setBrowse gave options.
void VirtualModule::start() {
    std::lock_guard life(lifecycle_);
    if (thread_.joinable()) return;
    auto ip = parseIPv4(options_.address);
    if (!ip || (*ip >> 24) != 127)
        throw std::invalid_argument("virtual module address " + options_.address + " is not in 127.0.0.0/8");
    if (browseOptions_ && !browse_)
        browse_ = std::make_unique<BrowseResponder>(options_.address, static_cast<std::uint32_t>(unitCount()),
                                                    *browseOptions_);
    if (browse_) browse_->start();

    std::uint16_t port = options_.port;
    {
        std::lock_guard lock(mutex_);
        // Once a port has been bound, a restart reuses it, so with port 0 the system-chosen port
        // stays the same across stop and start.
        if (boundPort_ != 0) port = boundPort_;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throwErrno("socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(*ip);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, kListenBacklog) != 0) {
        int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(),
                                "cannot listen on " + options_.address + ":" + std::to_string(port));
    }
    // Reads back the actual port, which is the only way to learn it when port 0 asked the system
    // to choose.
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        ::close(fd);
        throwErrno("getsockname");
    }
    // The wake pipe: stop() writes one byte, and serve(), sendAll() and pause() all poll the read
    // end so that any of them can be interrupted.
    std::array<int, 2> pipeFds{};
    if (::pipe2(pipeFds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        throwErrno("pipe2");
    }
    // The descriptors are stored only after every call has succeeded; each failure above closes
    // what it opened and throws before reaching this point.
    listenFd_ = fd;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    {
        std::lock_guard lock(mutex_);
        boundPort_ = ntohs(sa.sin_port);
        stopRequested_ = false;
        running_ = true;
    }
    thread_ = std::thread([this] { serve(); });
    // Draws the initial pictures. previewMutex_ keeps this call from interleaving with one made by
    // the server thread.
    refreshPreviews();
}

void VirtualModule::stop() {
    std::lock_guard life(lifecycle_);
    // The responder is stopped even when the server thread is not running, because setBrowse may
    // have left one active.
    if (browse_) browse_->stop();
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    // Wakes a transmit() blocked in waitForRelease, which would otherwise never see the wake byte.
    releaseChanged_.notify_all();
    const Byte wake = 1;
    while (::write(wakeWrite_, &wake, 1) < 0 && errno == EINTR) {
    }
    // Joining before closing the descriptors ensures the thread never polls or sends on a closed
    // or reused descriptor.
    thread_.join();
    closeConnection();
    closeFd(listenFd_);
    closeFd(wakeRead_);
    closeFd(wakeWrite_);
    std::lock_guard lock(mutex_);
    running_ = false;
}

// Cleared options stop and destroy the responder at once. New options take effect only at the next
// start(), and they do not replace a responder that already exists.
void VirtualModule::setBrowse(std::optional<BrowseOptions> options) {
    std::lock_guard life(lifecycle_);
    browseOptions_ = options;
    if (!options && browse_) {
        browse_->stop();
        browse_.reset();
    }
}

bool VirtualModule::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::uint16_t VirtualModule::port() const {
    std::lock_guard lock(mutex_);
    return boundPort_;
}

bool VirtualModule::hasBoard(int board) const {
    std::lock_guard lock(mutex_);
    return model_.hasBoard(board);
}

bool VirtualModule::connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

std::size_t VirtualModule::acceptedConnections() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

void VirtualModule::writeMemory(int board, Byte deviceId, std::uint32_t address, ConstBytes data) {
    // The range is checked before taking the lock. A range that fits 32 bits but that the model
    // refuses for the device also ends in out_of_range.
    if (!SparseMemory::fits(address, data.size())) throw std::out_of_range("memory range past 32-bit addresses");
    std::lock_guard lock(mutex_);
    if (model_.writeArea(board, deviceId, address, data) != kStatusAccepted)
        throw std::out_of_range("memory range outside device " + std::to_string(deviceId));
}

std::vector<Byte> VirtualModule::readMemory(int board, Byte deviceId, std::uint32_t address,
                                            std::size_t length) const {
    if (!SparseMemory::fits(address, length)) throw std::out_of_range("memory range past 32-bit addresses");
    std::lock_guard lock(mutex_);
    std::vector<Byte> out;
    if (model_.readArea(board, deviceId, address, static_cast<std::uint32_t>(length), out) != kStatusAccepted)
        throw std::out_of_range("memory range outside device " + std::to_string(deviceId));
    return out;
}

std::vector<std::string> VirtualModule::files(int board) const {
    std::lock_guard lock(mutex_);
    return model_.board(board).files.names();
}

std::optional<std::vector<Byte>> VirtualModule::file(int board, const std::string& name) const {
    std::lock_guard lock(mutex_);
    const StoredFile* f = model_.board(board).files.find(name);
    if (!f) return std::nullopt;
    return f->bytes;
}

// Maps each store result to its own exception type. Only Stored returns normally.
void VirtualModule::putFile(int board, const std::string& name, std::vector<Byte> bytes) {
    std::lock_guard lock(mutex_);
    switch (model_.board(board).files.put(name, std::move(bytes))) {
    case FileStore::PutResult::Stored:
        return;
    case FileStore::PutResult::BadName:
        throw std::invalid_argument("file name \"" + name + "\" cannot be stored");
    case FileStore::PutResult::TooLarge:
        throw std::length_error("file " + name + " is longer than 65535 bytes");
    case FileStore::PutResult::Full:
        throw std::length_error("board already holds 50 files");
    }
}

bool VirtualModule::removeFile(int board, const std::string& name) {
    std::lock_guard lock(mutex_);
    return model_.board(board).files.remove(name);
}

int VirtualModule::flashSavesStarted(int board) const {
    std::lock_guard lock(mutex_);
    return model_.board(board).flashSavesStarted;
}

int VirtualModule::latestStateStores(int board) const {
    std::lock_guard lock(mutex_);
    return model_.board(board).latestStateStores;
}

std::vector<Byte> VirtualModule::layoutImage(int board) const {
    std::lock_guard lock(mutex_);
    return model_.layoutImage(board);
}

int VirtualModule::settingApplies(int board) const {
    std::lock_guard lock(mutex_);
    return model_.board(board).settingApplies;
}

int VirtualModule::applies(int board) const {
    std::lock_guard lock(mutex_);
    return model_.board(board).applies;
}

int VirtualModule::recordLoads(int board) const {
    std::lock_guard lock(mutex_);
    return model_.board(board).recordLoads;
}

void VirtualModule::setFlashSaveShape(std::uint32_t total, std::uint32_t perRead) {
    std::lock_guard lock(mutex_);
    model_.setFlashSaveShape(total, perRead);
}

void VirtualModule::setStatusArea(int board, std::vector<Byte> bytes) {
    std::lock_guard lock(mutex_);
    model_.board(board).statusArea = std::move(bytes);
}

std::vector<Byte> VirtualModule::statusArea(int board) const {
    std::lock_guard lock(mutex_);
    return model_.board(board).statusArea;
}

void VirtualModule::setBoardVersion(std::uint32_t version) {
    std::lock_guard lock(mutex_);
    model_.setBoardVersion(version);
}

std::uint32_t VirtualModule::boardVersion() const {
    std::lock_guard lock(mutex_);
    return model_.boardVersion();
}

std::vector<RecordedRequest> VirtualModule::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void VirtualModule::clearRequests() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

bool VirtualModule::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is evaluated under mutex_. decide() signals after each append, so this returns
    // true as soon as the log holds count entries, and false on timeout.
    return logChanged_.wait_for(lock, timeout, [&] { return log_.size() >= count; });
}

// Lists only text commands the model accepted. Each payload is cut at its first zero byte, or used
// whole when it has none.
std::vector<std::string> VirtualModule::textCommands() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& r : log_) {
        if (r.command != kCmdText || r.status != kStatusAccepted) continue;
        auto end = std::find(r.payload.begin(), r.payload.end(), Byte{0});
        texts.emplace_back(r.payload.begin(), end);
    }
    return texts;
}

std::size_t VirtualModule::skippedBytes() const {
    std::lock_guard lock(mutex_);
    return skipped_;
}

void VirtualModule::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    faults_.silent = silent;
}

void VirtualModule::setRefusal(std::optional<Byte> status) {
    std::lock_guard lock(mutex_);
    faults_.refusal = status;
}

void VirtualModule::setReplyDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    faults_.delay = delay;
}

void VirtualModule::setSplitReply(std::size_t pieceSize, std::chrono::milliseconds gap) {
    std::lock_guard lock(mutex_);
    faults_.pieceSize = pieceSize;
    faults_.gap = gap;
}

void VirtualModule::setDropAfterBytes(std::optional<std::size_t> bytes) {
    std::lock_guard lock(mutex_);
    faults_.dropAfter = bytes;
}

void VirtualModule::setGarbageBeforeReply(std::vector<Byte> garbage) {
    std::lock_guard lock(mutex_);
    faults_.garbage = std::move(garbage);
}

void VirtualModule::setFlashStall(bool stall) {
    std::lock_guard lock(mutex_);
    model_.setFlashStall(stall);
}

void VirtualModule::setHeaderWriteRefusal(std::optional<Byte> status) {
    std::lock_guard lock(mutex_);
    model_.setHeaderWriteRefusal(status);
}

void VirtualModule::addBlockFault(const BlockFault& fault) {
    std::lock_guard lock(mutex_);
    model_.addBlockFault(fault);
}

void VirtualModule::setHeldReply(std::optional<std::size_t> bytes) {
    std::lock_guard lock(mutex_);
    faults_.holdAfter = bytes;
}

// released_ stays set until a hold consumes it, so a release that comes before the hold lets the
// next held reply through without waiting.
void VirtualModule::releaseHeldReply() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    releaseChanged_.notify_all();
}

bool VirtualModule::holdingReply() const {
    std::lock_guard lock(mutex_);
    return holding_;
}

// Resets both the transport faults and the model's faults, but leaves a pending release in place.
void VirtualModule::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_ = Faults{};
    model_.setFlashStall(false);
    model_.setHeaderWriteRefusal(std::nullopt);
    model_.clearBlockFaults();
}

bool VirtualModule::changesLayout(const Request& request) {
    switch (request.command()) {
    case kCmdDevice:        // a block write may land in memory area 5
    case kCmdItemList:
    case kCmdFullScreen:
    case kCmdApply:         // to 0xFF with a name: the units load that record
    case kCmdApplySetting:  // the meter table written directly takes effect
        return true;
    default:
        return false;
    }
}

// previewed_ remembers the last image written for each position, so only positions whose image
// changed are redrawn. previewed_ is touched only while previewMutex_ is held.
void VirtualModule::refreshPreviews() {
    if (options_.previewDir.empty()) return;
    std::lock_guard order(previewMutex_);
    // Copy the images under the module's lock and draw without it.
    std::vector<std::pair<int, std::vector<Byte>>> changed;
    {
        std::lock_guard lock(mutex_);
        for (int position = 0; position <= kMaxUnitPosition; ++position) {
            if (!model_.hasBoard(position)) continue;
            std::vector<Byte> image = model_.layoutImage(position);
            auto it = previewed_.find(position);
            if (it != previewed_.end() && it->second == image) continue;
            changed.emplace_back(position, std::move(image));
        }
    }
    for (auto& [position, image] : changed) {
        // A picture that cannot be written is tried again on the next change.
        if (writePreviewFile(options_.previewDir, previewFileName(options_.address, position),
                             renderOutputPreview(image)))
            previewed_[position] = std::move(image);
    }
}

bool VirtualModule::stopping() const {
    std::lock_guard lock(mutex_);
    return stopRequested_;
}

// --- Server thread -----------------------------------------------------------------------

void VirtualModule::serve() {
    // Blocks in poll without a timeout. Only the wake byte, a poll error other than EINTR, or the
    // stop flag ends the loop.
    while (!stopping()) {
        std::array<pollfd, 3> fds{};
        fds[0] = {wakeRead_, POLLIN, 0};
        fds[1] = {listenFd_, POLLIN, 0};
        fds[2] = {connFd_, POLLIN, 0};  // a negative fd is ignored by poll
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake byte is left unread, so a later poll on the pipe in this run still sees it.
        if (fds[0].revents != 0) return;
        // The current connection first: a new connection accepted below replaces it.
        if (connFd_ >= 0 && fds[2].revents != 0) {
            if (receive())
                answerFrames();
            else
                closeConnection();
        }
        // Drawn once the answers are on the wire, so the program never waits for a picture.
        if (previewDue_) {
            previewDue_ = false;
            refreshPreviews();
        }
        // Accepting last means data already waiting on the old connection is answered before
        // acceptConnection replaces it.
        if (fds[1].revents != 0) acceptConnection();
    }
}

// The new socket is non-blocking and has TCP_NODELAY, so small replies go out at once instead of
// being held back by Nagle's algorithm.
void VirtualModule::acceptConnection() {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // the peer gave up already, or a transient error: keep serving
    closeConnection();   // one program connection at a time; a new one replaces the old
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    connFd_ = fd;
    std::lock_guard lock(mutex_);
    connected_ = true;
    ++accepted_;
}

void VirtualModule::closeConnection() {
    if (connFd_ >= 0) {
        // Send our FIN behind everything already written, and take what the peer still had in
        // flight, so the close does not turn into a reset that could destroy data in transit.
        ::shutdown(connFd_, SHUT_WR);
        std::array<Byte, kReceiveChunk> scratch{};
        // Drains at most 64 chunks, 256 KiB. The socket is non-blocking, so recv stops the loop as
        // soon as nothing more is waiting.
        for (int i = 0; i < 64 && ::recv(connFd_, scratch.data(), scratch.size(), 0) > 0; ++i) {
        }
        closeFd(connFd_);
    }
    // Drops any partial frame, so bytes left from the old connection never join the start of the
    // next one.
    parser_.reset();
    std::lock_guard lock(mutex_);
    connected_ = false;
}

// Performs one recv per poll wake-up, of up to 4096 bytes. An orderly close or a hard error
// returns false; EAGAIN means the connection is still open.
bool VirtualModule::receive() {
    std::array<Byte, kReceiveChunk> buffer{};
    for (;;) {
        ssize_t n = ::recv(connFd_, buffer.data(), buffer.size(), 0);
        if (n > 0) {
            parser_.feed(ConstBytes(buffer.data(), static_cast<std::size_t>(n)));
            return true;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Answers every complete frame in the parser's buffer, and mirrors the skipped-byte count into
// skipped_ on each pass so that test code reads it under the lock. A failed transmit closes the
// connection and stops the loop.
void VirtualModule::answerFrames() {
    while (connFd_ >= 0) {
        auto frame = parser_.next();
        {
            std::lock_guard lock(mutex_);
            skipped_ = parser_.skippedBytes();
        }
        if (!frame) return;
        Faults faults;
        Answer answer = decide(*frame, faults);
        // Only well-formed frames of the listed commands mark a redraw, and only when a preview
        // directory is set.
        if (frame->ok() && changesLayout(frame->request)) previewDue_ = !options_.previewDir.empty();
        if (answer.replies && !transmit(std::move(answer.bytes), std::move(faults))) {
            closeConnection();
            return;
        }
    }
}

// Copies faults_ under the same lock that decides and logs the answer, so each reply uses the
// faults in force when its request was recorded. A malformed frame is refused with the parser's
// status. kDeviceNoReply requests bypass the refusal fault. The recorded status stays empty for
// answers that send no reply.
Answer VirtualModule::decide(const ParsedFrame& frame, Faults& faults) {
    const Request& request = frame.request;
    Answer answer;
    std::lock_guard lock(mutex_);
    if (!frame.ok()) {
        auto refusal = buildRefusal(request.header, frame.status);
        answer = Answer{true, frame.status, {refusal.begin(), refusal.end()}};
    } else if (request.device() != kDeviceNoReply && faults_.refusal) {
        answer = ModuleModel::refusal(request, *faults_.refusal);
    } else {
        answer = model_.answer(request);
    }
    RecordedRequest record{request.device(), request.command(), request.parameter(), request.payload,
                           std::nullopt};
    if (answer.replies) record.status = answer.status;
    faults = faults_;
    log_.push_back(std::move(record));
    logChanged_.notify_all();
    return answer;
}

// Sends the answer in pieces of pieceSize, or whole when it is 0, and stops for release at holdAt.
// Example: wire 10 bytes, pieceSize 4, holdAfter 6 sends 4, then 2 clipped to the hold, waits,
// then sends 4; the gap is skipped at the hold. A silent fault returns true without sending, so
// the connection stays open.
bool VirtualModule::transmit(std::vector<Byte> bytes, Faults f) {
    if (f.silent) return true;
    if (f.delay.count() > 0 && !pause(f.delay)) return false;
    std::vector<Byte> wire = std::move(f.garbage);
    wire.insert(wire.end(), bytes.begin(), bytes.end());

    const std::size_t piece = f.pieceSize == 0 ? wire.size() : f.pieceSize;
    // A held answer goes in two parts: up to the hold, then the rest once released.
    const std::size_t holdAt = f.holdAfter ? std::min(*f.holdAfter, wire.size()) : wire.size();
    for (std::size_t at = 0; at < wire.size();) {
        if (at == holdAt && !waitForRelease()) return false;
        if (at > 0 && at != holdAt && f.gap.count() > 0 && !pause(f.gap)) return false;
        std::size_t n = std::min(piece, wire.size() - at);
        if (at < holdAt) n = std::min(n, holdAt - at);
        bool drop = false;
        {
            std::lock_guard lock(mutex_);
            // The live faults_ value is used, not the copy, so the byte budget runs across
            // answers. With 5 left and pieces of 4, the first piece leaves 1, and the next is cut
            // to 1 byte, after which transmit returns false and the connection closes.
            if (faults_.dropAfter) {
                if (*faults_.dropAfter <= n) {
                    n = *faults_.dropAfter;
                    drop = true;
                    faults_.dropAfter.reset();
                } else {
                    *faults_.dropAfter -= n;
                }
            }
        }
        if (!sendAll(ConstBytes(wire).subspan(at, n))) return false;
        if (drop) return false;
        at += n;
    }
    return true;
}

// holding_ lets holdingReply() show when a reply is parked here. released_ is reset afterwards, so
// each release serves a single hold.
bool VirtualModule::waitForRelease() {
    std::unique_lock lock(mutex_);
    holding_ = true;
    releaseChanged_.wait(lock, [this] { return released_ || stopRequested_; });
    holding_ = false;
    released_ = false;
    return !stopRequested_;
}

// The socket is non-blocking, so on EAGAIN this waits for writability or the wake byte, leaving
// that byte for serve(). MSG_NOSIGNAL turns a send to a closed peer into an error instead of
// SIGPIPE.
bool VirtualModule::sendAll(ConstBytes bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(connFd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            std::array<pollfd, 2> fds{};
            fds[0] = {wakeRead_, POLLIN, 0};
            fds[1] = {connFd_, POLLOUT, 0};
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return false;
            if (fds[0].revents != 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

bool VirtualModule::pause(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        // Rounds the remaining time up, so a remainder under a millisecond still sleeps 1 ms
        // instead of spinning with a zero timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return !stopping();
        pollfd fd{wakeRead_, POLLIN, 0};
        int r = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (r > 0) return false;  // stop() woke us; the byte stays for the main loop
        if (r < 0 && errno != EINTR) return false;
    }
}

}  // namespace tessaly::sim
