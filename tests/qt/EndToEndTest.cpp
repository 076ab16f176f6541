// End to end: the program's window offscreen against lirnato-sim as a separate process. The
// ticket comes from the simulator's access server through its wire exchange; the program's
// data-server session is then made directly, as the login's success makes it. The simulator's
// command log shows what the program sent, in order, and what the data server makes of its
// subscriptions; the list is read as the user sees it (the view's rows and cells).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "net/TcpConnection.h"
#include "platform/Documents.h"
#include "platform/MainLoop.h"
#include "platform/TickCount.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SettingsStore.h"
#include "tests/qt/ProgramTest.h"
#include "tests/qt/Screenshot.h"
#include "ui/CommandActions.h"
#include "ui/DetailsPane.h"
#include "ui/MainWindow.h"
#include "ui/QuoteTableModel.h"
#include "ui/QuoteTableView.h"
#include "ui/Tables.h"
#include "ui/WindowGeometry.h"

namespace {

using simtest::CellText;
using simtest::LoggedCommand;
using simtest::PumpUntil;
using simtest::RowCount;
using simtest::RowInstrument;
using simtest::Window;

constexpr int kPercent = QuoteTableModel::kPercentColumn;
constexpr int kTrend = QuoteTableModel::kTrendColumn;
constexpr int kLast = QuoteTableModel::kLastColumn;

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

    static bool CellsFilled(int row) {
        for (int column : {kPercent, kTrend, kLast}) {
            if (CellText(row, column).isEmpty()) {
                return false;
            }
        }
        return true;
    }

    void WriteMySecurities(const std::string& content) {
        std::ofstream file(platform::MapDeviceFileName(kMySecuritiesFile), std::ios::binary);
        file << content;
    }

    static std::string MySecuritiesText() {
        std::ifstream file(platform::MapDeviceFileName(kMySecuritiesFile), std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }
};

// The handshake of a first connection over TCP without an ASL value, after the ticket.
const std::vector<std::string> kFirstHandshake = {"B***",
                                                  "INFO",
                                                  "USERFLAGS 3 1",
                                                  "LANG ITA",
                                                  "EXLIST",
                                                  "LATEST-VERSION  (LRN)",
                                                  "ECHO START-MARKER"};

TEST_F(EndToEndTest, AFirstSessionShowsTheFallbackTableWithLiveQuotes) {
    StartSession();
    ASSERT_TRUE(PumpUntil(simtest::FirstTableShown));

    // Handshake of a first connection, in order; the server then holds exactly what is shown.
    const RowRange visible = simtest::VisibleRows();
    ASSERT_GT(visible.end, visible.first);
    ASSERT_TRUE(PumpUntil([&] { return SubscribedAsShown(); })) << LastConnectionCommands().size();
    std::vector<std::string> got = LastConnectionCommands();
    ASSERT_GE(got.size(), kFirstHandshake.size() + 1);
    got[0] = got[0].substr(0, 1) + "***";
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + kFirstHandshake.size()),
              kFirstHandshake);
    // The first window is wide: the details of the current row, the first, show beside the list
    // and are asked for with "!", the other visible rows with "?".
    EXPECT_TRUE(Window()->RowsShownWithDetails());
    EXPECT_EQ(Window()->Details().Shown(), RowInstrument(0));
    EXPECT_EQ(DataSubscription().at(RowInstrument(0)->Code()), '!');
    EXPECT_EQ(DataSubscription().size(), static_cast<std::size_t>(visible.end - visible.first));
    // The server's INFO: line asked for its clock at once; the first full subscription follows.
    const std::string next = got[kFirstHandshake.size()];
    EXPECT_TRUE(next == "TIME" || next.rfind("AS-*", 0) == 0) << next;

    // No My Securities file: the "S&P/MIB" table stands in.
    int index = -1;
    ASSERT_TRUE(TableList.TryFind("S&P/MIB", index));
    EXPECT_EQ(RowCount(), static_cast<KeyedList*>(TableList.ObjectAt(index))->Count());
    EXPECT_EQ(Window()->QuoteModel().headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("I Miei Titoli"));
    EXPECT_TRUE(ConnectionInfoText[0] != '\0');
    EXPECT_EQ(Window()->StatusText(),
              QStringLiteral("Connesso a ") + QString::fromLatin1(ConnectionInfoText));
    EXPECT_EQ(ExchangeList.KeyAt(0), std::string(kAnyExchangeItem));

    // The tables menu: every table behind the separator, enabled, its "&" shown as itself.
    CommandActions& commands = Window()->Commands();
    EXPECT_TRUE(commands.tablesMenu->isEnabled());
    const QList<QAction*> tables = simtest::TableItems();
    ASSERT_EQ(tables.size(), TableList.Count());
    EXPECT_EQ(tables[0]->text(), QStringLiteral("S&&P/MIB"));
    for (QAction* table : tables) {
        EXPECT_TRUE(table->isEnabled()) << table->text().toStdString();
    }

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
            EXPECT_NE(RowInstrument(row)->lastPrice, 0.0);
        }
    }
}

