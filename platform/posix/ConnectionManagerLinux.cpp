// The Connection Manager and dial-up services on Linux. A desktop has no packet-data connection
// to dial: the kernel's routing table says which network reaches a host, and the interfaces that
// are up stand for the active connections. Routes are asked of the kernel by connecting a UDP
// socket, which sends nothing; the interfaces come from getifaddrs.
//
// The destination network's identifier holds what a later request needs: bytes 0-3 the host's
// IPv4 address and 4-5 the port (network order), 8-15 the start of the name of the interface the
// route leaves by.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/ConnectionManagerBackend.h"
#include "platform/Socket.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks again.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

enum class Route { Found, None, Unknown };

// Asks the kernel for a route to address:port (network order). On Found, *interfaceName holds
// the interface it leaves by (empty when it can't be told).
Route FindRoute(in_addr_t address, in_port_t port, std::string* interfaceName) {
    int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return Route::Unknown;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    // Port 0 can't be connected to; any port gives the same route.
    peer.sin_port = port != 0 ? port : htons(9);
    Route route = Route::Found;
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        route = (errno == ENETUNREACH || errno == EHOSTUNREACH || errno == EADDRNOTAVAIL)
                    ? Route::None
                    : Route::Unknown;
    }
    sockaddr_in local{};
    socklen_t localSize = sizeof local;
    if (route == Route::Found && interfaceName != nullptr &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &localSize) == 0) {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) == 0) {
            for (ifaddrs* item = list; item != nullptr; item = item->ifa_next) {
                if (item->ifa_addr != nullptr && item->ifa_addr->sa_family == AF_INET &&
                    reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr ==
                        local.sin_addr.s_addr) {
                    *interfaceName = item->ifa_name;
                    break;
                }
            }
            ::freeifaddrs(list);
        }
    }
    ::close(probe);
    return route;
}

// The URL's host: after "http://", up to a port, path or the end. Empty when there is none or
// it holds anything but printable ASCII.
std::string HostOf(std::u16string_view url, in_port_t* port) {
    constexpr std::u16string_view kScheme = u"http://";
    *port = 0;
    if (url.size() < kScheme.size() ||
        !std::equal(kScheme.begin(), kScheme.end(), url.begin(), [](char16_t a, char16_t b) {
            return a == (b >= u'A' && b <= u'Z' ? b + 32 : b);
        })) {
        return {};
    }
    url.remove_prefix(kScheme.size());
    std::string host;
    std::size_t i = 0;
    for (; i < url.size() && url[i] != u':' && url[i] != u'/'; ++i) {
        if (url[i] <= u' ' || url[i] >= 0x7F) {
            return {};
        }
        host.push_back(static_cast<char>(url[i]));
    }
    if (i < url.size() && url[i] == u':') {
        unsigned value = 0;
        for (++i; i < url.size() && url[i] >= u'0' && url[i] <= u'9' && value <= 0xFFFF; ++i) {
            value = value * 10 + static_cast<unsigned>(url[i] - u'0');
        }
        if (value <= 0xFFFF) {
            *port = htons(static_cast<std::uint16_t>(value));
        }
    }
    return host;
}

std::u16string Wide(const char* text) {
    std::u16string wide;
    for (; *text != '\0'; ++text) {
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    }
    return wide;
}

// Interfaces that are up, one entry per name, in the system's order.
std::vector<ActiveConnection> UpInterfaces() {
    std::vector<ActiveConnection> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return found;
    }
    for (ifaddrs* item = list; item != nullptr; item = item->ifa_next) {
        if (item->ifa_name == nullptr || (item->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        const std::u16string name = Wide(item->ifa_name);
        if (std::any_of(found.begin(), found.end(),
                        [&](const ActiveConnection& c) { return c.deviceName == name; })) {
            continue;
        }
        ActiveConnection connection;
        connection.connection = ::if_nametoindex(item->ifa_name);
        if (connection.connection == 0) {
            continue;
        }
        connection.entryName = name;
        connection.deviceName = name;
        connection.state = (item->ifa_flags & IFF_RUNNING) != 0 ? kConnectionStateConnected
                                                                : kConnectionStateDisconnected;
        connection.deviceType = (item->ifa_flags & IFF_LOOPBACK) != 0      ? u"loopback"
                                : (item->ifa_flags & IFF_POINTOPOINT) != 0 ? u"point-to-point"
                                                                           : u"lan";
        found.push_back(std::move(connection));
    }
    ::freeifaddrs(list);
    return found;
}

// The network stack takes requests once an IPv4 socket can be made.
class LinuxReadyEvent final : public ConnectionManagerReadyEvent {
public:
    bool Wait(std::uint32_t timeoutMs) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (probe >= 0) {
                ::close(probe);
                return true;
            }
            if (Clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(
                std::min<Clock::duration>(kPollInterval, deadline - Clock::now()));
        }
    }
};

