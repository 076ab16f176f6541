// The Connection Manager and dial-up services: the front end's checks and the services' records
// over a scripted back-end, and the Linux back-end against this machine's loopback.
#include "platform/ConnectionManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ConnectionManagerBackend.h"
#include "platform/null/NullConnectionManager.h"

namespace {

using namespace platform;

// Swaps a scripted back-end in under the public connection calls, so the front end's own checks
// can be told from what a back-end answers. Tests set the script's fields, make a call, and look
// at the returned code, the filled record and the requests or releases that got through. TearDown
// takes the script out again, and the tests after the fixture's ones then run against the real
// loopback interface, where handles and network ids come from one call and feed the next.
class ConnectionManagerFrontTest : public ::testing::Test {
protected:
    void SetUp() override { SetConnectionManagerForTesting(&cm); }
    void TearDown() override { SetConnectionManagerForTesting(nullptr); }

    // Made anew with the fixture for each test, so scripted results and recorded calls do not
    // carry over. The front end holds its address until TearDown, which runs before this member is
    // destroyed.
    null::ScriptedConnectionManager cm;
};

ActiveConnection Entry(std::uint32_t handle, std::u16string name) {
    ActiveConnection entry;
    entry.connection = handle;
    entry.entryName = std::move(name);
    return entry;
}

// The services' sizing: too small a buffer gives the size needed and no records; a bad size
// field or missing pointer is refused; names are cut to their field with the NUL kept.
TEST_F(ConnectionManagerFrontTest, EnumerationSizesAndCutsAsTheServicesDo) {
    cm.active = {Entry(3, u"GPRS"), Entry(4, u"an entry name longer than twenty"), Entry(5, u"x")};
    std::vector<ActiveConnectionRecord> records(3);
    records[0].size = kActiveConnectionRecordSize;
    std::uint32_t size = kActiveConnectionRecordSize;
    std::uint32_t count = 99;
    EXPECT_EQ(EnumerateActiveConnections(records.data(), &size, &count), ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 3 * 52u);
    EXPECT_EQ(count, 0u);

    EXPECT_EQ(EnumerateActiveConnections(records.data(), &size, &count), 0u);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(records[1].connection, 4u);
    EXPECT_EQ(std::u16string(records[1].entryName), u"an entry name longer");
    EXPECT_EQ(records[2].size, 52u);

    records[0].size = 48;
    EXPECT_EQ(EnumerateActiveConnections(records.data(), &size, &count), ERROR_INVALID_SIZE);
    records[0].size = 52;
    std::uint32_t tooSmall = 51;
    EXPECT_EQ(EnumerateActiveConnections(records.data(), &tooSmall, &count), ERROR_INVALID_SIZE);
    EXPECT_EQ(EnumerateActiveConnections(records.data(), nullptr, &count), ERROR_INVALID_PARAMETER);

    cm.enumerationFailure = 1234;
    EXPECT_EQ(EnumerateActiveConnections(records.data(), &size, &count), 1234u);
}

TEST_F(ConnectionManagerFrontTest, StatusOfAConnection) {
    ActiveConnection entry = Entry(3, u"GPRS");
    entry.state = 14;
    entry.deviceType = u"a device type longer than sixteen";
    entry.deviceName = u"modem";
    cm.active = {entry};

    ConnectionStatusRecord status;
    EXPECT_EQ(GetActiveConnectionStatus(3, &status), ERROR_INVALID_SIZE) << "size field unset";
    status.size = kConnectionStatusRecordSize;
    ASSERT_EQ(GetActiveConnectionStatus(3, &status), 0u);
    EXPECT_EQ(status.state, 14u);
    // The first 16 characters of the type are kept, and the NUL follows them.
    EXPECT_EQ(std::u16string(status.deviceType), u"a device type lo");
    EXPECT_EQ(std::u16string(status.deviceName), u"modem");
    EXPECT_EQ(GetActiveConnectionStatus(4, &status), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetActiveConnectionStatus(3, nullptr), ERROR_INVALID_PARAMETER);
}

// A record the services would refuse never reaches them; a failed request leaves no handle,
// and a "success" without one is a failure, since it could never be released.
TEST_F(ConnectionManagerFrontTest, EstablishChecksTheRequest) {
    ConnectionInfoRecord info;
    info.size = kConnectionInfoSize;
    info.parameters = kConnectionParamDestination;
    // Handle and status start at 7, a value that no call here gives, so a handle that was not
    // reset would show.
    ConnectionHandle handle = 7;
    std::uint32_t status = 7;

    ConnectionInfoRecord wrongSize = info;
    wrongSize.size = 60;
    EXPECT_EQ(EstablishConnectionSync(wrongSize, &handle, 1000, &status), E_INVALIDARG);
    ConnectionInfoRecord noDestination = info;
    noDestination.parameters = 0;
    EXPECT_EQ(EstablishConnectionSync(noDestination, &handle, 1000, &status), E_INVALIDARG);
    // Both refusals came from the front end: the script, which would have recorded a request, saw
    // none.
    EXPECT_TRUE(cm.requests.empty());
    EXPECT_EQ(handle, 0u);

    cm.establishResult = E_FAIL;
    EXPECT_EQ(EstablishConnectionSync(info, &handle, 1000, &status), E_FAIL);
    EXPECT_EQ(handle, 0u);

    cm.establishResult = S_OK;
    // The script now reports success but hands out handle 0.
    cm.nextHandle = 0;
    EXPECT_NE(EstablishConnectionSync(info, &handle, 1000, &status), S_OK);
    EXPECT_EQ(status, kConnectionStatusFailed);

    EXPECT_EQ(ReleaseConnection(0, 0), E_INVALIDARG);
    // Handle 0 is refused before the back-end is asked to release anything.
    EXPECT_TRUE(cm.releases.empty());
}

TEST_F(ConnectionManagerFrontTest, FailedMappingLeavesNoNetwork) {
    cm.mapResult = E_FAIL;
    // Both the scripted result and the caller's variable hold a non-zero byte, so the test fails
    // if either one shows through after the error.
    cm.mappedNetwork.bytes[0] = 1;
    NetworkId network;
    network.bytes[5] = 9;
    EXPECT_EQ(MapUrlToDestinationNetwork(u"http://x", &network), E_FAIL);
    EXPECT_EQ(network, NetworkId{});
    EXPECT_EQ(MapUrlToDestinationNetwork(u"http://x", nullptr), E_INVALIDARG);
}

TEST_F(ConnectionManagerFrontTest, ARouteIsAskedOnlyForANetworkWithAnAddress) {
    NetworkId known;
    known.bytes = {10, 0, 0, 7, 0x26, 0xAD, 0, 0, 'w', 'l', 'a', 'n', '0'};
    NetworkId current;
    EXPECT_EQ(FindRouteToNetwork(known, &current), S_OK);
    EXPECT_EQ(current, known);  // the script's default: the network asked about
    cm.routeNetwork = known;
    cm.routeNetwork.bytes[8] = 'e';
    EXPECT_EQ(FindRouteToNetwork(known, &current), S_OK);
    EXPECT_EQ(current, cm.routeNetwork);
    cm.routeResult = E_FAIL;
    EXPECT_EQ(FindRouteToNetwork(known, &current), E_FAIL);
    EXPECT_EQ(current, NetworkId{});
    ASSERT_EQ(cm.routeChecks.size(), 3u);
    EXPECT_EQ(cm.routeChecks[0], known);

    // A cleared network (no mapping found it) and a null pointer reach no back-end.
    NetworkId portOnly;
    portOnly.bytes[4] = 0x26;
    EXPECT_EQ(FindRouteToNetwork(portOnly, &current), E_INVALIDARG);
    EXPECT_EQ(FindRouteToNetwork(known, nullptr), E_INVALIDARG);
    EXPECT_EQ(cm.routeChecks.size(), 3u);
}

// --- The Linux back-end, on this machine's loopback (nothing is sent anywhere).

TEST(LinuxConnectionManagerTest, LoopbackServerIsReachedAndRequestedAndReleased) {
    std::unique_ptr<ConnectionManagerReadyEvent> ready = GetConnectionManagerReadyEvent();
    ASSERT_NE(ready, nullptr);
    EXPECT_TRUE(ready->Wait(5000));

    NetworkId network;
    ASSERT_EQ(MapUrlToDestinationNetwork(u"http://127.0.0.1:9901", &network), S_OK);
    const std::uint8_t address[] = {127, 0, 0, 1, 9901 >> 8, 9901 & 0xFF};
    EXPECT_EQ(std::memcmp(network.bytes.data(), address, sizeof address), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(network.bytes.data() + 8), 2), "lo");
    // The route to it is asked again without a name: the same network.
    NetworkId again;
    EXPECT_EQ(FindRouteToNetwork(network, &again), S_OK);
    EXPECT_EQ(again, network);

