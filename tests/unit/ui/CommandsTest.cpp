// Commands and views on the null window system: the table commands, My Securities, the details
// view, the menu patterns, the feed's notices, status texts and the commands that need a
// session.
#include <string>

#include "platform/null/NullConnectionManager.h"
#include "platform/null/NullPaint.h"
#include "platform/null/NullReportList.h"
#include "session/DataSession.h"
#include "session/ReconnectSchedule.h"
#include "tests/unit/ui/ShellTestSupport.h"

namespace {

class CommandsTest : public RunningShell {
protected:
    // A session whose first start marker has shown My Securities, with two market tables.
    void SetUp() override {
        RunningShell::SetUp();
        ConnectPeer();
        IsConnected = true;
        Dispatch("SUBSET:S&P/MIB:11A=ALFA|11B=BETA");
        Dispatch("SUBSET:Titoli:11C=GAMMA");
        WriteMySecurities("11Z=ZETA\n");
        Dispatch("START-MARKER");
        platform::null::RunUntilIdle();
        EXPECT_EQ(Sent(), "AS-*,+11Z?\r\n");
    }

    void Command(std::uint32_t id) {
        platform::SendMessage(MainWindow, platform::WM_COMMAND, id, 0);
        platform::null::RunUntilIdle();
    }

    // Enabled states of "I Miei Titoli", "Aggiungi titolo...", table 0 and table 1.
    std::string TablesState() {
        std::string state;
        for (std::uint32_t id : {kCommandMySecurities, kCommandAddSecurity, 9000u, 9001u}) {
            state += Enabled(TablesMenu, id) ? '1' : '0';
        }
        return state;
    }
};

TEST_F(CommandsTest, ATableCommandShowsThatTable) {
    Command(9001);
    EXPECT_EQ(ViewMode, 9001);
    EXPECT_EQ(platform::RowCount(QuoteListView), 1);
    EXPECT_EQ(TablesState(), "1010");
    EXPECT_TRUE(Enabled(ToolsMenu, kCommandNews));
    EXPECT_TRUE(Enabled(ToolsMenu, kCommandAlertList));
    EXPECT_EQ(Sent(), "AS-*,+11C?\r\n");

    // Beyond the last table: nothing changes.
    Command(9002);
    EXPECT_EQ(ViewMode, 9001);
    EXPECT_EQ(Sent(), "");

    Command(kCommandMySecurities);
    EXPECT_EQ(ViewMode, 0);
    EXPECT_EQ(TablesState(), "0111");
    EXPECT_EQ(Sent(), "AS-*,+11Z?\r\n");
}

TEST_F(CommandsTest, MySecuritiesShownAlreadyIsNotReloaded) {
    Instrument* shown = InstrumentAtRow(0);
    WriteMySecurities("11Y=YPSILON\n");
    Command(kCommandMySecurities);
    EXPECT_EQ(InstrumentAtRow(0), shown);
    EXPECT_EQ(Sent(), "AS-*,+11Z?\r\n");
}

TEST_F(CommandsTest, TheDetailsViewTakesThePlaceOfTheList) {
    Command(9000);
    Sent();
    platform::SendMessage(MainWindow, WM_SHOW_DETAILS, 0,
                          reinterpret_cast<platform::LParam>(InstrumentAtRow(1)));
    EXPECT_EQ(ViewSelector, kViewDetails);
    EXPECT_FALSE(platform::IsWindowVisible(QuoteListView));
    EXPECT_EQ(DetailsInstrument, InstrumentAtRow(1));
    EXPECT_EQ(TablesState(), "1011");
    EXPECT_EQ(Sent(), "AS-*,+11B!\r\n");

    platform::SendMessage(MainWindow, WM_SHOW_TABLE, 0, 0);
    EXPECT_EQ(ViewSelector, kViewList);
    EXPECT_EQ(DetailsInstrument, nullptr);
    EXPECT_EQ(TablesState(), "1001");  // the table shown stays greyed
    EXPECT_EQ(Sent(), "AS-*,+11A?,11B?\r\n");
}

// The values take the focus, and with the book off the taller value list sits in the area the
// shell lays the views out in: a later layout (a resize) moves nothing.
TEST_F(CommandsTest, TheDetailsViewTakesTheFocusInTheShellsLayoutArea) {
    for (bool book : {true, false}) {
        ShowBook = book;
        platform::SetFocus(QuoteListView);
        platform::SendMessage(MainWindow, WM_SHOW_DETAILS, 0,
                              reinterpret_cast<platform::LParam>(InstrumentAtRow(0)));
        EXPECT_EQ(platform::GetFocus(), DetailsList) << book;
        const platform::Rect upper = platform::ReportListPlacement(DetailsList);
        const platform::Rect lower = platform::ReportListPlacement(BookList);
        LayOutMainWindow();
        EXPECT_EQ(platform::ReportListPlacement(DetailsList), upper) << book;
        EXPECT_EQ(platform::ReportListPlacement(BookList), lower) << book;
        platform::SendMessage(MainWindow, WM_SHOW_TABLE, 0, 0);
    }
}

// Delete asks "Elimina" for the selected row, as the row's menu does, in My Securities alone.
TEST_F(CommandsTest, DeleteAsksToRemoveTheSelectedRowOfMySecuritiesOnly) {
    ASSERT_EQ(ViewMode, 0);
    platform::null::ScriptMessageBoxAnswers({platform::IDNO});
    Command(kCommandDeleteSelected);  // no row selected
    EXPECT_TRUE(platform::null::TakeShownMessageBoxes().empty());

    ASSERT_TRUE(platform::SelectRow(QuoteListView, 0));
    Command(kCommandDeleteSelected);
    auto boxes = platform::null::TakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Eliminare \"Zeta\" dalla tabella \"I Miei Titoli\"?");
    EXPECT_EQ(boxes[0].caption, u"Confermare");
    EXPECT_EQ(CurrentTable.Count(), 1);  // answered No

