// RetrySchedule: the waits between attempts at a server that fails them, shared by the
// reconnection (session/ReconnectSchedule.h) and the tunnel's polls (net/HttpTunnel.h). After the
// n-th failure in a row the next attempt waits 1 s doubled n - 1 times, at most 30 s, each wait
// with up to 20 % of random jitter either way, so that a refusing or broken server is not flooded
// and many clients do not come back in step. One thread at a time uses a schedule.
#pragma once

#include <cstdint>
#include <random>

inline constexpr std::uint32_t kFirstRetryWaitMs = 1000;
inline constexpr std::uint32_t kLongestRetryWaitMs = 30000;
// The jitter's reach, as a share of the wait.
inline constexpr double kRetryJitter = 0.2;

// The wait after the failures-th failure in a row (failures >= 1; less is taken as 1):
// kFirstRetryWaitMs * 2^(failures - 1), at most kLongestRetryWaitMs, times (1 + jitter) with
// jitter clamped to [-kRetryJitter, kRetryJitter]. Never fails.
std::uint32_t RetryWaitMs(int failures, double jitter);

class RetrySchedule {
public:
    // No failures; the jitter from a seed of the system's random source.
    RetrySchedule();

    // One more failure counted (at most 1000 are counted). Returns the wait before the next
    // attempt, with jitter from the schedule's own random source.
    std::uint32_t Fail();

    // An attempt succeeded: the next failure waits kFirstRetryWaitMs again.
    void Reset() { failures_ = 0; }

    // Failures in a row since the last Reset.
    int Failures() const { return failures_; }

    // The jitter of the following waits from seed (tests).
    void Seed(std::uint32_t seed) { jitter_.seed(seed); }

private:
    int failures_ = 0;
    std::minstd_rand jitter_;
};
