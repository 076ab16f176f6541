// The Connection Manager and dial-up services as the network bring-up uses them: the
// ready event, the mapping of a URL to the network that reaches it, a synchronous connection
// request with a time-out, its release, and the active dial-up connections with their states.
//
// On Linux there is no packet-data connection to dial: the kernel's routing table and network
// interfaces are the network. The services answer from them (platform/posix/
// ConnectionManagerLinux.cpp): a URL maps to a network when the kernel has a route to its host;
// the interfaces that are up are the active connections, connected when they have a carrier; a
// connection request dials nothing and succeeds once a route to the destination exists. Tests put
// a scripted back-end in their place (platform/ConnectionManagerBackend.h).
//
// Results are the services' own codes, returned, never thrown. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

// Connection Manager results: 0 success, negative failure.
using HResult = std::int32_t;
inline constexpr HResult S_OK = 0;
inline constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
inline constexpr HResult E_UNEXPECTED = static_cast<HResult>(0x8000FFFFu);

// A connection held from the Connection Manager; 0 is none.
using ConnectionHandle = std::uint32_t;

// The 16-byte identifier of a destination network.
struct NetworkId {
    std::array<std::uint8_t, 16> bytes{};
    friend bool operator==(const NetworkId&, const NetworkId&) = default;
};

// The connection request, laid out as the services' 64-byte record.
struct ConnectionInfoRecord {
    std::uint32_t size = 0;        // 64
    std::uint32_t parameters = 0;  // which optional fields are given
    std::uint32_t flags = 0;
    std::uint32_t priority = 0;
    std::uint32_t exclusive = 0;
    std::uint32_t disabled = 0;
    NetworkId destination;
    std::uint32_t notifyWindow = 0;
    std::uint32_t notifyMessage = 0;
    std::uint32_t notifyParameter = 0;
    std::uint32_t maximumCost = 0;
    std::uint32_t minimumReceiveBandwidth = 0;
    std::uint32_t maximumConnectionLatency = 0;
};
static_assert(sizeof(ConnectionInfoRecord) == 64);

inline constexpr std::uint32_t kConnectionInfoSize = 64;
inline constexpr std::uint32_t kConnectionParamDestination = 0x1;  // destination is given
inline constexpr std::uint32_t kConnectionFlagHttpProxy = 0x1;     // may go through the proxy
inline constexpr std::uint32_t kConnectionPriorityUserInteractive = 0x8000;

// Status values a connection request reports.
inline constexpr std::uint32_t kConnectionStatusUnknown = 0x00;
inline constexpr std::uint32_t kConnectionStatusConnected = 0x10;
inline constexpr std::uint32_t kConnectionStatusDisconnected = 0x20;
inline constexpr std::uint32_t kConnectionStatusFailed = 0x21;
inline constexpr std::uint32_t kConnectionStatusCanceled = 0x22;
inline constexpr std::uint32_t kConnectionStatusDisabled = 0x23;
inline constexpr std::uint32_t kConnectionStatusNoPathToDestination = 0x24;
inline constexpr std::uint32_t kConnectionStatusWaitingForPath = 0x25;
inline constexpr std::uint32_t kConnectionStatusWaitingForPhone = 0x26;
inline constexpr std::uint32_t kConnectionStatusWaitingConnection = 0x40;
inline constexpr std::uint32_t kConnectionStatusWaitingForResource = 0x41;
inline constexpr std::uint32_t kConnectionStatusWaitingForNetwork = 0x42;
inline constexpr std::uint32_t kConnectionStatusWaitingDisconnection = 0x80;
inline constexpr std::uint32_t kConnectionStatusWaitingConnectionAbort = 0x81;

// The event that tells when the Connection Manager takes requests; closed when destroyed.
class ConnectionManagerReadyEvent {
public:
    virtual ~ConnectionManagerReadyEvent() = default;
    // Waits at most timeoutMs for the event. True when it is signalled in time.
    virtual bool Wait(std::uint32_t timeoutMs) = 0;
};

// The ready event, or nullptr when the Connection Manager gives none (it is then taken as ready).
std::unique_ptr<ConnectionManagerReadyEvent> GetConnectionManagerReadyEvent();