    platform::SendMessage(MainWindow, WM_SHOW_DETAILS, 0,
                          reinterpret_cast<platform::LParam>(InstrumentAtRow(0)));
    Command(kCommandDeleteSelected);  // the details view is shown
    Command(9001);
    ASSERT_TRUE(platform::SelectRow(QuoteListView, 0));
    Command(kCommandDeleteSelected);  // a market table
    EXPECT_TRUE(platform::null::TakeShownMessageBoxes().empty());
}

TEST_F(CommandsTest, ALossNoticeReconnectsOnlyALiveSessionThatIsNotLeaving) {
    struct Case {
        bool connected;
        bool leaving;
        bool reconnects;
    };
    // One login is served; a reconnection in a case that must not have one would take it.
    ServeOneLogin();
    int logins = 0;
    for (const Case c :
         {Case{true, true, false}, Case{false, false, false}, Case{true, false, true}}) {
        std::strcpy(ConnectionInfoText, "Server A");
        IsConnected = c.connected;
        IsLeaving = c.leaving;
        platform::SendMessage(MainWindow, WM_FEED_DATA, kFeedLossNotice, 0);
        platform::null::RunUntilIdle();
        logins += c.reconnects ? 1 : 0;
        EXPECT_EQ(BringUps(), logins);
        // The login's first status shows "..." in the strip until the server says who it is.
        EXPECT_EQ(std::string(ConnectionInfoText), c.reconnects ? "..." : "Server A");
        EXPECT_EQ(IsConnected, c.connected);
    }
    IsLeaving = false;
    EXPECT_EQ(LoginServed(), "Bu:p\r\nBTK-9\r\n");
    EXPECT_EQ(peer_.Receive(6).rfind("INFO\r\n", 0), 0u);  // the new session's handshake

    // A reconnection that starts while one runs is ignored.
    IsConnected = true;
    std::strcpy(ConnectionInfoText, "Server A");
    SessionBusy = true;
    platform::SendMessage(MainWindow, WM_RECONNECT, 0, 0);
    EXPECT_TRUE(IsConnected);
}

