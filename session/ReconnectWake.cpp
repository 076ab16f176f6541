// The watch that ends a reconnection's wait when the network comes back or the machine resumes.
#include "session/ReconnectWake.h"

#include "platform/ConnectionManager.h"
#include "platform/TickCount.h"
#include "session/NetworkBringUp.h"

namespace {

struct WakeWatch {
    bool started = false;  // a wait took its bearings
    std::uint32_t lastTick = 0;
    std::int64_t lastWall = 0;
    std::uint32_t lastRouteTick = 0;
    platform::HResult lastRoute = platform::E_UNEXPECTED;  // the last look's answer
    platform::NetworkId lastNetwork;                       // the network of a route found
};

WakeWatch Watch;

// Asks for the route now; the answer and the network it found (cleared without one).
platform::HResult LookAtRoute(platform::NetworkId* found) {
    Watch.lastRouteTick = platform::GetTickCount();
    return platform::FindRouteToNetwork(KnownDestinationNetwork, found);
}

}  // namespace

void StartWakeWatch() {
    Watch.started = true;
    Watch.lastTick = platform::GetTickCount();
    Watch.lastWall = platform::GetWallClockMs();
    Watch.lastRoute = LookAtRoute(&Watch.lastNetwork);
}

const char* WakeReason() {
    if (!Watch.started) {
        StartWakeWatch();
        return nullptr;
    }
    const std::uint32_t tick = platform::GetTickCount();
    const std::int64_t wall = platform::GetWallClockMs();
    // A tick count set back by a test gives a huge unsigned step, and with it no resume.
    const std::int64_t jump = (wall - Watch.lastWall) - std::int64_t{tick - Watch.lastTick};
    Watch.lastTick = tick;
    Watch.lastWall = wall;
    if (jump > kResumeJumpMs) {
        return "the machine has resumed";
    }
    if (tick - Watch.lastRouteTick < kRouteLookMs) {
        return nullptr;
    }
    platform::NetworkId found;
    const platform::HResult route = LookAtRoute(&found);
    const bool back = route == platform::S_OK &&
                      (Watch.lastRoute == platform::E_FAIL ||
                       (Watch.lastRoute == platform::S_OK && !(found == Watch.lastNetwork)));
    // A look that could not tell keeps what the last one that could saw.
    if (route == platform::S_OK || route == platform::E_FAIL) {
        Watch.lastRoute = route;
        Watch.lastNetwork = found;
    }
    return back ? "the network is back" : nullptr;
}

void ResetReconnectWake() {
    Watch = WakeWatch{};
}
