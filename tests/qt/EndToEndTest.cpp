// End to end: the program's window on the Qt back-end (offscreen) against lirnato-sim as a
// separate process. The ticket comes from the simulator's access server through its wire exchange;
// the program's data-server session is then made directly, as the login's success makes it. The
// simulator's command log shows what the program sent, in order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "feed/Subscriptions.h"
#include "net/TcpConnection.h"
#include "platform/Documents.h"
#include "platform/Menu.h"
#include "platform/ReportList.h"
#include "platform/TickCount.h"
#include "platform/Window.h"
#include "platform/qt/QtWindowBackend.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/NetworkBringUp.h"
#include "session/SettingsStore.h"
#include "tests/qt/ProgramTest.h"
#include "tests/qt/Screenshot.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

namespace {

using simtest::LoggedCommand;
using simtest::PumpUntil;

class EndToEndTest : public simtest::ProgramTest {
protected:
    EndToEndTest() : ProgramTest("lirnato-e2e") {}

    void SetUp() override {
        ProgramTest::SetUp();
        // The simulator runs as its own process, as a server would: no spontaneous probes or
        // echoes in the log, a moderate quote rate.
        StartSimulator(200);
        if (HasFatalFailure()) {
            return;
        }
        // A reconnection logs in at the simulator's access server with its demo account.
        StartProgram(simulator_.Ports().access);
        std::strcpy(UserName, "demo");
        std::strcpy(Password, "demo");
    }

    // A data-server session with a fresh ticket, as the login's success makes it.
    void StartSession() {
        std::string error;
        ASSERT_TRUE(simtest::StartSessionWithTicket(simulator_.Ports().access,
                                                    simulator_.Ports().data, &error))
            << error;
    }

    // What the data server received, connection by connection in order.
    std::vector<LoggedCommand> DataCommands() const { return Commands("data"); }

    // The commands of the connection that sent the last of them, from its greeting on.
    std::vector<std::string> LastConnectionCommands() const { return LastConnection("data"); }

    bool Logged(const std::string& text) const { return ProgramTest::Logged("data", text); }

    // The AS command the program sends for these rows of the list, with "?" or "!".
    static std::string FullSubscription(int first, int end, char suffix) {
        std::string command = "AS-*";
        for (int row = first; row < end; ++row) {
            command += (row == first ? ",+" : ",");
            command += InstrumentAtRow(row)->Code();
            command += suffix;
        }
        return command;
    }

    bool CellsFilled(int row) {
        for (int column : {kPercentColumn, kTrendColumn, kLastColumn}) {
            if (platform::SubItemText(QuoteListView, row, column).empty()) {
                return false;
            }
        }
        return true;
    }

    void WriteMySecurities(const std::string& content) {
        std::ofstream file(platform::MapDeviceFileName(MySecuritiesFile), std::ios::binary);
        file << content;
    }
};

TEST_F(EndToEndTest, AFirstSessionShowsTheFallbackTableWithLiveQuotes) {
    StartSession();
    ASSERT_TRUE(PumpUntil(simtest::FirstTableShown));

    // Handshake of a first connection, in order, then the full subscription of the visible rows.
    const RowRange visible = VisibleRowRange();
    ASSERT_GT(visible.end, visible.first);
    const std::string subscription = FullSubscription(visible.first, visible.end, '?');
    ASSERT_TRUE(PumpUntil([&] { return Logged(subscription); }));
    const std::vector<std::string> expected = {"B***",
                                               "INFO",
                                               "USERFLAGS 3 1",
                                               "LANG ITA",
                                               "EXLIST",
                                               "LATEST-VERSION  (LRN)",
                                               "ECHO START-MARKER"};
    std::vector<std::string> got = LastConnectionCommands();
    ASSERT_GE(got.size(), expected.size() + 1);
    got[0] = got[0].substr(0, 1) + "***";
    got.resize(expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + expected.size()), expected);
    // The server's INFO: line asked for its clock at once; the subscription follows.
    EXPECT_TRUE(got[expected.size()] == "TIME" || got[expected.size()] == subscription);

    // No My Securities file: the "S&P/MIB" table stands in, sorted by name.
    int index = -1;
    ASSERT_TRUE(TableList.TryFind("S&P/MIB", index));
    EXPECT_EQ(platform::RowCount(QuoteListView),
              static_cast<KeyedList*>(TableList.ObjectAt(index))->Count());
    EXPECT_TRUE(ConnectionInfoText[0] != '\0');
    EXPECT_EQ(ExchangeList.KeyAt(0), std::string(kAnyExchangeItem));