TEST_F(EndToEndTest, ScrollingSubscribesTheRowsThatCameIntoView) {
    StartSession();
    ASSERT_TRUE(PumpUntil(simtest::FirstTableShown));
    ASSERT_TRUE(PumpUntil([&] { return SubscribedAsShown(); }));
    const RowRange before = simtest::VisibleRows();
    ASSERT_GT(RowCount(), before.end) << "the table fits on one page";
    const std::size_t commandsBefore = LastConnectionCommands().size();

    // Two rows down, as the scroll bar takes the list.
    QScrollBar* bar = Window()->QuoteView().verticalScrollBar();
    bar->setValue(bar->value() + 2);
    ASSERT_TRUE(PumpUntil([&] { return simtest::VisibleRows().first == before.first + 2; }));
    const RowRange after = simtest::VisibleRows();

    // The change goes out at once, without waiting for the watchdog's tick, as a change (no
    // "AS-*"): the server then holds the rows that are shown.
    ASSERT_TRUE(PumpUntil([&] { return SubscribedAsShown(); }));
    const std::vector<std::string> sent = LastConnectionCommands();
    for (std::size_t i = commandsBefore; i < sent.size(); ++i) {
        EXPECT_NE(sent[i].rfind("AS-*", 0), 0u) << sent[i];
    }
    const std::map<std::string, char> held = DataSubscription();
    EXPECT_EQ(held.count(RowInstrument(before.first + 1)->Code()), 0u);
    EXPECT_EQ(held.at(RowInstrument(after.end - 1)->Code()), '?');
    // The rows that came into view get their quotes.
    ASSERT_TRUE(PumpUntil([&] { return CellsFilled(after.end - 1); }));
}

