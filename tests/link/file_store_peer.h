#pragma once
// A scripted module with file stores for the file transfer tests: it plays on the loopback
// peer's thread, answers every request frame until the link closes, and records the frames.
// Files are kept per device byte (a unit number, or 0xF1 for the controller) under the name
// each stored image carries at offset 8. Flash-save progress is played from a script per unit.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/loopback_peer.h"

namespace tessaly::testing {

class FileStorePeer {
public:
    enum class Answer { Accept, Refuse, Silent };
    struct Progress {
        std::uint32_t total = 0;
        std::uint32_t remaining = 0;
    };
    static constexpr std::size_t kEntrySize = 90;

    // device byte -> file name -> image
    std::map<std::uint8_t, std::map<std::string, ByteVec>> files;
    // How a (command, device byte) is answered; Accept when not listed.
    std::map<std::pair<std::uint8_t, std::uint8_t>, Answer> answers;
    // Per unit: the progress blocks to report, front first; the last one repeats.
    std::map<std::uint8_t, std::deque<Progress>> progress;
    // Overrides of what the module sends for a read: the announced length, and the bytes.
    std::optional<std::uint16_t> announce;
    // A raw listing to send instead of the one built from the files.
    std::optional<ByteVec> listing;
    // Every request frame, in order (read after the peer's script has ended).
    std::vector<ByteVec> frames;

    static std::uint8_t device(const ByteVec& f) { return f[4]; }
    static std::uint8_t code(const ByteVec& f) { return f[5]; }
    static ByteVec payload(const ByteVec& f) { return ByteVec(f.begin() + 10, f.end()); }
    static std::string text(const ByteVec& p, std::size_t off = 0) {
        std::string s;
        for (std::size_t i = off; i < p.size() && p[i] != 0; ++i) s.push_back(static_cast<char>(p[i]));
        return s;
    }

    // The frames with a given command code.
    std::vector<ByteVec> framesWith(std::uint8_t c) const {
        std::vector<ByteVec> out;
        for (const ByteVec& f : frames)
            if (f.size() >= 10 && code(f) == c) out.push_back(f);
        return out;
    }

    // Serves until the link closes the connection.
    void serve(PeerConnection& p) {
        for (;;) {
            ByteVec f = p.readFrame();
            if (f.size() < 10) return;
            frames.push_back(f);
            const std::uint8_t c = code(f);
            const std::uint8_t d = device(f);
            const auto it = answers.find({c, d});
            const Answer a = it == answers.end() ? Answer::Accept : it->second;
            if (a == Answer::Silent) continue;
            if (a == Answer::Refuse) {
                p.send(statusReply(0x83));
                continue;
            }
            answer(p, f, c, d);
        }
    }

private:
    void answer(PeerConnection& p, const ByteVec& f, std::uint8_t c, std::uint8_t d) {
        const ByteVec body = payload(f);
        switch (c) {
            case 0x11: {
                const auto found = files[d].find(text(body));
                if (found == files[d].end()) {
                    p.send(statusReply(0x84));
                    return;
                }
                // The reply and the data behind it in one write, as they follow each other on
                // a module's wire: the link's short settle bounds are not raced by the peer.
                ByteVec answer = acceptReply(announce.value_or(static_cast<std::uint16_t>(found->second.size())));
                answer.insert(answer.end(), found->second.begin(), found->second.end());
                p.send(answer);
                return;
            }
            case 0x12:
                files[d][body.size() > 8 ? text(body, 8) : std::string()] = body;
                p.send(acceptReply());
                return;
            case 0x16:
                p.send(files[d].erase(text(body)) == 1 ? acceptReply() : statusReply(0x84));
                return;
            case 0x10: {
                ByteVec answer = acceptReply();
                const ByteVec l = listing.value_or(builtListing(d));
                answer.insert(answer.end(), l.begin(), l.end());
                p.send(answer);
                return;
            }
            case 0x00: {
                // The block header echoes the request's header and sub-header; the block follows
                // in the same write.
                ByteVec answer(f.begin(), f.begin() + 19);
                std::deque<Progress>& script = progress[d];
                const Progress now = script.empty() ? Progress{} : script.front();
                if (script.size() > 1) script.pop_front();
                ByteVec block(50, 0);
                for (int i = 0; i < 4; ++i) {
                    block[12 + i] = static_cast<std::uint8_t>(now.total >> (8 * i));
                    block[16 + i] = static_cast<std::uint8_t>(now.remaining >> (8 * i));
                }
                answer.insert(answer.end(), block.begin(), block.end());
                p.send(answer);
                return;
            }
            default:
                p.send(acceptReply());
        }
    }

    ByteVec builtListing(std::uint8_t d) {
        ByteVec out;
        std::uint16_t slot = 0;
        for (const auto& [name, image] : files[d]) {
            ByteVec e(kEntrySize, 0);
            e[0] = 1;
            e[4] = static_cast<std::uint8_t>(slot++);
            for (std::size_t i = 0; i < name.size() && 14 + i < kEntrySize - 1; ++i)
                e[14 + i] = static_cast<std::uint8_t>(name[i]);
            out.insert(out.end(), e.begin(), e.end());
        }
        return out;
    }
};

}  // namespace tessaly::testing
