// The reconnection schedule.
#include "session/ReconnectSchedule.h"

#include <algorithm>
#include <random>

// Turns a count of failed attempts into a jittered due time on a wrapping 32-bit tick count.
// ScheduleReconnect sets these three variables together; cancelling a wait drops only the flag, so
// the next failure goes on doubling, while a reset clears all three.
int ReconnectFailures = 0;
bool ReconnectWaiting = false;
std::uint32_t ReconnectDueTick = 0;

namespace {

std::minstd_rand& Jitter() {
    static std::minstd_rand source{std::random_device{}()};
    return source;
}

}  // namespace

std::uint32_t ReconnectWaitMs(int failures, double jitter) {
    const int doublings = std::clamp(failures, 1, 32) - 1;
    std::uint64_t wait = kFirstReconnectWaitMs;
    // The loop ends once the cap is passed, so a large count can't overflow: the sixth failure
    // doubles 1000 five times to 32000, which is then cut to 30000.
    for (int i = 0; i < doublings && wait < kLongestReconnectWaitMs; ++i) {
        wait *= 2;
    }
    wait = std::min<std::uint64_t>(wait, kLongestReconnectWaitMs);
    const double spread = std::clamp(jitter, -kReconnectJitter, kReconnectJitter);
    // The jitter comes after the cap, so a wait can reach about 36000 ms.
    return static_cast<std::uint32_t>(static_cast<double>(wait) * (1.0 + spread));
}

std::uint32_t ScheduleReconnect(std::uint32_t now) {
    ReconnectFailures = std::min(ReconnectFailures + 1, 1000);
    std::uniform_real_distribution<double> spread(-kReconnectJitter, kReconnectJitter);
    const std::uint32_t wait = ReconnectWaitMs(ReconnectFailures, spread(Jitter()));
    ReconnectWaiting = true;
    ReconnectDueTick = now + wait;
    return wait;
}

std::uint32_t ReconnectRemainingMs(std::uint32_t now) {
    if (!ReconnectWaiting) {
        return 0;
    }
    // Tick counts wrap: the difference, read as signed, says which side of the due time now is.
    const auto left = static_cast<std::int32_t>(ReconnectDueTick - now);
    return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

void CancelReconnectWait() {
    ReconnectWaiting = false;
}

void ResetReconnectSchedule() {
    ReconnectFailures = 0;
    ReconnectWaiting = false;
    ReconnectDueTick = 0;
}

void SeedReconnectJitter(std::uint32_t seed) {
    Jitter().seed(seed);
}
