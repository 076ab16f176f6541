// End to end: the instrument search in the real program on the Qt back-end (offscreen) against
// lirnato-sim as a separate process. The search dialog is filled as a person would, the
// simulator's command log shows the exact request, and the ticked results land in My
// Securities, its file and the subscription of the rows.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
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
#include "net/TcpConnection.h"
#include "platform/ConnectionManagerBackend.h"
#include "platform/Cursor.h"
#include "platform/DataProtection.h"
#include "platform/Documents.h"
#include "platform/Registry.h"
#include "platform/ReportList.h"
#include "platform/SingleInstance.h"
#include "platform/TickCount.h"
#include "platform/Window.h"
#include "session/LoginSequence.h"
#include "session/NetworkBringUp.h"
#include "session/SettingsStore.h"
#include "tests/qt/Screenshot.h"
#include "tests/qt/SimProcess.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"
#include "ui/InstrumentSearch.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

namespace {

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

// The ticket of a "demo" login at the simulator's access server.
std::string DemoTicket(std::uint16_t accessPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(accessPort);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string credentials = "Bdemo:demo\r\n";
        ::send(fd, credentials.data(), credentials.size(), MSG_NOSIGNAL);
        char byte = 0;
        pollfd poller{fd, POLLIN, 0};
        while (reply.size() < 2 || reply.compare(reply.size() - 2, 2, "\r\n") != 0) {
            if (::poll(&poller, 1, 5000) != 1 || ::recv(fd, &byte, 1, 0) != 1) {
                break;
            }
            reply += byte;
        }
    }
    ::close(fd);
    const std::size_t start = reply.find("] ");
    if (reply.rfind("welcome ", 0) != 0 || start == std::string::npos || reply.size() < 4) {
        return {};
    }
    return reply.substr(start + 2, reply.size() - start - 4);
}

class ConnectedNetwork final : public platform::ConnectionManagerBackend {
public:
    std::unique_ptr<platform::ConnectionManagerReadyEvent> ReadyEvent() override { return nullptr; }
    platform::HResult MapUrl(std::u16string_view, platform::NetworkId*) override {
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
};

// The "text" of every data-server record in the simulator's log, in order.
std::vector<std::string> DataTexts(const std::filesystem::path& log) {
    std::vector<std::string> texts;
    std::ifstream in(log);
    std::string record;
    while (std::getline(in, record)) {
        if (record.find("\"server\":\"data\"") == std::string::npos) {
            continue;
        }
        const std::string key = "\"text\":\"";
        const std::size_t at = record.find(key);
        if (at == std::string::npos) {
            continue;
        }
        std::string value;
        for (std::size_t i = at + key.size(); i < record.size() && record[i] != '"'; ++i) {
            if (record[i] == '\\' && i + 1 < record.size()) {
                ++i;
            }
            value += record[i];
        }
        texts.push_back(value);
    }
    return texts;
}

// Runs act on the open modal dialog titled title as soon as it shows (checked every 20 ms).
void WhenDialogShows(const QString& title, std::function<void(QDialog*)> act) {
    QTimer::singleShot(20, [title, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->windowTitle() != title || !dialog->isVisible()) {
            WhenDialogShows(title, act);
            return;
        }
        act(dialog);
    });
}

