// The tick count from CLOCK_MONOTONIC (time since boot), cut to 32 bits.
#include "platform/TickCount.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {

std::atomic<bool> driven{false};
std::atomic<std::uint32_t> drivenValue{0};

std::uint32_t RealTickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
}

}  // namespace

std::uint32_t GetTickCount() {
    return driven.load() ? drivenValue.load() : RealTickCount();
}

void SetTickCountForTesting(std::uint32_t value) {
    drivenValue.store(value);
    driven.store(true);
}

void AdvanceTickCountForTesting(std::uint32_t ms) {
    if (!driven.load()) {
        SetTickCountForTesting(RealTickCount());
    }
    drivenValue.fetch_add(ms);  // unsigned: wraps at 32 bits
}

void UseRealTickCount() {
    driven.store(false);
}

}  // namespace platform
