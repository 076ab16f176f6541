// End to end: the program's window on the Qt back-end (offscreen) against the market simulator
// in-process. The ticket comes from the simulator's access server through its wire exchange; the
// program's data-server session is then made directly, as the login's success makes it. The
// simulator's command log shows what the program sent, in order.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "feed/Subscriptions.h"
#include "net/TcpConnection.h"
#include "platform/ConnectionManagerBackend.h"
#include "platform/DataProtection.h"
#include "platform/Documents.h"
#include "platform/Menu.h"
#include "platform/Registry.h"
#include "platform/ReportList.h"
#include "platform/SingleInstance.h"
#include "platform/TickCount.h"
#include "platform/Window.h"
#include "platform/qt/QtWindowBackend.h"
#include "session/LoginSequence.h"
#include "session/NetworkBringUp.h"
#include "session/SettingsStore.h"
#include "tests/qt/Screenshot.h"
#include "tests/qt/SimProcess.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

namespace {

// Handles Qt's events (the receive thread's sends among them) until done holds or timeoutMs pass.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10'000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Reads text up to and including the first CR LF from fd, waiting at most 5 s in all.
std::string ReadLine(int fd) {
    std::string got;
    char byte = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < 2 || got.compare(got.size() - 2, 2, "\r\n") != 0) {
        pollfd poller{fd, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || ::poll(&poller, 1, 1000) != 1 ||
            ::recv(fd, &byte, 1, 0) != 1) {
            break;
        }
        got += byte;
    }
    return got;
}

// The access server's exchange, as a client speaks it: "B<user>:<password>" and the welcome
// reply, whose text after "] " is the ticket.
std::string TicketFrom(std::uint16_t accessPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(accessPort);
    std::string ticket;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string credentials = "Bdemo:demo\r\n";
        ::send(fd, credentials.data(), credentials.size(), MSG_NOSIGNAL);
        const std::string reply = ReadLine(fd);
        const std::size_t start = reply.find("] ");
        if (reply.rfind("welcome ", 0) == 0 && start != std::string::npos) {
            ticket = reply.substr(start + 2, reply.size() - start - 4);
        }
    }
    ::close(fd);
    return ticket;
}

// A Connection Manager with one network connected already: every bring-up goes on at once and
// is counted, so that a test sees how many logins ran.
class ConnectedNetwork final : public platform::ConnectionManagerBackend {
public:
    std::unique_ptr<platform::ConnectionManagerReadyEvent> ReadyEvent() override { return nullptr; }
    platform::HResult MapUrl(std::u16string_view, platform::NetworkId*) override {
        ++bringUps;
        return platform::S_OK;
    }
    platform::HResult Establish(const platform::ConnectionInfoRecord&, std::uint32_t,
                                platform::ConnectionHandle* connection,
                                std::uint32_t* status) override {
        *connection = 0x51;
        *status = platform::kConnectionStatusConnected;
        return platform::S_OK;
    }
    platform::HResult Release(platform::ConnectionHandle, std::int32_t) override {
        return platform::S_OK;
    }
    std::uint32_t ActiveConnections(std::vector<platform::ActiveConnection>* connections) override {
        connections->assign(1, platform::ActiveConnection{1, u"LAN", {}, {}, {}});
        return 0;
    }
    bool Status(std::uint32_t connection, platform::ActiveConnection* found) override {
        *found = platform::ActiveConnection{connection, u"LAN", {}, {}, {}};
        return connection == 1;
    }

    int bringUps = 0;
};

struct LoggedCommand {
    int connection = 0;
    std::string text;
};