    ConnectionInfoRecord info;
    info.size = kConnectionInfoSize;
    info.parameters = kConnectionParamDestination;
    info.destination = network;
    ConnectionHandle first = 0;
    ConnectionHandle second = 0;
    std::uint32_t status = 0;
    ASSERT_EQ(EstablishConnectionSync(info, &first, 30000, &status), S_OK);
    EXPECT_EQ(status, kConnectionStatusConnected);
    ASSERT_EQ(EstablishConnectionSync(info, &second, 30000, &status), S_OK);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(ReleaseConnection(first, 0), S_OK);
    EXPECT_EQ(ReleaseConnection(first, 0), E_INVALIDARG) << "released once only";
    EXPECT_EQ(ReleaseConnection(second, 0), S_OK);
}

TEST(LinuxConnectionManagerTest, UrlsWithoutAUsableHost) {
    // In order: no host, a port without a host, another scheme, a space in the host, a letter
    // outside ASCII, and a single slash after the scheme.
    const char16_t* urls[] = {
        u"http://",
        u"http://:9901",
        u"ftp://127.0.0.1",
        u"http://127.0.0.1 /",
        u"http://l\u00f6.x:1",
        u"http:/127.0.0.1",
    };
    for (const char16_t* url : urls) {
        NetworkId network;
        EXPECT_EQ(MapUrlToDestinationNetwork(url, &network), E_INVALIDARG)
            << std::string(url, url + std::char_traits<char16_t>::length(url));
    }
    NetworkId network;
    // The scheme is matched without regard to case, and the port may be left out.
    EXPECT_EQ(MapUrlToDestinationNetwork(u"HTTP://127.0.0.1", &network), S_OK);
}

