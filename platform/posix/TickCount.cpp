// The tick count from CLOCK_MONOTONIC (time since boot, standing still while the machine is
// suspended), cut to 32 bits, and the wall clock from CLOCK_REALTIME.
#include "platform/TickCount.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {

std::atomic<bool> driven{false};
std::atomic<std::uint32_t> drivenValue{0};
std::atomic<std::int64_t> drivenWall{0};

std::uint32_t RealTickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
}

std::int64_t RealWallClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::uint32_t GetTickCount() {
    return driven.load() ? drivenValue.load() : RealTickCount();
}

void SetTickCountForTesting(std::uint32_t value) {
    if (!driven.load()) {
        drivenWall.store(RealWallClock());
    }
    drivenValue.store(value);
    driven.store(true);
}

void AdvanceTickCountForTesting(std::uint32_t ms) {
    if (!driven.load()) {
        SetTickCountForTesting(RealTickCount());
    }
    drivenValue.fetch_add(ms);  // unsigned: wraps at 32 bits
    drivenWall.fetch_add(ms);
}

void UseRealTickCount() {
    driven.store(false);
}

std::int64_t GetWallClockMs() {
    return driven.load() ? drivenWall.load() : RealWallClock();
}

void AdvanceWallClockForTesting(std::int64_t ms) {
    if (!driven.load()) {
        SetTickCountForTesting(RealTickCount());
    }
    drivenWall.fetch_add(ms);
}

}  // namespace platform