QPushButton* Button(QDialog* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

class SearchEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("lirnato-search-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        platform::SetDocumentsFolder(folder_);
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime_ = runtime != nullptr ? std::optional<std::string>(runtime) : std::nullopt;
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        ResetSessionValues();
        platform::SetRegistryFile(folder_ / "lirnato.reg");
        platform::SetDataProtectionFolder(folder_ / "keys");
        platform::SetSecretServiceEnabled(false);
        platform::SetConnectionManagerForTesting(&network_);
        CmConnection = 0;
        std::string error;
        ASSERT_TRUE(simulator_.Start(
            {"--log", (folder_ / "commands.log").string(), "--extras", "0", "--rate", "100"},
            &error))
            << error;
        ASSERT_EQ(InitInstance(true), 1);
        running_ = true;
    }

    void TearDown() override {
        if (savedRuntime_) {
            ::setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        if (running_) {
            ShowDetails(nullptr);
            if (platform::IsWindow(MainWindow)) {
                platform::DestroyWindow(MainWindow);
            }
            ReleaseTableList();
            ReleaseInstrumentList(CurrentTable);
            SearchResults.Clear();
            ExchangeList.Clear();
            StopSocketLayer();
            platform::ReleaseSingleInstance();
        }
        EXPECT_TRUE(platform::ShutdownWindowSystem());
        platform::ClearWaitCursor();
        ResetSearchSettings();
        simulator_.Stop();
        platform::SetConnectionManagerForTesting(nullptr);
        CmConnection = 0;
        platform::SetRegistryFile({});
        platform::SetDataProtectionFolder({});
        platform::SetSecretServiceEnabled(true);
        platform::SetDocumentsFolder({});
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    bool Logged(const std::string& text) {
        for (const std::string& logged : DataTexts(folder_ / "commands.log")) {
            if (logged == text) {
                return true;
            }
        }
        return false;
    }

    std::string MySecuritiesText() {
        std::ifstream in(platform::MapDeviceFileName(MySecuritiesFile), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_;
    std::optional<std::string> savedRuntime_;
    simtest::SimProcess simulator_;
    ConnectedNetwork network_;
    bool running_ = false;
};

TEST_F(SearchEndToEndTest, ASearchFindsInstrumentsThatAreAddedToMySecurities) {
    const std::string ticket = DemoTicket(simulator_.Ports().access);
    ASSERT_FALSE(ticket.empty());
    const std::string address = "127.0.0.1:" + std::to_string(simulator_.Ports().data);
    ASSERT_TRUE(StartDataSession(address.c_str(), ticket.c_str()));
    ASSERT_TRUE(PumpUntil([] {
        return ViewMode == 0 && platform::RowCount(QuoteListView) > 0 && ExchangeList.Count() > 1;
    }));

    // My Securities with one instrument of the first table, as the user left it.
    const std::string keptText = InstrumentAtRow(0)->CodeNameText();
    const std::string keptCode = keptText.substr(0, keptText.find('=') + 1);
    std::ofstream(platform::MapDeviceFileName(MySecuritiesFile), std::ios::binary)
        << keptText << "\n";
    platform::SendMessage(MainWindow, platform::WM_COMMAND, 9000, 0);
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandMySecurities, 0);
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && platform::RowCount(QuoteListView) == 1; }));

    // Shares of the second exchange of the list whose name holds an "a", typed in lower case.
    const std::string exchangeId = ExchangeList.NamePartAt(1);
    const QString exchangeName = QString::fromLatin1(ExchangeList.ValuePartAt(1));
    bool filled = false;
    WhenDialogShows(QStringLiteral("Ricerca titoli"), [&](QDialog* dialog) {
        const auto combos = dialog->findChildren<QComboBox*>();
        const auto edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(combos.size(), 2);
        ASSERT_EQ(edits.size(), 2);
        EXPECT_EQ(combos[0]->count(), kSearchCategoryCount);
        EXPECT_EQ(combos[1]->count(), ExchangeList.Count());
        const int item = combos[1]->findText(exchangeName);
        EXPECT_GE(item, 0);
        combos[1]->setCurrentIndex(item);
        emit combos[1]->activated(item);
        edits[0]->setText(QStringLiteral("a"));
        emit edits[0]->textEdited(QStringLiteral("a"));
        EXPECT_TRUE(simtest::SaveScreenshot(dialog, "ricerca.png"));
        filled = true;
        Button(dialog, QStringLiteral("Cerca"))->click();
    });
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandAddSecurity, 0);
    ASSERT_TRUE(filled);
    EXPECT_TRUE(platform::IsWaitCursorShown());

    // The results: rows of the answer, three of them ticked (among them, when the answer holds
    // it, the instrument My Securities has already).
    std::vector<std::string> ticked;
    int rows = 0;
    WhenDialogShows(QStringLiteral("Risultati ricerca"), [&](QDialog* dialog) {
        const auto lists = dialog->findChildren<QTreeWidget*>();
        ASSERT_EQ(lists.size(), 1);
        QTreeWidget* list = lists[0];
        rows = list->topLevelItemCount();
        for (int row = 0; row < rows && ticked.size() < 3; ++row) {
            const std::string item = SearchResults.KeyAt(row);
            if (item.rfind(keptCode, 0) != 0) {
                ticked.push_back(item.substr(0, item.find('{')));
            }
            list->topLevelItem(row)->setCheckState(0, Qt::Checked);
        }
        EXPECT_TRUE(simtest::SaveScreenshot(dialog, "risultati.png"));
        Button(dialog, QStringLiteral("Aggiungi"))->click();
    });
    ASSERT_TRUE(PumpUntil(
        [&] { return !ticked.empty() && ViewMode == 0 && platform::RowCount(QuoteListView) > 1; }));
    EXPECT_FALSE(platform::IsWaitCursorShown());
    EXPECT_TRUE(Logged("IFIND2 0|" + exchangeId + "|A||"));
    EXPECT_EQ(rows, SearchResults.Count());

    // The additions are in My Securities, sorted with what it held, in the file, and subscribed.
    std::vector<std::string> expected = ticked;
    expected.push_back(keptText);
    ASSERT_EQ(CurrentTable.Count(), static_cast<int>(expected.size()));
    std::string file;
    std::string subscription = "AS-*";
    std::vector<std::string> shown;
    for (int row = 0; row < platform::RowCount(QuoteListView); ++row) {
        const Instrument* instrument = InstrumentAtRow(row);
        shown.emplace_back(instrument->CodeNameText());
        file += shown.back() + "\n";
        subscription += (row == 0 ? ",+" : ",") + std::string(instrument->Code()) + "?";
    }
    std::vector<std::string> sortedShown = shown;
    std::sort(sortedShown.begin(), sortedShown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedShown, expected);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_LE(
            CompareTextNoCase(
                static_cast<Instrument*>(CurrentTable.ObjectAt(static_cast<int>(i) - 1))->Name(),
                static_cast<Instrument*>(CurrentTable.ObjectAt(static_cast<int>(i)))->Name()),
            0);
    }
    EXPECT_EQ(MySecuritiesText(), file);
    EXPECT_TRUE(PumpUntil([&] { return Logged(subscription); })) << subscription;
}

}  // namespace
