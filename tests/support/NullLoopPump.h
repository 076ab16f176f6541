// Running the null main loop's queue on the test thread while a worker thread (a receive loop)
// posts or sends to it: until a condition holds, or for a while. Every wait is bounded.
#pragma once

#include <chrono>
#include <functional>

#include "platform/null/NullMainLoop.h"

// Runs what is queued until done() holds (true) or limit has passed (false).
inline bool PumpNullUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        platform::null::WaitForQueued(std::chrono::milliseconds(10));
        platform::null::RunQueued();
    }
    return true;
}

// Runs what is queued for duration, for checks that something does not happen.
inline void PumpNullFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        platform::null::WaitForQueued(std::chrono::milliseconds(10));
        platform::null::RunQueued();
    }
}