// Maps url (16-bit text) to the network that reaches it and fills *network. Returns S_OK, or
// E_FAIL when no network reaches the URL's host; other failures (E_INVALIDARG for a URL without
// a usable host, or a host name that can't be resolved, so that whether a network reaches it is
// unknown) leave *network cleared. Linux: the host is resolved and the kernel asked for a route.
HResult MapUrlToDestinationNetwork(std::u16string_view url, NetworkId* network);

// Whether a network reaches the host of network (as MapUrlToDestinationNetwork filled it) now,
// asked without resolving a name, so that it can be asked often: a waiting reconnection watches
// for the network to come back. Returns S_OK with *current the network that reaches the host now
// (its route may leave by another interface than network's); E_FAIL when no network reaches it;
// E_INVALIDARG for a null pointer or a network without a host address (a cleared one);
// E_UNEXPECTED when it can't be told. *current is cleared on every failure. Linux: the kernel is
// asked for a route, as for the mapping.
HResult FindRouteToNetwork(const NetworkId& network, NetworkId* current);

// Requests the connection that info describes and waits at most timeoutMs until it is up.
// Returns S_OK with *connection set (non-zero) and *status kConnectionStatusConnected; any other
// result is a failure with *connection 0 and *status saying why (E_INVALIDARG for a record whose
// size is not 64 or that names no destination, or null pointers). Linux: nothing is dialled; the
// request is up as soon as the kernel has a route to the destination network's host.
HResult EstablishConnectionSync(const ConnectionInfoRecord& info, ConnectionHandle* connection,
                                std::uint32_t timeoutMs, std::uint32_t* status);

// Releases a connection from EstablishConnectionSync; cacheTimeSeconds 0 keeps nothing alive.
// Returns S_OK, or E_INVALIDARG for a handle that is not held.
HResult ReleaseConnection(ConnectionHandle connection, std::int32_t cacheTimeSeconds);

// --- Dial-up connections.

inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_BUFFER_TOO_SMALL = 603;
inline constexpr std::uint32_t ERROR_INVALID_SIZE = 632;

inline constexpr int kMaxEntryName = 20;
inline constexpr int kMaxDeviceType = 16;
inline constexpr int kMaxDeviceName = 32;

// One active connection, laid out as the services' 52-byte record.
struct ActiveConnectionRecord {
    std::uint32_t size = 0;  // 52, set by the caller
    std::uint32_t connection = 0;
    char16_t entryName[kMaxEntryName + 1] = {};  // NUL-terminated
};
static_assert(sizeof(ActiveConnectionRecord) == 52);
inline constexpr std::uint32_t kActiveConnectionRecordSize = 52;

// The status of one connection, laid out as the services' 112-byte record.
struct ConnectionStatusRecord {
    std::uint32_t size = 0;  // 112, set by the caller
    std::uint32_t state = 0;
    std::uint32_t error = 0;
    char16_t deviceType[kMaxDeviceType + 1] = {};
    char16_t deviceName[kMaxDeviceName + 1] = {};
};
static_assert(sizeof(ConnectionStatusRecord) == 112);
inline constexpr std::uint32_t kConnectionStatusRecordSize = 112;

// Connection states; any other value is a state the bring-up has no name for.
inline constexpr std::uint32_t kConnectionStateConnected = 0x2000;
inline constexpr std::uint32_t kConnectionStateDisconnected = 0x2001;

// Fills records (room for *sizeBytes bytes, the first record's size field set to 52) with the
// active connections and stores their number in *count. Returns 0; ERROR_BUFFER_TOO_SMALL with
// the size needed in *sizeBytes; ERROR_INVALID_SIZE when the size field is not 52;
// ERROR_INVALID_PARAMETER for null pointers; or the service's own failure code.
std::uint32_t EnumerateActiveConnections(ActiveConnectionRecord* records, std::uint32_t* sizeBytes,
                                         std::uint32_t* count);

// Fills *status (size field set to 112) for an active connection. Returns 0;
// ERROR_INVALID_SIZE for another size field, ERROR_INVALID_PARAMETER for a null record, or
// ERROR_INVALID_HANDLE when the connection is no longer active.
std::uint32_t GetActiveConnectionStatus(std::uint32_t connection, ConnectionStatusRecord* status);

}  // namespace platform
