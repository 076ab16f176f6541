// The waits between reconnection attempts (net/RetrySchedule.h's waits): the first retry after a
// lost session goes at once; after each failed attempt the next waits 1 s, doubling up to 30 s,
// each wait with up to 20 % of random jitter either way. A session counts as an attempt that
// succeeded only once it has stayed up and received feed for kSessionProvenMs: until then it is on
// trial, and one lost on trial counts as a failed attempt, so that a server that drops every
// session soon after its handshake is not logged into again at once, for ever. UI thread only.
#pragma once

#include <cstdint>

#include "net/RetrySchedule.h"

// How long a session must have received feed, from the moment it came up, before its loss lets
// the reconnection go at once and starts the waits afresh.
inline constexpr std::uint32_t kSessionProvenMs = 30000;

// (0) Attempts that failed since the last session that held (sessions lost on trial among them).
extern int ReconnectFailures;
// (false) A failed attempt's successor waits for ReconnectDueTick (the tick count it is due at).
extern bool ReconnectWaiting;
extern std::uint32_t ReconnectDueTick;
// (false) The session up now has not held for kSessionProvenMs yet; it came up at
// SessionTrialStartTick.
extern bool SessionOnTrial;
extern std::uint32_t SessionTrialStartTick;

// The wait after the failures-th failed attempt: RetryWaitMs (net/RetrySchedule.h).
std::uint32_t ReconnectWaitMs(int failures, double jitter);

// After a failed attempt: one more failure counted, the next attempt due after its wait (with
// jitter from the schedule's own random source) from the tick count now. Returns the wait.
std::uint32_t ScheduleReconnect(std::uint32_t now);

// The milliseconds until the waiting attempt is due at now (0 when it is due or none waits).
std::uint32_t ReconnectRemainingMs(std::uint32_t now);

// No attempt waits any more (one runs now, or "Login..." was chosen); the failures stay counted.
void CancelReconnectWait();

// A session came up at now (a login, a reconnection or a direct session): it is on trial.
void StartSessionTrial(std::uint32_t now);

// The feed of the session up now last arrived at lastFeedTick: once that is kSessionProvenMs or
// more after the session came up, the session has held, the trial ends and the schedule starts
// again (no failures counted). Returns whether that happened now. The watchdog's every tick and
// the loss. Nothing without a session on trial.
bool ProveSession(std::uint32_t lastFeedTick);

// The session is gone: the trial ends. Returns whether it was still on trial (lost before it
// held: the caller counts it as a failed attempt).
bool EndSessionTrial();

// The schedule from its start: no failures, nothing waiting, no session on trial. The program's
// start and the tests.
void ResetReconnectSchedule();

// Makes the jitter of the following ScheduleReconnect calls come from seed (tests).
void SeedReconnectJitter(std::uint32_t seed);
