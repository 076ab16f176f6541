// A scripted Connection Manager and dial-up service for unit tests: the test sets what each
// service answers and reads back what was asked of it. Install it with
// platform::SetConnectionManagerForTesting(&scripted) and remove it with nullptr.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ConnectionManagerBackend.h"

namespace platform::null {

class ScriptedConnectionManager final : public ConnectionManagerBackend {
public:
    enum class Ready { NoEvent, Signalled, NeverSignalled };

    struct Request {
        ConnectionInfoRecord info;
        std::uint32_t timeoutMs = 0;
    };
    struct Released {
        ConnectionHandle connection = 0;
        std::int32_t cacheTimeSeconds = 0;
    };

    // --- What the services answer.
    Ready ready = Ready::Signalled;
    HResult mapResult = S_OK;
    NetworkId mappedNetwork;               // given on S_OK
    HResult routeResult = S_OK;            // what FindRouteToNetwork answers
    NetworkId routeNetwork;                // given on S_OK; all zero gives the network asked about
    std::vector<ActiveConnection> active;  // the active connections, in order
    std::uint32_t enumerationFailure = 0;  // non-zero: the enumeration fails with it
    std::set<std::uint32_t> statusFailures;  // connections whose status can't be had
    HResult establishResult = S_OK;
    std::uint32_t establishStatus = kConnectionStatusConnected;
    ConnectionHandle nextHandle = 0x51;  // given by each successful request, then + 1
    HResult releaseResult = S_OK;

    // --- What was asked.
    std::vector<std::uint32_t> readyWaits;  // the time-out of each wait for the ready event
    int readyEventsOpen = 0;                // events given out and not yet closed
    std::vector<std::u16string> mappedUrls;
    std::vector<NetworkId> routeChecks;  // the networks asked about, in order
    int enumerations = 0;
    std::vector<std::uint32_t> statusQueries;
    std::vector<Request> requests;
    std::vector<Released> releases;

    std::unique_ptr<ConnectionManagerReadyEvent> ReadyEvent() override;
    HResult MapUrl(std::u16string_view url, NetworkId* network) override;
    HResult RouteToNetwork(const NetworkId& network, NetworkId* current) override;
    HResult Establish(const ConnectionInfoRecord& info, std::uint32_t timeoutMs,
                      ConnectionHandle* connection, std::uint32_t* status) override;
    HResult Release(ConnectionHandle connection, std::int32_t cacheTimeSeconds) override;
    std::uint32_t ActiveConnections(std::vector<ActiveConnection>* connections) override;
    bool Status(std::uint32_t connection, ActiveConnection* found) override;
};

}  // namespace platform::null