    // The tables menu: every table behind the separator, enabled.
    EXPECT_EQ(LastTableCommand, 9000 + TableList.Count() - 1);
    EXPECT_EQ(platform::GetMenuString(TablesMenu, 9000, platform::MF_BYCOMMAND), u"S&&P/MIB");
    EXPECT_EQ(platform::GetMenuState(ToolsMenu, 1, platform::MF_BYPOSITION) & platform::MF_GRAYED,
              0u);

    // Quotes reach the Instruments and the cells of the visible rows.
    ASSERT_TRUE(PumpUntil([&] {
        int filled = 0;
        for (int row = visible.first; row < visible.end; ++row) {
            filled += CellsFilled(row) ? 1 : 0;
        }
        return filled >= std::min(4, visible.end - visible.first);
    }));
    for (int row = visible.first; row < visible.end; ++row) {
        if (CellsFilled(row)) {
            EXPECT_NE(InstrumentAtRow(row)->lastPrice, 0.0);
        }
    }
    // Give the picture a few price changes with their trends.
    PumpUntil(
        [&] {
            int moved = 0;
            for (int row = visible.first; row < visible.end; ++row) {
                moved += InstrumentAtRow(row)->trend != ' ' ? 1 : 0;
            }
            return moved >= 3;
        },
        5000);

    // A picture of the live table, for a person to look at (kept in the build folder).
    QWidget* window = platform::qt::WidgetOf(MainWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->grab().save(QStringLiteral("lirnato-live-table.png")));
}

TEST_F(EndToEndTest, ScrollingSubscribesTheRowsThatCameIntoView) {
    StartSession();
    ASSERT_TRUE(PumpUntil(simtest::FirstTableShown));
    const RowRange before = VisibleRowRange();
    ASSERT_TRUE(PumpUntil([&] { return Logged(FullSubscription(before.first, before.end, '?')); }));
    ASSERT_GT(platform::RowCount(QuoteListView), before.end) << "the table fits on one page";

    platform::ScrollRows(QuoteListView, 2);
    const RowRange after = VisibleRowRange();
    ASSERT_EQ(after.first, before.first + 2);
    std::string change = "AS-";
    change += InstrumentAtRow(before.first)->Code();
    change += ",";
    change += InstrumentAtRow(before.first + 1)->Code();
    for (int row = before.end; row < after.end; ++row) {
        change += (row == before.end ? ",+" : ",");
        change += InstrumentAtRow(row)->Code();
        change += "?";
    }
    WatchdogTick();
    ASSERT_TRUE(PumpUntil([&] { return Logged(change); })) << change;
    // The rows that came into view get their quotes.
    ASSERT_TRUE(PumpUntil([&] { return CellsFilled(after.end - 1); }));
}

TEST_F(EndToEndTest, MySecuritiesFromTheFileTheDetailsViewAndDeleting) {
    // The codes of a first session's table make the file of the next start.
    StartSession();
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && platform::RowCount(QuoteListView) > 2; }));
    const std::string first = InstrumentAtRow(0)->CodeNameText();
    const std::string second = InstrumentAtRow(1)->CodeNameText();
    ASSERT_TRUE(simtest::EndProgram());
    WriteMySecurities(second + "\n" + first + "\n");
    ASSERT_EQ(InitInstance(true), 1);
    StartSession();
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && platform::RowCount(QuoteListView) == 2; }));
    EXPECT_EQ(std::string(InstrumentAtRow(0)->CodeNameText()), first);  // sorted by name

    // The details view subscribes its instrument alone, with "!", and gets its book.
    Instrument* shown = InstrumentAtRow(1);
    const std::string code = shown->Code();
    platform::PostMessage(MainWindow, WM_SHOW_DETAILS, 0,
                          reinterpret_cast<platform::LParam>(shown));
    ASSERT_TRUE(PumpUntil([&] { return Logged("AS-*,+" + code + "!"); }));
    EXPECT_EQ(ViewSelector, kViewDetails);
    EXPECT_TRUE(PumpUntil([] { return OrderBook[0].bidPrice != 0 || OrderBook[0].askPrice != 0; }));
    EXPECT_TRUE(simtest::SaveScreenshot(platform::qt::WidgetOf(MainWindow), "dettagli.png"));

    // Back to the list, then the second instrument is deleted (the question answered Yes).
    platform::PostMessage(MainWindow, WM_SHOW_TABLE, 0, 0);
    ASSERT_TRUE(
        PumpUntil([] { return ViewSelector == kViewList && DetailsInstrument == nullptr; }));
    QString asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = box->text();
            box->button(QMessageBox::Yes)->click();
        }
    });
    answer.start(20);
    EXPECT_TRUE(DeleteFromMySecurities(MainWindow, InstrumentAtRow(1)));
    answer.stop();
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(platform::RowCount(QuoteListView), 1);
    std::ifstream file(platform::MapDeviceFileName(MySecuritiesFile));
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), first + "\n");
    ASSERT_TRUE(
        PumpUntil([&] { return Logged("AS-*,+" + first.substr(0, first.find('=')) + "?"); }));
}

