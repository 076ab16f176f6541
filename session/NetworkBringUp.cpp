// The network bring-up: the Connection Manager's ready event, the URL of the first access server
// mapped to a destination network, the active dial-up connections and, when one is needed, a
// connection requested through the Connection Manager and held in CmConnection.
#include "session/NetworkBringUp.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "session/SessionView.h"
#include "session/SettingsStore.h"

platform::ConnectionHandle CmConnection = 0;
platform::NetworkId DestinationNetwork;
platform::NetworkId KnownDestinationNetwork;

namespace {

constexpr std::u16string_view kConfigurationCaption = u"Errore di configurazione";
constexpr std::u16string_view kNotReadyText =
    u"Impossibile avviare il ConnectionManager.\n\n"
    u"Controllare la configurare delle connessioni e riprovare.";
constexpr std::u16string_view kNoNetworkText =
    u"Nessuna connessione valida \u00e8 stata trovata.\n\n"
    u"Configurare la connessione GPRS e riprovare.";
constexpr const char* kEstablishFailedText = "Couldnt establish a connection";

// The enumeration asks for room for more records only up to this size: a larger answer is not
// a list of connections that a computer could have, and the bring-up goes on as if none were
// active.
constexpr std::uint32_t kMostEnumerationBytes = 64 * 1024;

// Progress while the splash is up; later logins run silently and only trace the step.
void ShowDialingStatus() {
    if (!CurrentSessionView().FirstTableShown()) {
        ShowLoginStatus("Composizione...");
    } else {
        TraceHook("RasDial ...", 0);
    }
}

platform::ConnectionInfoRecord ConnectionRequest(const platform::NetworkId& destination) {
    platform::ConnectionInfoRecord info;
    info.size = platform::kConnectionInfoSize;
    info.parameters = platform::kConnectionParamDestination;
    info.flags = platform::kConnectionFlagHttpProxy;
    info.priority = platform::kConnectionPriorityUserInteractive;
    info.destination = destination;
    return info;
}

// Requests a connection and keeps its handle. An earlier handle is released first: the new one
// takes its place, and a handle overwritten unreleased would stay held until the process ends.
bool RequestConnection(const platform::ConnectionInfoRecord& info, bool toDebugOutput) {
    ShowDialingStatus();
    if (CmConnection != 0 && platform::ReleaseConnection(CmConnection, 0) == platform::S_OK) {
        CmConnection = 0;
    }
    platform::ConnectionHandle connection = 0;
    std::uint32_t status = platform::kConnectionStatusUnknown;
    if (platform::EstablishConnectionSync(info, &connection, kEstablishTimeoutMs, &status) !=
        platform::S_OK) {
        CmConnection = 0;
        TraceHook(kEstablishFailedText, 0);
        if (toDebugOutput) {
            std::fprintf(stderr, "%s\n", kEstablishFailedText);
        }
        return false;
    }
    CmConnection = connection;
    TraceHook(ConnectionStatusName(status), static_cast<int>(status));
    return true;
}

// The active connections, in enumeration order; empty when none are active or they can't be
// had. Asks with room for one record first, then with the room the service asked for.
std::vector<platform::ActiveConnectionRecord> ActiveConnections() {
    std::vector<platform::ActiveConnectionRecord> records(1);
    records[0].size = platform::kActiveConnectionRecordSize;
    std::uint32_t sizeBytes = platform::kActiveConnectionRecordSize;
    std::uint32_t count = 0;
    std::uint32_t result = platform::EnumerateActiveConnections(records.data(), &sizeBytes, &count);
    if (result == platform::ERROR_BUFFER_TOO_SMALL) {
        if (sizeBytes <= platform::kActiveConnectionRecordSize ||
            sizeBytes > kMostEnumerationBytes) {
            return {};
        }
        records.assign((sizeBytes + platform::kActiveConnectionRecordSize - 1) /
                           platform::kActiveConnectionRecordSize,
                       platform::ActiveConnectionRecord{});
        records[0].size = platform::kActiveConnectionRecordSize;
        sizeBytes =
            static_cast<std::uint32_t>(records.size()) * platform::kActiveConnectionRecordSize;
        result = platform::EnumerateActiveConnections(records.data(), &sizeBytes, &count);
    }
    if (result != 0) {
        return {};
    }
    records.resize(std::min<std::size_t>(count, records.size()));
    return records;
}

}  // namespace

void TraceHook(const char*, int) {}

const char* ConnectionStateName(std::uint32_t state) {
    static constexpr const char* kFirstStates[] = {
        "OPEN PORT",
        "PORT OPENED",
        "CONNECT DEVICE",
        "DEVICE CONNECTED",
        "ALL DEVICE SCONNECTED",
        "AUTHENTICATE",
        "AUTH. NOTIFY",
        "AUTH. RETRY",
        "AUTH. CALLBACK",
        "AUTH. CHANGE PASSWORD",
        "AUTH. PROJECT",
        "AUTH. LINK SPEED",
        "AUTH. ACK",
        "REAUTHENTICATE",
        "AUTHENTICATED",
        "PREPARE FOR CALLBACK",
        "WAIT FOR MODEM RESET",
        "WAIT FOR CALLBACK",
        "PROJECTED",
    };
    if (state < std::size(kFirstStates)) {
        return kFirstStates[state];
    }
    switch (state) {
        case 4096:
            return "INTERACTIVE";
        case 4097:
            return "RETRY AUTHENTICATION";
        case 4098:
            return "CALLBACK SET BY CALLER";
        case 4099:
            return "PASSWORD EXPIRED";
        case platform::kConnectionStateConnected:
            return "CONNECTED";
        case platform::kConnectionStateDisconnected:
            return "DISCONNECTED";
        default:
            return "UNDEFINED STATE";
    }
}

