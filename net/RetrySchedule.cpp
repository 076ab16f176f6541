// The waits of a retry schedule.
#include "net/RetrySchedule.h"

#include <algorithm>

std::uint32_t RetryWaitMs(int failures, double jitter) {
    const int doublings = std::clamp(failures, 1, 32) - 1;
    std::uint64_t wait = kFirstRetryWaitMs;
    for (int i = 0; i < doublings && wait < kLongestRetryWaitMs; ++i) {
        wait *= 2;
    }
    wait = std::min<std::uint64_t>(wait, kLongestRetryWaitMs);
    const double spread = std::clamp(jitter, -kRetryJitter, kRetryJitter);
    return static_cast<std::uint32_t>(static_cast<double>(wait) * (1.0 + spread));
}

RetrySchedule::RetrySchedule() : jitter_(std::random_device{}()) {}

std::uint32_t RetrySchedule::Fail() {
    failures_ = std::min(failures_ + 1, 1000);
    std::uniform_real_distribution<double> spread(-kRetryJitter, kRetryJitter);
    return RetryWaitMs(failures_, spread(jitter_));
}