std::string JsonField(const std::string& record, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    std::size_t at = record.find(key);
    if (at == std::string::npos) {
        return {};
    }
    at += key.size();
    if (record[at] != '"') {
        return record.substr(at, record.find_first_of(",}", at) - at);
    }
    std::string value;
    for (std::size_t i = at + 1; i < record.size() && record[i] != '"'; ++i) {
        if (record[i] == '\\' && i + 1 < record.size()) {
            ++i;
        }
        value += record[i];
    }
    return value;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("lirnato-e2e-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        platform::SetDocumentsFolder(folder_);
        // The single-instance check lives in the runtime folder: each test's program is the only
        // one there, also while ctest runs other test processes of this binary beside it.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime_ = runtime != nullptr ? std::optional<std::string>(runtime) : std::nullopt;
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        ResetSessionValues();
        // The settings and the key file stay in the test's folder; no desktop keyring is asked.
        platform::SetRegistryFile(folder_ / "lirnato.reg");
        platform::SetDataProtectionFolder(folder_ / "keys");
        platform::SetSecretServiceEnabled(false);
        platform::SetConnectionManagerForTesting(&network_);
        CmConnection = 0;

        // The simulator runs as its own process, as a server would: no spontaneous probes or
        // echoes in the log, a moderate quote rate.
        std::string error;
        ASSERT_TRUE(simulator_.Start(
            {"--log", (folder_ / "commands.log").string(), "--extras", "0", "--rate", "200"},
            &error))
            << error;
        ASSERT_EQ(InitInstance(true), 1);
        running_ = true;
        // A reconnection logs in at the simulator's access server with its demo account.
        ServerList.Clear();
        ServerList.Append("127.0.0.1:" + std::to_string(simulator_.Ports().access));
        std::strcpy(UserName, "demo");
        std::strcpy(Password, "demo");
    }

    void TearDown() override {
        if (savedRuntime_) {
            ::setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        ServerList.Clear();
        Password[0] = '\0';
        if (!running_) {
            platform::ShutdownWindowSystem();
            ResetPlatformSettings();
            return;
        }
        ShowDetails(nullptr);
        if (platform::IsWindow(MainWindow)) {
            platform::DestroyWindow(MainWindow);
        }
        ReleaseTableList();
        ReleaseInstrumentList(CurrentTable);
        StopSocketLayer();
        platform::ReleaseSingleInstance();
        EXPECT_TRUE(platform::ShutdownWindowSystem());
        platform::UseRealTickCount();
        simulator_.Stop();
        ResetPlatformSettings();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    static void ResetPlatformSettings() {
        platform::SetConnectionManagerForTesting(nullptr);
        CmConnection = 0;
        platform::SetRegistryFile({});
        platform::SetDataProtectionFolder({});
        platform::SetSecretServiceEnabled(true);
    }

    // A data-server session with a fresh ticket; then waits for the first table on screen.
    void StartSession() {
        const std::string ticket = TicketFrom(simulator_.Ports().access);
        ASSERT_FALSE(ticket.empty());
        const std::string address = "127.0.0.1:" + std::to_string(simulator_.Ports().data);
        ASSERT_TRUE(StartDataSession(address.c_str(), ticket.c_str()));
    }

    // What the data server received, connection by connection in order, without the ticket.
    std::vector<LoggedCommand> DataCommands() {
        std::vector<LoggedCommand> commands;
        std::ifstream log(folder_ / "commands.log");
        std::string record;
        while (std::getline(log, record)) {
            if (JsonField(record, "server") == "data") {
                commands.push_back(
                    {std::stoi(JsonField(record, "conn")), JsonField(record, "text")});
            }
        }
        return commands;
    }

    // The commands of the connection that sent the last of them, from its greeting on.
    std::vector<std::string> LastConnectionCommands() {
        const auto commands = DataCommands();
        std::vector<std::string> texts;
        if (commands.empty()) {
            return texts;
        }
        for (const LoggedCommand& command : commands) {
            if (command.connection == commands.back().connection) {
                texts.push_back(command.text);
            }
        }
        return texts;
    }

    bool Logged(const std::string& text) {
        for (const LoggedCommand& command : DataCommands()) {
            if (command.text == text) {
                return true;
            }
        }
        return false;
    }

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

    std::filesystem::path folder_;
    std::optional<std::string> savedRuntime_;
    simtest::SimProcess simulator_;
    ConnectedNetwork network_;
    bool running_ = false;
};

TEST_F(EndToEndTest, AFirstSessionShowsTheFallbackTableWithLiveQuotes) {
    StartSession();
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && platform::RowCount(QuoteListView) > 0; }));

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
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && platform::RowCount(QuoteListView) > 0; }));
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
    platform::DestroyWindow(MainWindow);
    ReleaseTableList();
    StopSocketLayer();
    platform::ReleaseSingleInstance();
    ASSERT_TRUE(platform::ShutdownWindowSystem());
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
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && platform::RowCount(QuoteListView) > 0; }));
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
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && platform::RowCount(QuoteListView) > 0; }));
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
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && platform::RowCount(QuoteListView) > 0; }));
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
