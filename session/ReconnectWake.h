// What ends a reconnection's wait before its time: the network coming back (a route to the first
// access server appears again, or leaves by another interface than before) and the machine
// resuming from suspend (the wall clock ran ahead of the tick count, which stands still while the
// machine sleeps). A wait takes its bearings when it begins (StartWakeWatch) and looks again at
// every tick of its countdown (WakeReason). The route is asked of platform/ConnectionManager.h
// without resolving a name, for the network the last bring-up found (KnownDestinationNetwork,
// session/NetworkBringUp.h). UI thread only.
#pragma once

#include <cstdint>

// A wall clock this much further on than the tick count between two looks is a resume; a shorter
// sleep, or a small step of the clock, changes nothing worth an early attempt.
inline constexpr std::int64_t kResumeJumpMs = 5000;
// The route is asked at most this often.
inline constexpr std::uint32_t kRouteLookMs = 1000;

// The bearings of a wait that begins now: the clocks and whether a route reaches the first access
// server. Never fails.
void StartWakeWatch();

// Why the waiting attempt should go now: "the network is back" (no route at the last look and one
// now, or one by another interface), "the machine has resumed" (the wall clock jumped ahead of
// the tick count by more than kResumeJumpMs since the last look), or nullptr for neither. Looks
// anew each call (the route at most every kRouteLookMs); a route that can't be told changes
// nothing. Without bearings taken it takes them now and gives nullptr.
const char* WakeReason();

// Nothing watched. The program's start and the tests.
void ResetReconnectWake();
