// The scripted Connection Manager: answers from its fields and records every call.
#include "platform/null/NullConnectionManager.h"

namespace platform::null {

namespace {

// Requests are answered from public fields the test sets, and their arguments are logged before
// the outcome is decided, so failed requests show up too. Nothing is locked, so calls and the
// test's access to the fields must not overlap. A ready event writes its waits and its open count
// back into the manager that made it, so it must be destroyed before that manager.
class ScriptedReadyEvent final : public ConnectionManagerReadyEvent {
public:
    ScriptedReadyEvent(ScriptedConnectionManager& owner, bool signalled)
        : owner_(owner), signalled_(signalled) {
        ++owner_.readyEventsOpen;
    }
    ~ScriptedReadyEvent() override { --owner_.readyEventsOpen; }

    // Returns at once whatever the time-out, which is only recorded.
    bool Wait(std::uint32_t timeoutMs) override {
        owner_.readyWaits.push_back(timeoutMs);
        return signalled_;
    }

private:
    ScriptedConnectionManager& owner_;
    bool signalled_;
};

}  // namespace

std::unique_ptr<ConnectionManagerReadyEvent> ScriptedConnectionManager::ReadyEvent() {
    if (ready == Ready::NoEvent) {
        return nullptr;
    }
    // The answer is fixed here: changing ready later does not affect events already given out.
    return std::make_unique<ScriptedReadyEvent>(*this, ready == Ready::Signalled);
}

HResult ScriptedConnectionManager::MapUrl(std::u16string_view url, NetworkId* network) {
    mappedUrls.emplace_back(url);
    if (mapResult == S_OK) {
        *network = mappedNetwork;
    }
    return mapResult;
}

HResult ScriptedConnectionManager::RouteToNetwork(const NetworkId& network, NetworkId* current) {
    routeChecks.push_back(network);
    if (routeResult == S_OK) {
        *current = routeNetwork == NetworkId{} ? network : routeNetwork;
    }
    return routeResult;
}

HResult ScriptedConnectionManager::Establish(const ConnectionInfoRecord& info,
                                             std::uint32_t timeoutMs, ConnectionHandle* connection,
                                             std::uint32_t* status) {
    requests.push_back({info, timeoutMs});
    *status = establishStatus;
    // A failure sets the status but uses up no handle: from the default, two successes with a
    // failure between them get 0x51 and 0x52.
    if (establishResult == S_OK) {
        *connection = nextHandle++;
    }
    return establishResult;
}

HResult ScriptedConnectionManager::Release(ConnectionHandle connection,
                                           std::int32_t cacheTimeSeconds) {
    releases.push_back({connection, cacheTimeSeconds});
    return releaseResult;
}

std::uint32_t ScriptedConnectionManager::ActiveConnections(
    std::vector<ActiveConnection>* connections) {
    ++enumerations;
    if (enumerationFailure != 0) {
        return enumerationFailure;
    }
    *connections = active;
    return 0;
}

bool ScriptedConnectionManager::Status(std::uint32_t connection, ActiveConnection* found) {
    statusQueries.push_back(connection);
    // Takes precedence over active, so a connection can be enumerated and still fail here.
    if (statusFailures.count(connection) != 0) {
        return false;
    }
    for (const ActiveConnection& item : active) {
        if (item.connection == connection) {
            *found = item;
            return true;
        }
    }
    return false;
}

}  // namespace platform::null
