// The reconnection schedule and the trial of a session that came up.
#include "session/ReconnectSchedule.h"

#include <algorithm>
#include <random>

int ReconnectFailures = 0;
bool ReconnectWaiting = false;
std::uint32_t ReconnectDueTick = 0;
bool SessionOnTrial = false;
std::uint32_t SessionTrialStartTick = 0;

namespace {

std::minstd_rand& Jitter() {
    static std::minstd_rand source{std::random_device{}()};
    return source;
}

}  // namespace

std::uint32_t ReconnectWaitMs(int failures, double jitter) {
    return RetryWaitMs(failures, jitter);
}

std::uint32_t ScheduleReconnect(std::uint32_t now) {
    ReconnectFailures = std::min(ReconnectFailures + 1, 1000);
    std::uniform_real_distribution<double> spread(-kRetryJitter, kRetryJitter);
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

void StartSessionTrial(std::uint32_t now) {
    SessionOnTrial = true;
    SessionTrialStartTick = now;
}

bool ProveSession(std::uint32_t lastFeedTick) {
    if (!SessionOnTrial) {
        return false;
    }
    // Read as signed, so that feed noted before the session came up does not count.
    const auto fed = static_cast<std::int32_t>(lastFeedTick - SessionTrialStartTick);
    if (fed < static_cast<std::int32_t>(kSessionProvenMs)) {
        return false;
    }
    SessionOnTrial = false;
    ReconnectFailures = 0;
    return true;
}

bool EndSessionTrial() {
    const bool onTrial = SessionOnTrial;
    SessionOnTrial = false;
    return onTrial;
}

void ResetReconnectSchedule() {
    ReconnectFailures = 0;
    ReconnectWaiting = false;
    ReconnectDueTick = 0;
    SessionOnTrial = false;
    SessionTrialStartTick = 0;
}

void SeedReconnectJitter(std::uint32_t seed) {
    Jitter().seed(seed);
}
