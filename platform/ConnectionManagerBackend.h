// The private interface between the Connection Manager front end (platform/ConnectionManager.cpp)
// and its back-ends: the Linux one (platform/posix/ConnectionManagerLinux.cpp) and the scripted
// one of the unit tests (platform/null/NullConnectionManager.h). The front end checks the
// arguments and the record sizes and fills the services' records; a back-end only answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ConnectionManager.h"

namespace platform {

// An active connection as a back-end reports it.
struct ActiveConnection {
    std::uint32_t connection = 0;
    std::u16string entryName;  // cut to kMaxEntryName by the front end
    std::uint32_t state = kConnectionStateConnected;
    std::u16string deviceType;
    std::u16string deviceName;
};

class ConnectionManagerBackend {
public:
    virtual ~ConnectionManagerBackend() = default;

    virtual std::unique_ptr<ConnectionManagerReadyEvent> ReadyEvent() = 0;
    // url is non-null text; network is cleared before the call.
    virtual HResult MapUrl(std::u16string_view url, NetworkId* network) = 0;
    // network names a host address; current is cleared before the call.
    virtual HResult RouteToNetwork(const NetworkId& network, NetworkId* current) = 0;
    // info has been checked; connection and status hold 0 before the call.
    virtual HResult Establish(const ConnectionInfoRecord& info, std::uint32_t timeoutMs,
                              ConnectionHandle* connection, std::uint32_t* status) = 0;
    virtual HResult Release(ConnectionHandle connection, std::int32_t cacheTimeSeconds) = 0;
    // Fills connections and returns 0, or returns the failure code the enumeration reports.
    virtual std::uint32_t ActiveConnections(std::vector<ActiveConnection>* connections) = 0;
    // Fills *found for an active connection and returns true; false when it is not active.
    virtual bool Status(std::uint32_t connection, ActiveConnection* found) = 0;
};

// The Linux back-end.
std::unique_ptr<ConnectionManagerBackend> CreateLinuxConnectionManager();

// Makes the services answer from backend (not owned; it must outlive its use) until it is called
// again; nullptr goes back to the Linux back-end.
void SetConnectionManagerForTesting(ConnectionManagerBackend* backend);

}  // namespace platform