TEST_F(EndToEndTest, MySecuritiesFromTheFileTheDetailsViewAndDeleting) {
    // The codes of a first session's table make the file of the next start.
    StartSession();
    ASSERT_TRUE(PumpUntil([] { return simtest::MySecuritiesShown(3); }));
    const std::string first = RowInstrument(0)->CodeNameText();
    const std::string second = RowInstrument(1)->CodeNameText();
    ASSERT_TRUE(simtest::EndProgram());
    WriteMySecurities(second + "\n" + first + "\n");
    StartProgram(simulator_.Ports().access);
    StartSession();
    ASSERT_TRUE(PumpUntil([] { return simtest::MySecuritiesShown(2); }));
    EXPECT_EQ(RowCount(), 2);
    EXPECT_EQ(std::string(RowInstrument(0)->CodeNameText()), first);  // sorted by name

    // The details view subscribes its instrument with "!" and gets its book; the list beside it
    // (a wide window) keeps its rows with "?".
    Instrument* shown = RowInstrument(1);
    const std::string code = shown->Code();
    const std::string shownName = shown->DisplayName();
    Window()->ShowDetailsView(shown);
    ASSERT_TRUE(PumpUntil([&] { return SubscribedAsShown(); }));
    EXPECT_EQ(DataSubscription().at(code), '!');
    EXPECT_EQ(Window()->ViewSelector(), kViewDetails);
    EXPECT_EQ(Window()->Details().Shown(), shown);
    EXPECT_TRUE(Window()->Details().isVisible());
    EXPECT_TRUE(PumpUntil([] {
        const BookLevel* book = Window()->Details().DetailsBook();
        return book != nullptr && (book[0].bidPrice != 0 || book[0].askPrice != 0);
    }));
    auto* bookView =
        qobject_cast<QTableView*>(simtest::FindInWindow(QStringLiteral("detailsBook")));
    ASSERT_NE(bookView, nullptr);
    EXPECT_TRUE(PumpUntil([&] {
        const QAbstractItemModel* book = bookView->model();
        for (int column = 0; column < book->columnCount(); ++column) {
            if (!book->index(0, column).data().toString().isEmpty()) {
                return true;
            }
        }
        return false;
    }));
    EXPECT_TRUE(simtest::SaveScreenshot(Window(), "dettagli.png"));

    // Back to the list: the wide window's details follow the list's current row again.
    Window()->Commands().back->trigger();
    ASSERT_TRUE(PumpUntil([] { return Window()->ViewSelector() == kViewList; }));
    EXPECT_EQ(Window()->Details().Shown(),
              RowInstrument(Window()->QuoteView().currentIndex().row()));

    // The second instrument selected and deleted with the Delete key's command, the question
    // answered "Sì".
    Window()->QuoteView().setCurrentIndex(Window()->QuoteView().model()->index(1, 0));
    QString asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = box->text();
            box->button(QMessageBox::Yes)->click();
        }
    });
    answer.start(20);
    Window()->Commands().deleteSelected->trigger();
    answer.stop();
    EXPECT_EQ(asked.toStdString(),
              "Eliminare \"" + shownName + "\" dalla tabella \"I Miei Titoli\"?");
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(MySecuritiesText(), first + "\n");
    const std::string kept = first.substr(0, first.find('='));
    ASSERT_TRUE(PumpUntil([&] { return SubscribedAsShown() && DataSubscription().count(kept); }));
    EXPECT_EQ(DataSubscription().count(code), 0u);
}

TEST_F(EndToEndTest, ANarrowWindowsDetailsTakeTheListsPlaceAndAreSubscribedAlone) {
    StartSession();
    ASSERT_TRUE(PumpUntil(simtest::FirstTableShown));
    // Too narrow for the details beside the list: the list alone, its rows with "?".
    Window()->resize(kMinimumWindowWidth, Window()->height());
    ASSERT_TRUE(PumpUntil([] { return !Window()->Details().isVisible(); }));
    ASSERT_TRUE(PumpUntil([&] { return SubscribedAsShown(); }));
    for (const auto& [code, suffix] : DataSubscription()) {
        EXPECT_EQ(suffix, '?') << code;
    }

    // The details, chosen from the row's menu, take the list's place: their instrument alone is
    // asked for, with its book.
    const std::string code = RowInstrument(1)->Code();
    simtest::ChooseFromNextMenu(QStringLiteral("Dettagli"));
    simtest::ClickRow(1);
    ASSERT_TRUE(PumpUntil([] { return Window()->ViewSelector() == kViewDetails; }));
    EXPECT_TRUE(Window()->Details().isVisible());
    EXPECT_FALSE(Window()->QuoteView().isVisible());
    ASSERT_TRUE(PumpUntil([&] { return Logged("data", "AS-*,+" + code + "!"); }));
    EXPECT_EQ(DataSubscription(), (std::map<std::string, char>{{code, '!'}}));

    // Back to the list: its rows again, the details no more.
    Window()->Commands().back->trigger();
    ASSERT_TRUE(PumpUntil([] { return simtest::ListShown(); }));
    EXPECT_FALSE(Window()->Details().isVisible());
    ASSERT_TRUE(PumpUntil([&] { return SubscribedAsShown(); }));
    for (const auto& [held, suffix] : DataSubscription()) {
        EXPECT_EQ(suffix, '?') << held;
    }
}

