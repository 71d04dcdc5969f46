#include "sim/app_memory.h"

#include <algorithm>

#include "common/bytes.h"
#include "sim/frame.h"
#include "sim/module_model.h"

namespace tessaly::sim {

void giveAppMemory(ModuleModel& model, std::uint32_t base) {
    for (int position = 0; position <= kMaxUnitPosition; ++position) {
        if (!model.hasBoard(position)) continue;
        std::vector<Byte>& status = model.board(position).statusArea;
        status.resize(std::max(status.size(), machineinfo::kSize), 0);
        setLe32(status, machineinfo::kAppMemoryBase, base);
    }
}

}  // namespace tessaly::sim
