#pragma once
// Sizes of the records that several layers hold or move. The field layouts live with the
// layer that interprets each record.

#include <cstddef>

namespace tessaly {

inline constexpr std::size_t kModuleLayoutImageSize = 7720;  // what a module draws
inline constexpr std::size_t kLayoutHeaderBlockSize = 5816;
inline constexpr std::size_t kWindowBlockSize = 476;
inline constexpr std::size_t kLayoutRecordSize = 7812;  // 92-byte header + layout image
inline constexpr std::size_t kSystemFileSize = 7712;    // "_G_L_O_B_A_L_.sys"

// Capacities of the program-wide tables; enforced limits whatever container holds the data.
inline constexpr int kMaxModules = 200;
inline constexpr int kMaxDisplays = 200;
inline constexpr int kMaxModulesPerDisplay = 20;
inline constexpr int kMaxItemsPerDisplay = 1300;
inline constexpr int kUndoLevels = 50;
inline constexpr int kConnectionSlots = 50;

}  // namespace tessaly
