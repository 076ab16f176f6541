// The program's tick count: milliseconds of a monotonic clock, wrapping at 32 bits (about every
// 49.7 days), so that intervals are always taken as unsigned differences; and the wall clock
// beside it, which tells a resume from suspend. Tests can drive both. Implemented in
// platform/posix/TickCount.cpp.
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

// Lets the tick count (and the wall clock) follow the clocks again.
void UseRealTickCount();

// Milliseconds of the operating system's wall clock since 1970 (not the program's clock of
// platform/SystemTime.h, which the server may set). The tick count stands still while the machine
// is suspended and the wall clock does not: a wall clock that ran ahead of the tick count between
// two looks tells a resume. While the tick count is driven the wall clock is driven with it: it
// moves with every advance of the tick count (not with a set), and AdvanceWallClockForTesting
// moves it alone. Never fails.
std::int64_t GetWallClockMs();

// As a suspend of ms: the wall clock moves on, the tick count does not (both are driven from then
// on, the tick count from its current value when it followed the clock).
void AdvanceWallClockForTesting(std::int64_t ms);

}  // namespace platform
