#pragma once
// Bounds shared by request validation and the rules of time tracking.
#include <cstdint>

namespace velmora {

// The longest one time entry may be. Every write is held to it, and a timer
// left running stops there, so a stopped entry can always be saved again.
inline constexpr std::int64_t kMaxEntrySeconds = 24 * 3600;

}  // namespace velmora