TEST_F(EndToEndTest, AReconnectionSendsNoExchangeRequestAndResubscribes) {
    StartSession();
    ASSERT_TRUE(PumpUntil(simtest::FirstTableShown));
    ASSERT_TRUE(PumpUntil([&] { return SubscribedAsShown(); }));
    const int firstConnection = DataCommands().back().connection;

    // A second session on the same program: the old receive loop is stopped and joined first.
    StartSession();
    ASSERT_TRUE(PumpUntil([&] {
        return DataCommands().back().connection != firstConnection && SubscribedAsShown();
    }));
    std::vector<std::string> got = LastConnectionCommands();
    got.erase(std::remove(got.begin(), got.end(), "TIME"), got.end());
    ASSERT_GE(got.size(), 7u);
    got[0] = "B***";
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 6),
              (std::vector<std::string>{"B***", "INFO", "USERFLAGS 3 1", "LANG ITA",
                                        "LATEST-VERSION  (LRN)", "ECHO START-MARKER"}));
    // The resubscription starts over: the new connection's first subscription drops everything.
    EXPECT_EQ(got[6].rfind("AS-*", 0), 0u) << got[6];
    EXPECT_EQ(Window()->ViewMode(), 0);
}

TEST_F(EndToEndTest, TheWatchdogProbesASilentFeedAndDeclaresItLost) {
    StartSession();
    ASSERT_TRUE(PumpUntil(simtest::FirstTableShown));
    ASSERT_TRUE(Control("SILENT on"));
    QThread::msleep(100);
    QCoreApplication::processEvents();
    platform::SetTickCountForTesting(LastFeedTick + kSilenceProbeMs + 1000);
    WatchdogTick();
    ASSERT_TRUE(PumpUntil([&] { return Logged("data", "?"); }));
    EXPECT_TRUE(IsConnected);
    // The status bar says how long the feed has been silent, the prices turn stale (the clock
    // kept 16 s after the last line, should one more have come meanwhile).
    EXPECT_TRUE(PumpUntil([] {
        platform::SetTickCountForTesting(LastFeedTick + kSilenceProbeMs + 1000);
        return Window()->StatusText() == QStringLiteral("Nessun dato da 16 s") &&
               Window()->QuoteModel().IsStale();
    })) << Window()->StatusText().toStdString();

    // A line already on its way when the simulator fell silent may have arrived while the probe
    // was awaited and moved LastFeedTick up to the driven clock: count the silence from it.
    platform::SetTickCountForTesting(LastFeedTick + kSilenceLostMs + 1);
    WatchdogTick();
    EXPECT_FALSE(IsConnected);
    EXPECT_FALSE(platform::IsTimerRunning(kWatchdogTimer));  // stopped by the watchdog
}

TEST_F(EndToEndTest, ADroppedConnectionIsLostAtOnceAndLoggedInAgain) {
    StartSession();
    ASSERT_TRUE(PumpUntil(simtest::FirstTableShown));
    const int firstConnection = DataCommands().back().connection;
    // The end of the stream is the loss of the connection at once: no watchdog is needed (its
    // clock stays far from 40 s), and the reconnection logs in once through the access server;
    // the new data connection greets with the ticket, sends the handshake, and its loop runs.
    ASSERT_TRUE(Control("DROP"));
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<LoggedCommand> commands = DataCommands();
        const std::vector<std::string> last = LastConnectionCommands();
        return IsConnected && DataConnection->IsReceiving() &&
               commands.back().connection != firstConnection &&
               std::find(last.begin(), last.end(), "ECHO START-MARKER") != last.end();
    }));
    EXPECT_EQ(network_.bringUps, 1);
    std::vector<std::string> got = LastConnectionCommands();
    got.resize(std::find(got.begin(), got.end(), "ECHO START-MARKER") - got.begin() + 1);
    EXPECT_EQ(got[0].rfind("B", 0), 0u);
    got[0] = "B***";
    // The profile of the login names the simulator's subscription list.
    EXPECT_EQ(got, (std::vector<std::string>{"B***", "INFO", "USERFLAGS 3 1", "LANG ITA", "ASL SIM",
                                             "LATEST-VERSION  (LRN)", "ECHO START-MARKER"}));
    // The shown rows are asked for again, and no second login follows.
    EXPECT_TRUE(PumpUntil([&] { return SubscribedAsShown(); }));
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(network_.bringUps, 1);
}

}  // namespace
