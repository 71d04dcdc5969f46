// A module's reply stream as the connection's ring hands it to the link: reply judging with and
// without the drain behind the reply, block reads (status blocks and device memory), the file
// listing and a file read, two exchanges in a row on the same stream. The stream comes through a
// socketpair in pieces the input chooses (ModulePeer), so replies arrive split and run together.
// Whatever the module says, nothing may read past a buffer, hang, or report more bytes than the
// request asked for.
//
// Input: byte 0 the piece size (0: one write), bytes 1 to 4 the two exchanges (each a kind and a
// detail byte), then the stream.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/module_peer.h"
#include "link/file_transfer.h"
#include "link/link.h"

namespace {

using namespace tessaly;

void Exchange(Link& link, int which, std::uint8_t detail) {
    const ConnectionKey key = fuzzing::ModulePeer::key();
    switch (which % 6) {
        case 0:
        case 1: {
            const LinkResult r = link.Check_Return(key, which % 6 == 1);
            (void)r;
            break;
        }
        case 2: {
            // One block of a device memory region; a short last block when detail says so.
            const int total = frame::kBlockSize + (detail % 2 == 0 ? 0 : 100 + detail);
            std::vector<Byte> region(static_cast<std::size_t>(total));
            const int block = detail % 2;
            const int got = link.ReadWrite_Device(false, kSelectUnit, key, block, 0x10, 0, total, region);
            const int chunk = block == 0 ? frame::kBlockSize : total - frame::kBlockSize;
            if (got > chunk) std::abort();
            break;
        }
        case 3: {
            std::array<Byte, 600> block{};
            const int length = 1 + detail * 2;
            link.ReadWrite_MachineIO_A(kSelectUnit, key, length, block);
            break;
        }
        case 4: {
            std::vector<Byte> listing(4500);
            const int got = List_Files(link, key, listing);
            if (got < 0 || got > static_cast<int>(listing.size())) std::abort();
            for (const ModuleFileEntry& e : ParseFileListing(std::span(listing).first(static_cast<std::size_t>(got)))) {
                if (e.name.size() > 76) std::abort();
            }
            break;
        }
        default: {
            std::vector<Byte> file(static_cast<std::size_t>(detail) * 40 + 16);
            FileReadStatus status;
            const int got = Read_File(link, kSelectUnit, key, "_G_L_O_B_A_L_.sys", file.size(), file, &status);
            if (got < 0 || got > static_cast<int>(file.size())) std::abort();
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    LinkOptions options;
    options.timing = fuzzing::ShortTiming();
    Link link(options);
    const std::size_t piece = data[0] % 64;
    {
        fuzzing::ModulePeer module(link, ConstBytes(data + 5, size - 5), piece);
        Exchange(link, data[1], data[2]);
        Exchange(link, data[3], data[4]);
    }
    return 0;
}
