// The network bring-up against a scripted Connection Manager: every branch of the sequence with
// the boxes and status texts the user sees, the request it makes, and the handle it keeps.
#include "session/NetworkBringUp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/null/NullConnectionManager.h"
#include "session/SettingsStore.h"
#include "session/SystemReset.h"
#include "tests/support/RecordingViews.h"

namespace {

using platform::ActiveConnection;
using platform::null::ScriptedConnectionManager;

constexpr std::uint32_t kConnected = platform::kConnectionStateConnected;
constexpr std::uint32_t kDisconnected = platform::kConnectionStateDisconnected;

// Both texts are compared with the shown box character by character, so the wording, the accent
// and the blank line have to equal the program's own strings. The branch table stores the
// addresses of these constants, and the loop compares those addresses to choose the extra checks
// for each box.
const std::u16string kNotReadyText =
    u"Impossibile avviare il ConnectionManager.\n\n"
    u"Controllare la configurare delle connessioni e riprovare.";
const std::u16string kNoNetworkText =
    u"Nessuna connessione valida \u00e8 stata trovata.\n\n"
    u"Configurare la connessione GPRS e riprovare.";

// Fields other than these three keep what a fresh ActiveConnection holds. A name that starts with
// a backtick stands for a hidden entry in the tests below.
ActiveConnection Entry(std::uint32_t handle, std::u16string name, std::uint32_t state) {
    ActiveConnection entry;
    entry.connection = handle;
    entry.entryName = std::move(name);
    entry.state = state;
    return entry;
}

class NetworkBringUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The system's state as the program starts, the window a recording one.
        ResetSystemState();
        SetSessionView(&view);
        platform::SetConnectionManagerForTesting(&cm);
    }

    void TearDown() override {
        platform::SetConnectionManagerForTesting(nullptr);
        SetSessionView(nullptr);
        ResetSystemState();
    }

    ScriptedConnectionManager cm;
    RecordingSessionView view;
};

