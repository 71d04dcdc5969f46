// The unit's system file ("_G_L_O_B_A_L_.sys") as a module sends it in answer to the file read,
// through the reply stream (ModulePeer), then as the local mirror holds it: the read, the
// completeness check, the normalisation every loaded record gets and the record read as text.
// A normalised record always carries its fixed header size and length, whatever it held.
//
// Input: byte 0 the piece size of the stream (0: one write), then the stream: the read reply and
// the file bytes behind it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/module_peer.h"
#include "fuzz/temp_file.h"
#include "settings/system_file.h"
#include "settings/system_file_transfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    if (size < 1) return 0;
    const ConstBytes stream(data + 1, size - 1);

    std::vector<Byte> record(system_file::kSize);
    int received = 0;
    FileReadStatus status;
    {
        LinkOptions options;
        options.timing = fuzzing::ShortTiming();
        Link link(options);
        fuzzing::ModulePeer module(link, stream, data[0] % 64);
        received = ReadSystemFile(link, fuzzing::ModulePeer::key(), record, kSelectUnit, &status);
    }
    if (received < 0 || received > static_cast<int>(record.size())) std::abort();
    SystemFileReadComplete(record, received, status);

    NormaliseSystemFile(record);
    const SystemFile normalised = SystemFile::fromBytes(record);
    if (normalised.headerSize() != 78 || normalised.totalLength() != system_file::kSize) std::abort();
    DescribeSystemFile(normalised);

    // The mirror file: laid over a new record, short or long.
    std::vector<Byte> mirrored(system_file::kSize);
    NewSystemFile(mirrored);
    std::size_t taken = 0;
    if (!LoadSystemFileLocally(fuzzing::WriteTempFile("_G_L_O_B_A_L_.sys", stream), mirrored, &taken)) std::abort();
    if (taken != std::min(stream.size(), mirrored.size())) std::abort();
    NormaliseSystemFile(mirrored);
    DescribeSystemFile(SystemFile::fromBytes(mirrored));
    return 0;
}