// The network that reaches destination:port now (the kernel's route; the address, the port and the
// interface's name in network, which holds zeros): S_OK, E_FAIL when no route reaches it,
// E_UNEXPECTED when it can't be told.
HResult NetworkOfRoute(in_addr_t destination, in_port_t port, NetworkId* network) {
    std::string interfaceName;
    switch (FindRoute(destination, port, &interfaceName)) {
        case Route::None:
            return E_FAIL;
        case Route::Unknown:
            return E_UNEXPECTED;
        case Route::Found:
            break;
    }
    std::memcpy(network->bytes.data(), &destination, 4);
    std::memcpy(network->bytes.data() + 4, &port, 2);
    std::copy_n(interfaceName.begin(), std::min<std::size_t>(interfaceName.size(), 8),
                network->bytes.begin() + 8);
    return S_OK;
}

class LinuxConnectionManager final : public ConnectionManagerBackend {
public:
    std::unique_ptr<ConnectionManagerReadyEvent> ReadyEvent() override {
        return std::make_unique<LinuxReadyEvent>();
    }

    HResult MapUrl(std::u16string_view url, NetworkId* network) override {
        in_port_t port = 0;
        const std::string host = HostOf(url, &port);
        if (host.empty()) {
            return E_INVALIDARG;
        }
        std::uint32_t address = 0;
        if (!ParseDottedAddress(host.c_str(), &address) &&
            !ResolveHostName(host.c_str(), &address)) {
            // Whether a network reaches a name without an address can't be told; the login's
            // own connection attempt reports it.
            return E_INVALIDARG;
        }
        return NetworkOfRoute(htonl(address), port, network);
    }

    HResult RouteToNetwork(const NetworkId& network, NetworkId* current) override {
        in_addr_t destination = 0;
        in_port_t port = 0;
        std::memcpy(&destination, network.bytes.data(), 4);
        std::memcpy(&port, network.bytes.data() + 4, 2);
        *current = NetworkId{};
        return NetworkOfRoute(destination, port, current);
    }

    HResult Establish(const ConnectionInfoRecord& info, std::uint32_t timeoutMs,
                      ConnectionHandle* connection, std::uint32_t* status) override {
        in_addr_t destination = 0;
        in_port_t port = 0;
        std::memcpy(&destination, info.destination.bytes.data(), 4);
        std::memcpy(&port, info.destination.bytes.data() + 4, 2);
        // No host known (it did not resolve): there is nothing to wait for on a desktop, and
        // the login's connection attempt tells whether the server is reached.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (destination != 0 && FindRoute(destination, port, nullptr) != Route::Found) {
            if (Clock::now() >= deadline) {
                *status = kConnectionStatusNoPathToDestination;
                return E_FAIL;
            }
            std::this_thread::sleep_for(
                std::min<Clock::duration>(kPollInterval, deadline - Clock::now()));
        }
        std::lock_guard lock(mutex_);
        if (++lastHandle_ == 0) {
            ++lastHandle_;
        }
        held_.insert(lastHandle_);
        *connection = lastHandle_;
        *status = kConnectionStatusConnected;
        return S_OK;
    }

    HResult Release(ConnectionHandle connection, std::int32_t) override {
        std::lock_guard lock(mutex_);
        return held_.erase(connection) == 1 ? S_OK : E_INVALIDARG;
    }

    std::uint32_t ActiveConnections(std::vector<ActiveConnection>* connections) override {
        *connections = UpInterfaces();
        return 0;
    }

    bool Status(std::uint32_t connection, ActiveConnection* found) override {
        for (ActiveConnection& up : UpInterfaces()) {
            if (up.connection == connection) {
                *found = std::move(up);
                return true;
            }
        }
        return false;
    }

private:
    std::mutex mutex_;
    std::set<ConnectionHandle> held_;
    ConnectionHandle lastHandle_ = 0;
};

}  // namespace

std::unique_ptr<ConnectionManagerBackend> CreateLinuxConnectionManager() {
    return std::make_unique<LinuxConnectionManager>();
}

}  // namespace platform
