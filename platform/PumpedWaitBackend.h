// The private interface between the pumped waits (platform/PumpedWait.cpp) and the back-ends.
// Each back-end library defines CreatePumpedWaitBackend; one without a display returns nullptr and
// the waits poll.
#pragma once

#include <memory>

#include "platform/PumpedWait.h"

namespace platform {

class PumpedWaitBackend {
public:
    virtual ~PumpedWaitBackend() = default;

    // True when the calling thread runs the main loop and it can be run nested now.
    virtual bool CanPump() const = 0;

    // Runs the loop until descriptor (-1: none) is ready for what or timeoutMs (> 0) pass; a loop
    // ended otherwise (Interrupt, the application's quit) gives Interrupted.
    virtual PumpedWaitResult Pump(int descriptor, WaitFor what, int timeoutMs) = 0;

    // Ends every Pump that runs now, each with Interrupted.
    virtual void Interrupt() = 0;
};

std::unique_ptr<PumpedWaitBackend> CreatePumpedWaitBackend();

}  // namespace platform
