// Commands and views on the null window system: the table commands, My Securities, the details
// view, the menu patterns, the feed's notices, status texts and the commands that need a
// session.
#include <string>

#include "platform/null/NullReportList.h"
#include "session/DataSession.h"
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