// Each branch of the sequence: what is asked of the Connection Manager, what the user sees, and
// whether the login goes on.
TEST_F(NetworkBringUpTest, BranchesOfTheSequence) {
    struct Case {
        const char* name;
        ScriptedConnectionManager::Ready ready;
        platform::HResult mapResult;
        std::vector<ActiveConnection> active;
        std::uint32_t enumerationFailure;
        std::vector<std::uint32_t> statusFailures;
        platform::HResult establishResult;
        // Expected:
        bool goesOn;
        const std::u16string* box;
        std::size_t requests;
        platform::ConnectionHandle held;
    };
    const platform::HResult ok = platform::S_OK;
    const platform::HResult fail = platform::E_FAIL;
    using R = ScriptedConnectionManager::Ready;
    const Case cases[] = {
        {"not ready in time", R::NeverSignalled, ok, {}, 0, {}, ok, false, &kNotReadyText, 0, 0},
        {"no ready event: not waited for",
         R::NoEvent,
         ok,
         {Entry(1, u"GPRS", kConnected)},
         0,
         {},
         ok,
         true,
         nullptr,
         0,
         0},
        {"no network reaches the server",
         R::Signalled,
         fail,
         {},
         0,
         {},
         ok,
         false,
         &kNoNetworkText,
         0,
         0},
        {"another mapping failure goes on",
         R::Signalled,
         platform::E_INVALIDARG,
         {Entry(1, u"GPRS", kConnected)},
         0,
         {},
         ok,
         true,
         nullptr,
         0,
         0},
        {"an unexpected mapping failure goes on",
         R::Signalled,
         platform::E_UNEXPECTED,
         {Entry(1, u"GPRS", kConnected)},
         0,
         {},
         ok,
         true,
         nullptr,
         0,
         0},
        {"a connected entry: nothing requested",
         R::Signalled,
         ok,
         {Entry(1, u"GPRS", kConnected)},
         0,
         {},
         ok,
         true,
         nullptr,
         0,
         0},
        {"none active: requested", R::Signalled, ok, {}, 0, {}, ok, true, nullptr, 1, 0x51},
        {"none active, request refused", R::Signalled, ok, {}, 0, {}, fail, false, nullptr, 1, 0},
        {"enumeration fails: taken as none",
         R::Signalled,
         ok,
         {Entry(1, u"GPRS", kConnected)},
         5,
         {},
         ok,
         true,
         nullptr,
         1,
         0x51},
        {"only hidden entries",
         R::Signalled,
         ok,
         {Entry(1, u"`Internal", kDisconnected), Entry(2, u"`Desktop", 3)},
         0,
         {},
         ok,
         true,
         nullptr,
         0,
         0},
        {"second of two not connected",
         R::Signalled,
         ok,
         {Entry(1, u"GPRS", kConnected), Entry(2, u"Office", kDisconnected)},
         0,
         {},
         ok,
         true,
         nullptr,
         1,
         0x51},
        {"first not connected: one request serves both",
         R::Signalled,
         ok,
         {Entry(1, u"GPRS", 5), Entry(2, u"Office", kDisconnected)},
         0,
         {},
         ok,
         true,
         nullptr,
         1,
         0x51},
        {"a request for an entry that is down is refused",
         R::Signalled,
         ok,
         {Entry(1, u"GPRS", kDisconnected)},
         0,
         {},
         fail,
         false,
         nullptr,
         1,
         0},
        {"status can't be had: requested",
         R::Signalled,
         ok,
         {Entry(7, u"GPRS", kConnected)},
         0,
         {7},
         ok,
         true,
         nullptr,
         1,
         0x51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cm = ScriptedConnectionManager{};
        cm.ready = c.ready;
        cm.mapResult = c.mapResult;
        cm.active = c.active;
        cm.enumerationFailure = c.enumerationFailure;
        cm.statusFailures = {c.statusFailures.begin(), c.statusFailures.end()};
        cm.establishResult = c.establishResult;
        if (c.establishResult != ok) {
            cm.establishStatus = platform::kConnectionStatusNoPathToDestination;
        }
        CmConnection = 0;
        view.statuses.clear();
        view.boxes.clear();

        EXPECT_EQ(BringUpNetwork("lrn.example:9901"), c.goesOn);

        if (c.box != nullptr) {
            ASSERT_EQ(view.boxes.size(), 1u);
            EXPECT_EQ(view.boxes[0].text, *c.box);
            EXPECT_EQ(view.boxes[0].caption, u"Errore di configurazione");
            EXPECT_EQ(view.boxes[0].kind, MessageKind::kWarning);
        } else {
            EXPECT_TRUE(view.boxes.empty());
        }
        EXPECT_EQ(cm.requests.size(), c.requests);
        EXPECT_EQ(view.statuses, c.requests == 0 ? std::vector<std::u16string>{}
                                                 : std::vector<std::u16string>{u"Composizione..."});
        EXPECT_EQ(CmConnection, c.held);
        EXPECT_EQ(cm.readyEventsOpen, 0) << "the ready event is closed within the call";
        // A box ends the sequence before anything later is asked.
        if (c.box == &kNotReadyText) {
            EXPECT_TRUE(cm.mappedUrls.empty());
        }
        if (c.box == &kNoNetworkText) {
            EXPECT_EQ(cm.enumerations, 0);
        }
    }
}

// The request names the mapped network, may use the proxy, is user-interactive and waits
// 30000 ms; the ready event is waited for 5000 ms; the URL is the first server's host and port.
TEST_F(NetworkBringUpTest, RequestCarriesTheMappedNetworkAndTheTimeOuts) {
    // Sixteen different bytes, A0 to AF, make a zeroed, shifted or partly copied network
    // identifier fail the comparisons below.
    for (std::uint8_t i = 0; i < 16; ++i) {
        cm.mappedNetwork.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    // The lone byte E0 is not valid UTF-8; it must come out as U+00E0, so the host is widened as
    // code page text.
    ASSERT_TRUE(BringUpNetwork("quote\xE0.example:9901"));

    ASSERT_EQ(cm.mappedUrls.size(), 1u);
    EXPECT_EQ(cm.mappedUrls[0], u"http://quote\u00e0.example:9901");
    EXPECT_EQ(cm.readyWaits, std::vector<std::uint32_t>{5000});
    EXPECT_EQ(DestinationNetwork, cm.mappedNetwork);
    ASSERT_EQ(cm.requests.size(), 1u);
    const platform::ConnectionInfoRecord& info = cm.requests[0].info;
    EXPECT_EQ(cm.requests[0].timeoutMs, 30000u);
    EXPECT_EQ(info.size, 64u);
    EXPECT_EQ(info.parameters, 1u);
    EXPECT_EQ(info.flags, 1u);
    EXPECT_EQ(info.priority, 0x8000u);
    EXPECT_EQ(info.exclusive, 0u);
    EXPECT_EQ(info.disabled, 0u);
    EXPECT_EQ(info.destination, cm.mappedNetwork);
    // The OR of the six fields is 0 only if every one of them is 0.
    EXPECT_EQ(info.notifyWindow | info.notifyMessage | info.notifyParameter | info.maximumCost |
                  info.minimumReceiveBandwidth | info.maximumConnectionLatency,
              0u);
}

// The first access server of the ServerList is the one looked for; an empty entry, or an empty
// list, gives the URL "http://" alone.
TEST_F(NetworkBringUpTest, UrlOfTheFirstServerOfTheList) {
    // This mapping failure doesn't stop the sequence and the connected entry makes a request
    // needless, so all three calls succeed and differ only in the URL they ask about.
    cm.mapResult = platform::E_INVALIDARG;
    cm.active = {Entry(1, u"GPRS", kConnected)};
    ServerList.Clear();
    ServerList.Append("first.example:9901");
    ServerList.Append("second.example:9901");
    EXPECT_TRUE(BringUpNetwork());
    ServerList.Clear();
    ServerList.Append("");
    EXPECT_TRUE(BringUpNetwork());
    ServerList.Clear();
    EXPECT_TRUE(BringUpNetwork());
    // cm isn't reset between the calls, so the URLs pile up in call order; the second server never
    // appears.
    EXPECT_EQ(cm.mappedUrls,
              (std::vector<std::u16string>{u"http://first.example:9901", u"http://", u"http://"}));
}

// Once a table has been shown, logins run silently: no status text reaches the window.
TEST_F(NetworkBringUpTest, DialingStatusOnlyWhileNothingIsShown) {
    view.firstTableShown = true;
    ASSERT_TRUE(BringUpNetwork("lrn.example:9901"));
    EXPECT_EQ(cm.requests.size(), 1u);
    EXPECT_TRUE(view.statuses.empty());
}

// Many active entries need the second, larger enumeration; the hidden ones are never asked
// about, the connected ones are, in order.
TEST_F(NetworkBringUpTest, LooksAtEveryEntryOfALongList) {
    // Handles 3, 6 and 9 are hidden, which leaves 1, 2, 4, 5, 7 and 8 to be queried. All are
    // connected, so the walk has no reason to request anything.
    for (std::uint32_t i = 1; i <= 9; ++i) {
        cm.active.push_back(Entry(i, i % 3 == 0 ? u"`hidden" : u"GPRS", kConnected));
    }
    ASSERT_TRUE(BringUpNetwork("lrn.example:9901"));
    EXPECT_EQ(cm.enumerations, 2);
    EXPECT_EQ(cm.statusQueries, (std::vector<std::uint32_t>{1, 2, 4, 5, 7, 8}));
    EXPECT_TRUE(cm.requests.empty());
}

// A new request takes the place of a handle from an earlier login, which is released first; a
// refused request leaves nothing held. The exit's release clears the handle only when the
// Connection Manager took it back.
TEST_F(NetworkBringUpTest, HeldHandleIsReplacedAndReleased) {
    // Planted as if an earlier login had left it; the manager's own grant is 0x51, so the two
    // can't be confused.
    CmConnection = 0x30;
    ASSERT_TRUE(BringUpNetwork("lrn.example:9901"));
    ASSERT_EQ(cm.releases.size(), 1u);
    EXPECT_EQ(cm.releases[0].connection, 0x30u);
    EXPECT_EQ(cm.releases[0].cacheTimeSeconds, 0);
    EXPECT_EQ(CmConnection, 0x51u);

    // With every entry up nothing is requested and the handle is kept.
    cm.active = {Entry(1, u"GPRS", kConnected)};
    ASSERT_TRUE(BringUpNetwork("lrn.example:9901"));
    EXPECT_EQ(CmConnection, 0x51u);

    // A failed release must keep the handle, or the second attempt below would have nothing to
    // give back.
    cm.releaseResult = platform::E_FAIL;
    EXPECT_FALSE(ReleaseCmConnection());
    EXPECT_EQ(CmConnection, 0x51u);
    cm.releaseResult = platform::S_OK;
    EXPECT_TRUE(ReleaseCmConnection());
    EXPECT_EQ(CmConnection, 0u);
    EXPECT_EQ(cm.releases.back().cacheTimeSeconds, 0);
    // The count is taken before the extra call, to show that with handle 0 the manager isn't even
    // asked.
    const std::size_t released = cm.releases.size();
    EXPECT_FALSE(ReleaseCmConnection()) << "nothing held, nothing released";
    EXPECT_EQ(cm.releases.size(), released);

    cm.active.clear();
    cm.establishResult = platform::E_FAIL;
    // The old handle is given up before the new request is made, so after a refusal the result is
    // 0 and not 0x40.
    CmConnection = 0x40;
    EXPECT_FALSE(BringUpNetwork("lrn.example:9901"));
    EXPECT_EQ(CmConnection, 0u);
}

// The values sit at the edges of the named ranges: 18 has a name and 19 has none, 4099 has one and
// 4100 has none, and 0xFFFFFFFF must fall to the default text too. Statuses 0x24 and 0x42 share
// one text. The strings are compared exactly, spelling included.
TEST(ConnectionNamesTest, StatesAndStatusesByValue) {
    const std::pair<std::uint32_t, const char*> states[] = {
        {0, "OPEN PORT"},           {4, "ALL DEVICE SCONNECTED"},    {12, "AUTH. ACK"},
        {18, "PROJECTED"},          {19, "UNDEFINED STATE"},         {4096, "INTERACTIVE"},
        {4099, "PASSWORD EXPIRED"}, {4100, "UNDEFINED STATE"},       {8192, "CONNECTED"},
        {8193, "DISCONNECTED"},     {0xFFFFFFFF, "UNDEFINED STATE"},
    };
    for (const auto& [state, name] : states) {
        EXPECT_STREQ(ConnectionStateName(state), name) << state;
    }
    const std::pair<std::uint32_t, const char*> statuses[] = {
        {0x00, "Unknown status"},
        {0x10, "Connection is up"},
        {0x21, "Connection failed and cannot not be reestablished"},
        {0x24, "No path could be found to destination"},
        {0x42, "No path could be found to destination"},
        {0x81, "Aborting connection attempt"},
        {0x11, "Unknown status"},
    };
    for (const auto& [status, name] : statuses) {
        EXPECT_STREQ(ConnectionStatusName(status), name) << status;
    }
}

}  // namespace