TEST_F(EndToEndTest, AReconnectionSendsNoExchangeRequestAndResubscribes) {
    StartSession();
    ASSERT_TRUE(PumpUntil(simtest::FirstTableShown));
    const RowRange visible = VisibleRowRange();
    const std::string subscription = FullSubscription(visible.first, visible.end, '?');
    ASSERT_TRUE(PumpUntil([&] { return Logged(subscription); }));
    const int firstConnection = DataCommands().back().connection;

    // A second session on the same program: the old receive loop is stopped and joined first.
    StartSession();
    ASSERT_TRUE(PumpUntil([&] {
        return DataCommands().back().connection != firstConnection &&
               LastConnectionCommands().back() == subscription;
    }));
    std::vector<std::string> got = LastConnectionCommands();
    got.erase(std::remove(got.begin(), got.end(), "TIME"), got.end());
    got[0] = "B***";
    EXPECT_EQ(got, (std::vector<std::string>{"B***", "INFO", "USERFLAGS 3 1", "LANG ITA",
                                             "LATEST-VERSION  (LRN)", "ECHO START-MARKER",
                                             subscription}));
    EXPECT_EQ(ViewMode, 0);
}

TEST_F(EndToEndTest, TheWatchdogProbesASilentFeedAndDeclaresItLost) {
    StartSession();
    ASSERT_TRUE(PumpUntil(simtest::FirstTableShown));
    ASSERT_EQ(simulator_.Control("SILENT on").rfind("OK", 0), 0U);
    QThread::msleep(100);
    QCoreApplication::processEvents();
    platform::SetTickCountForTesting(LastFeedTick + kSilenceProbeMs + 1000);
    WatchdogTick();
    ASSERT_TRUE(PumpUntil([&] { return Logged("?"); }));
    EXPECT_TRUE(IsConnected);

    // A line already on its way when the simulator fell silent may have arrived while the probe
    // was awaited and moved LastFeedTick up to the driven clock: count the silence from it.
    platform::SetTickCountForTesting(LastFeedTick + kSilenceLostMs + 1);
    WatchdogTick();
    EXPECT_FALSE(IsConnected);
    EXPECT_FALSE(platform::KillTimer(MainWindow, kWatchdogTimer));  // stopped by the watchdog
}

TEST_F(EndToEndTest, ADroppedConnectionIsFoundLostAndLoggedInAgain) {
    StartSession();
    ASSERT_TRUE(PumpUntil(simtest::FirstTableShown));
    const int firstConnection = DataCommands().back().connection;
    // A closed connection reads as one without bytes: the loop idles and the watchdog finds the
    // silence.
    ASSERT_EQ(simulator_.Control("DROP").rfind("OK", 0), 0U);
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(IsConnected);
    platform::SetTickCountForTesting(LastFeedTick + kSilenceLostMs + 1);
    WatchdogTick();
    EXPECT_FALSE(IsConnected);
    // The reconnection it asked for logs in once through the access server; the new data
    // connection greets with the ticket and sends the handshake, and its loop runs.
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<LoggedCommand> commands = DataCommands();
        return IsConnected && DataConnection->IsReceiving() &&
               commands.back().connection != firstConnection &&
               commands.back().text == "ECHO START-MARKER";
    }));
    EXPECT_EQ(network_.bringUps, 1);
    std::vector<std::string> got = LastConnectionCommands();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].rfind("B", 0), 0u);
    got[0] = "B***";
    // The profile of the login names the simulator's subscription list.
    EXPECT_EQ(got, (std::vector<std::string>{"B***", "INFO", "USERFLAGS 3 1", "LANG ITA", "ASL SIM",
                                             "LATEST-VERSION  (LRN)", "ECHO START-MARKER"}));
    // No second login follows.
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(network_.bringUps, 1);
}

}  // namespace