const char* ConnectionStatusName(std::uint32_t status) {
    switch (status) {
        case platform::kConnectionStatusConnected:
            return "Connection is up";
        case platform::kConnectionStatusDisconnected:
            return "Connection is disconnected";
        case platform::kConnectionStatusFailed:
            return "Connection failed and cannot not be reestablished";
        case platform::kConnectionStatusCanceled:
            return "User aborted connection";
        case platform::kConnectionStatusDisabled:
            return "Connection is ready to connect but disabled";
        case platform::kConnectionStatusNoPathToDestination:
        case platform::kConnectionStatusWaitingForNetwork:
            return "No path could be found to destination";
        case platform::kConnectionStatusWaitingForPath:
            return "Waiting for a path to the destination";
        case platform::kConnectionStatusWaitingForPhone:
            return "Voice call is in progress";
        case platform::kConnectionStatusWaitingConnection:
            return "Attempting to connect";
        case platform::kConnectionStatusWaitingForResource:
            return "Resource is in use by another connection";
        case platform::kConnectionStatusWaitingDisconnection:
            return "Connection is being brought down";
        case platform::kConnectionStatusWaitingConnectionAbort:
            return "Aborting connection attempt";
        default:
            return "Unknown status";
    }
}

bool BringUpNetwork(std::string_view firstAccessServer) {
    if (std::unique_ptr<platform::ConnectionManagerReadyEvent> ready =
            platform::GetConnectionManagerReadyEvent()) {
        const bool signalled = ready->Wait(kConnectionManagerReadyTimeoutMs);
        ready.reset();
        if (!signalled) {
            CurrentSessionView().ShowMessage(kNotReadyText, kConfigurationCaption,
                                             MessageKind::kWarning);
            return false;
        }
    }

    // The URL is "http://" and the entry's host and port; the code page maps every byte, so
    // the wide text is never longer than the entry.
    std::u16string url(7 + firstAccessServer.size() + 1, u'\0');
    url.replace(0, 7, u"http://");
    const int converted = platform::MultiByteToWide(firstAccessServer, url.data() + 7,
                                                    static_cast<int>(firstAccessServer.size()) + 1);
    url.resize(7 + static_cast<std::size_t>(std::max(converted, 0)));
    const platform::HResult mapped = platform::MapUrlToDestinationNetwork(url, &DestinationNetwork);
    if (mapped == platform::E_FAIL) {
        CurrentSessionView().ShowMessage(kNoNetworkText, kConfigurationCaption,
                                         MessageKind::kWarning);
        return false;
    }
    if (mapped == platform::S_OK && !(DestinationNetwork == platform::NetworkId{})) {
        KnownDestinationNetwork = DestinationNetwork;
    }

    const platform::ConnectionInfoRecord info = ConnectionRequest(DestinationNetwork);
    const std::vector<platform::ActiveConnectionRecord> active = ActiveConnections();
    if (active.empty()) {
        TraceHook("Nessuna RasConn Attiva!", 0);
        return RequestConnection(info, true);
    }

    TraceHook("RasConn Attiva:", static_cast<int>(active.size()));
    for (std::size_t i = 0; i < active.size(); ++i) {
        const platform::ActiveConnectionRecord& entry = active[i];
        char name[platform::kMaxEntryName * 2 + 1];
        platform::WideToMultiByte(std::u16string_view(entry.entryName), name, sizeof name);
        char line[sizeof name + 16];
        std::snprintf(line, sizeof line, "%s (%d)", name, static_cast<int>(i));
        TraceHook(line, static_cast<int>(i));
        if (entry.entryName[0] == u'`') {
            continue;  // hidden connections are the system's own
        }
        platform::ConnectionStatusRecord status;
        status.size = platform::kConnectionStatusRecordSize;
        const bool known = platform::GetActiveConnectionStatus(entry.connection, &status) == 0;
        TraceHook(known ? ConnectionStateName(status.state) : "UNDEFINED STATE",
                  static_cast<int>(status.state));
        if (known && status.state == platform::kConnectionStateConnected) {
            continue;
        }
        // One request serves every connection after this one too.
        return RequestConnection(info, false);
    }
    return true;
}

bool BringUpNetwork() {
    const char* first = ServerList.Count() > 0 ? ServerList.KeyAt(0) : nullptr;
    return BringUpNetwork(first != nullptr ? std::string_view(first) : std::string_view());
}

void ResetNetworkBringUp() {
    CmConnection = 0;
    DestinationNetwork = {};
    KnownDestinationNetwork = {};
}

bool ReleaseCmConnection() {
    if (CmConnection == 0 || platform::ReleaseConnection(CmConnection, 0) != platform::S_OK) {
        return false;
    }
    CmConnection = 0;
    return true;
}
