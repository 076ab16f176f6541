// The program's tick count: milliseconds of a monotonic clock, wrapping at 32 bits (about every
// 49.7 days), so that intervals are always taken as unsigned differences. Tests can drive it.
// Implemented in platform/posix/TickCount.cpp.
#pragma once

#include <cstdint>

namespace platform {

// The current tick count. Never fails.
std::uint32_t GetTickCount();

// Stops the tick count at value until it is advanced, set again, or given back to the clock.
void SetTickCountForTesting(std::uint32_t value);

// Moves a driven tick count forward by ms (wrapping); with the real clock it starts driving it
// from the current value first.
void AdvanceTickCountForTesting(std::uint32_t ms);

// Lets the tick count follow the monotonic clock again.
void UseRealTickCount();

}  // namespace platform
