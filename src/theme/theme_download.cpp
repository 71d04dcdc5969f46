/*
 * Sends a byte region to a unit's application memory as numbered blocks through
 * Link::ReadWrite_Device. Each call passes the whole region and the block index. Each block is
 * tried until the unit gives a definite answer or the repeats run out, with a progress line and
 * paced heartbeats before each repeat. The first block that is not answered with "more to come"
 * ends the region.
 */
#include "theme/theme_download.h"

#include <thread>

#include "common/text_format.h"
#include "link/frame.h"

namespace tessaly {

RegionWriteResult WriteRegion(Link& link, const ConnectionKey& key, Bytes data, const RegionWrite& how,
                              Operator& op) {
    const LinkTiming& timing = link.timing();
    const std::size_t total = data.size();
    // This is one block more than the whole blocks the region fills. With 5120-byte blocks a
    // 10240-byte region takes 3 blocks, a 6000-byte region takes 2, and an empty region takes 1.
    const int needed = static_cast<int>(total / frame::kBlockSize) + 1;
    if (how.maxBlocks > 0 && needed > how.maxBlocks) return RegionWriteResult::TooManyBlocks;
    for (int block = 0; block < needed; ++block) {
        // These are the bytes before this block, capped at the region's size. Block 2 of a
        // 6000-byte region reports 6000, not 10240.
        const std::size_t sent = std::min(total, static_cast<std::size_t>(block) * frame::kBlockSize);
        int result = 0;
        for (int attempt = 0;; ++attempt) {
            if (attempt > 0) {
                op.progressText(FormatText("NET:%d QSB:%d  Retry Send Data %d", ConnectionNumber(key),
                                           key.unit(), attempt));
                for (int i = 0; i < timing.retryPauses; ++i) {
                    op.heartbeat(0, i);
                    if (timing.retryPause.count() > 0) std::this_thread::sleep_for(timing.retryPause);
                }
            }
            if (how.beforeBlock) how.beforeBlock(sent, total);
            result = link.ReadWrite_Device(true, kSelectUnit, key, block, kAppMemoryDevice, how.address,
                                           static_cast<int>(total), data);
            // An answer of 0 (no answer), 1 (accepted, more to come) or 2 (last block accepted)
            // ends the tries at once. Any other answer is repeated until `how.retries` repeats are
            // used, so retries 0 means a single try.
            if (result == 0 || result == 1 || result == 2 || attempt >= how.retries) break;
        }
        if (result == 2) return RegionWriteResult::Complete;
        if (result == 0) return RegionWriteResult::NoAnswer;
        if (result != 1) return RegionWriteResult::Refused;
    }
    // Every block was accepted as "more to come": the unit never confirmed the end.
    return RegionWriteResult::Refused;
}

}  // namespace tessaly