TEST_F(CommandsTest, AFailedReconnectionWaitsItsTurnCountedDownInTheStatusStrip) {
    // The network is there, the access server refuses every connection.
    platform::null::ScriptedConnectionManager network;
    network.active.push_back({});
    network.active.back().connection = 1;
    network.active.back().entryName = u"GPRS";
    network.active.back().state = platform::kConnectionStateConnected;
    platform::SetConnectionManagerForTesting(&network);
    std::uint16_t refusing = 0;
    {
        LoopbackPeer gone;
        refusing = gone.Port();
    }
    ServerList.Clear();
    ServerList.Append("127.0.0.1:" + std::to_string(refusing));
    platform::ShowWindow(MainWindow, true);
    SeedReconnectJitter(7);
    // The seconds left, rounded up, as the strip shows them.
    auto waitText = [](std::uint32_t ms) {
        const std::string seconds = std::to_string((ms + 999) / 1000);
        return u"Riconnessione tra " + std::u16string(seconds.begin(), seconds.end()) + u" s...";
    };
    auto stripText = [] {
        for (const auto& op : platform::null::PaintWindow(MainWindow)) {
            if (op.kind == platform::null::PaintOp::Kind::Text) {
                return op.text;
            }
        }
        return std::u16string();
    };

    // The loss: the first attempt goes at once, fails, and the next waits 1 s (+-20 %).
    platform::SendMessage(MainWindow, WM_FEED_DATA, kFeedLossNotice, 0);
    platform::null::RunUntilIdle();
    EXPECT_EQ(ReconnectFailures, 1);
    ASSERT_TRUE(ReconnectWaiting);
    std::uint32_t wait = ReconnectRemainingMs(platform::GetTickCount());
    EXPECT_GE(wait, 800u);
    EXPECT_LE(wait, 1200u);
    EXPECT_EQ(stripText(), waitText(wait));

    // Nothing goes out before the wait is over; then the next attempt, and a wait twice as long.
    platform::AdvanceTickCountForTesting(wait - 1);
    platform::null::RunUntilIdle();
    EXPECT_EQ(ReconnectFailures, 1);
    platform::AdvanceTickCountForTesting(kReconnectTickMs);
    platform::null::RunUntilIdle();
    EXPECT_EQ(ReconnectFailures, 2);
    wait = ReconnectRemainingMs(platform::GetTickCount());
    EXPECT_GE(wait, 1600u);
    EXPECT_LE(wait, 2400u);
    EXPECT_EQ(stripText(), waitText(wait));
    platform::AdvanceTickCountForTesting(1000);  // the count goes down as the wait runs
    platform::null::RunUntilIdle();
    EXPECT_EQ(stripText(), waitText(wait - 1000));

    // "Login..." tries at once: the waiting attempt is called off.
    platform::SendMessage(MainWindow, WM_DO_LOGIN, 0, 0);
    platform::null::RunUntilIdle();
    EXPECT_FALSE(ReconnectWaiting);
    EXPECT_EQ(stripText(), u"Disconnesso");
    platform::null::TakeShownMessageBoxes();  // "Login fallito"
    platform::AdvanceTickCountForTesting(3000);
    platform::null::RunUntilIdle();
    EXPECT_EQ(ReconnectFailures, 2);  // nothing more was tried

    // A session that reaches its start marker starts the schedule again.
    Dispatch("START-MARKER");
    EXPECT_EQ(ReconnectFailures, 0);
    platform::SetConnectionManagerForTesting(nullptr);
}

TEST_F(CommandsTest, StatusTextsAreShownInTheLabelUpToItsArea) {
    const std::string text = "Login in corso... " + std::string(2000, 'x');
    platform::ShowWindow(MainWindow, true);
    platform::ShowWindow(StatusLabel, false);
    platform::SendMessage(MainWindow, WM_SET_STATUS, 0,
                          reinterpret_cast<platform::LParam>(text.c_str()));
    EXPECT_TRUE(platform::IsWindowVisible(StatusLabel));
    const std::u16string shown = platform::GetWindowText(StatusLabel);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kStatusTextArea - 1));
    EXPECT_EQ(shown.substr(0, 6), u"Login ");
}

TEST_F(CommandsTest, NewsNeedsASession) {
    IsConnected = false;
    Command(kCommandNews);
    const auto boxes = platform::null::TakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, MainWindow);
    EXPECT_EQ(boxes[0].text, u"Occorre prima effettuare il login.");
    EXPECT_EQ(boxes[0].caption, u"Informazioni");
    EXPECT_EQ(boxes[0].style, platform::MB_ICONINFORMATION);
}

}  // namespace