// The interfaces that are up are the active connections; loopback is always among them, up.
TEST(LinuxConnectionManagerTest, LoopbackIsAnActiveConnectedEntry) {
    std::vector<ActiveConnectionRecord> records(1);
    records[0].size = kActiveConnectionRecordSize;
    std::uint32_t size = kActiveConnectionRecordSize;
    std::uint32_t count = 0;
    std::uint32_t result = EnumerateActiveConnections(records.data(), &size, &count);
    // Room for one record is enough only where loopback is the sole interface up; otherwise the
    // first call gives the bytes needed, and 156 bytes, say, make 3 records.
    if (result == ERROR_BUFFER_TOO_SMALL) {
        records.resize(size / kActiveConnectionRecordSize);
        records[0].size = kActiveConnectionRecordSize;
        result = EnumerateActiveConnections(records.data(), &size, &count);
    }
    ASSERT_EQ(result, 0u);
    const ActiveConnectionRecord* loopback = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (std::u16string(records[i].entryName) == u"lo") {
            loopback = &records[i];
        }
    }
    ASSERT_NE(loopback, nullptr);
    ConnectionStatusRecord status;
    status.size = kConnectionStatusRecordSize;
    // The handle comes from the enumeration just made, so both calls must number the interfaces
    // alike.
    ASSERT_EQ(GetActiveConnectionStatus(loopback->connection, &status), 0u);
    EXPECT_EQ(status.state, kConnectionStateConnected);
    EXPECT_EQ(std::u16string(status.deviceName), u"lo");
    EXPECT_EQ(std::u16string(status.deviceType), u"loopback");
    EXPECT_EQ(GetActiveConnectionStatus(0xFFFFFFF0u, &status), ERROR_INVALID_HANDLE);
}

}  // namespace
