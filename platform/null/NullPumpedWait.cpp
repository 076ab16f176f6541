// The null back-end has no display to keep alive: the pumped waits poll.
#include "platform/PumpedWaitBackend.h"

namespace platform {

std::unique_ptr<PumpedWaitBackend> CreatePumpedWaitBackend() {
    return nullptr;
}

}  // namespace platform
