// The waits between reconnection attempts: the first retry after a lost session goes at once;
// after each failed attempt the next waits 1 s, doubling up to 30 s, each wait with up to 20 %
// of random jitter either way, so that a refusing or unreachable server is not flooded and many
// clients do not come back in step. A session that reaches its start marker starts the schedule
// again. UI thread only.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kFirstReconnectWaitMs = 1000;
inline constexpr std::uint32_t kLongestReconnectWaitMs = 30000;
// The jitter's reach, as a share of the wait.
inline constexpr double kReconnectJitter = 0.2;

// (0) Attempts that failed since the last session reached its start marker.
extern int ReconnectFailures;
// (false) A failed attempt's successor waits for ReconnectDueTick (the tick count it is due at).
extern bool ReconnectWaiting;
extern std::uint32_t ReconnectDueTick;

// The wait after the failures-th failed attempt (failures >= 1; less is taken as 1):
// kFirstReconnectWaitMs * 2^(failures - 1), at most kLongestReconnectWaitMs, times (1 + jitter)
// with jitter clamped to [-kReconnectJitter, kReconnectJitter].
std::uint32_t ReconnectWaitMs(int failures, double jitter);

// After a failed attempt: one more failure counted, the next attempt due after its wait (with
// jitter from the schedule's own random source) from the tick count now. Returns the wait.
std::uint32_t ScheduleReconnect(std::uint32_t now);

// The milliseconds until the waiting attempt is due at now (0 when it is due or none waits).
std::uint32_t ReconnectRemainingMs(std::uint32_t now);

// No attempt waits any more (one runs now, or "Login..." was chosen); the failures stay counted.
void CancelReconnectWait();

// The schedule from its start: no failures, nothing waiting. A session's start marker, the
// program's start and the tests.
void ResetReconnectSchedule();

// Makes the jitter of the following ScheduleReconnect calls come from seed (tests).
void SeedReconnectJitter(std::uint32_t seed);
