// End to end: the web pages and the alert setup of the real program on the Qt back-end
// (offscreen) against the market simulator in-process. The program logs in with the simulator's
// welcome reply and profile (so the news, chart and help addresses are the simulator's), the
// built-in hosts point at the simulator's web server as the demo does, and the pages really load
// into the Qt viewer. The simulator's log shows what reached the data and web servers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "feed/FeedDispatcher.h"
#include "net/TcpConnection.h"
#include "platform/ConnectionManagerBackend.h"
#include "platform/DataProtection.h"
#include "platform/Documents.h"
#include "platform/HtmlView.h"
#include "platform/Menu.h"
#include "platform/Registry.h"
#include "platform/ReportList.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "platform/qt/QtWindowBackend.h"
#include "session/LoginSequence.h"
#include "session/NetworkBringUp.h"
#include "session/SettingsStore.h"
#include "sim/Simulator.h"
#include "tests/qt/Screenshot.h"
#include "ui/AlertSetup.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"
#include "ui/WebViews.h"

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

// The access server's welcome reply to the demo account, without its CR LF.
std::string WelcomeFrom(std::uint16_t accessPort) {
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
        while (reply.find("\r\n") == std::string::npos && ::poll(&poller, 1, 5000) == 1 &&
               ::recv(fd, &byte, 1, 0) == 1) {
            reply += byte;
        }
    }
    ::close(fd);
    return reply.substr(0, reply.find("\r\n"));
}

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

std::string ViewText() {
    return QString::fromStdU16String(platform::HtmlViewText(WebView)).toStdString();
}

bool Shows(const std::string& text) {
    return ViewText().find(text) != std::string::npos;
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

// Replaces an edit's text as typing does.
void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->insert(text);
}

bool Enabled(platform::MenuHandle menu, std::uint32_t item) {
    const std::uint32_t state = platform::GetMenuState(menu, item, platform::MF_BYCOMMAND);
    return state != platform::kMenuError &&
           (state & (platform::MF_GRAYED | platform::MF_DISABLED)) == 0;
}

// "News", "Lista Alert", "I Miei Titoli", "Aggiungi titolo...": 1 enabled, 0 greyed.
std::string MenuState() {
    std::string state;
    state += Enabled(ToolsMenu, kCommandNews) ? '1' : '0';
    state += Enabled(ToolsMenu, kCommandAlertList) ? '1' : '0';
    state += Enabled(TablesMenu, kCommandMySecurities) ? '1' : '0';
    state += Enabled(TablesMenu, kCommandAddSecurity) ? '1' : '0';
    return state;
}

class WebPagesEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("lirnato-web-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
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

        sim::SimOptions options;
        options.logPath = (folder_ / "commands.log").string();
        options.extrasSeconds = 0;
        options.rate = 200;
        simulator_.emplace(options);
        std::string error;
        ASSERT_TRUE(simulator_->Start(&error)) << error;
        // The built-in addresses lead to the simulator's web server, as in the demo.
        const std::string web = "127.0.0.1:" + std::to_string(simulator_->Ports().web);
        ChartHost.Override(web);
        AlertHost.Override(web);
        HelpHost.Override(web);
        ASSERT_EQ(InitInstance(true), 1);
        running_ = true;
    }

    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        ChartHost.ClearOverride();
        AlertHost.ClearOverride();
        HelpHost.ClearOverride();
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
            StopSocketLayer();
            platform::ReleaseSingleInstance();
            EXPECT_TRUE(platform::ShutdownWindowSystem());
        } else {
            platform::ShutdownWindowSystem();
        }
        simulator_.reset();
        ResetSessionValues();
        platform::SetConnectionManagerForTesting(nullptr);
        CmConnection = 0;
        platform::SetRegistryFile({});
        platform::SetDataProtectionFolder({});
        platform::SetSecretServiceEnabled(true);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The login's result as the program takes it: the welcome reply's ticket and profile, then
    // the data-server session; waits for My Securities' stand-in table with quotes on row 0.
    void StartSession() {
        const std::string reply = WelcomeFrom(simulator_->Ports().access);
        ASSERT_EQ(ParseWelcomeReply(reply.c_str()), nullptr) << reply;
        ApplyUserProfile();
        // The session copies both into the globals they came from: copies are handed over.
        const std::string address = DataServerAddress;
        const std::string ticket = Ticket;
        ASSERT_TRUE(StartDataSession(address.c_str(), ticket.c_str()));
        ASSERT_TRUE(PumpUntil([] {
            return ViewMode == 0 && platform::RowCount(QuoteListView) > 0 &&
                   InstrumentAtRow(0)->lastPrice != 0 && InstrumentAtRow(0)->WebCode()[0] != '\0';
        }));
    }

    // The log's texts received by one server ("data", "web").
    std::vector<std::string> Received(const std::string& server) {
        std::vector<std::string> texts;
        std::ifstream log(folder_ / "commands.log");
        std::string record;
        while (std::getline(log, record)) {
            if (JsonField(record, "server") == server) {
                texts.push_back(JsonField(record, "text"));
            }
        }
        return texts;
    }

    int Unsubscriptions() {
        int count = 0;
        for (const std::string& text : Received("data")) {
            count += text == "YS-*" ? 1 : 0;
        }
        return count;
    }

    void Command(std::uint32_t id) {
        platform::SendMessage(MainWindow, platform::WM_COMMAND, id, 0);
    }

    std::filesystem::path folder_;
    std::optional<std::string> savedRuntime_;
    std::optional<sim::Simulator> simulator_;
    ConnectedNetwork network_;
    bool running_ = false;
};

TEST_F(WebPagesEndToEndTest, TheHelpChartNewsAndAlertListPagesLoadIntoTheViewer) {
    // Help before any login: the wait page at once, then the simulator's help; links lead on.
    const std::string menuAtStart = MenuState();
    Command(kCommandHelp);
    EXPECT_TRUE(Shows("Attendere")) << ViewText();
    ASSERT_TRUE(PumpUntil([] { return Shows("Guida di Lirnato"); })) << ViewText();
    EXPECT_TRUE(platform::IsWindowVisible(WebView));
    EXPECT_EQ(MenuState(), menuAtStart);
    QTextBrowser* browser = platform::qt::WidgetOf(WebView)->findChild<QTextBrowser*>();
    if (browser == nullptr) {
        browser = qobject_cast<QTextBrowser*>(platform::qt::WidgetOf(WebView));
    }
    ASSERT_NE(browser, nullptr);
    emit browser->anchorClicked(QUrl(QStringLiteral("menu.html")));
    ASSERT_TRUE(PumpUntil([] { return Shows("Il menu Strumenti"); })) << ViewText();
    EXPECT_TRUE(Received("data").empty());  // nothing reached the data server

    StartSession();
    Instrument* instrument = InstrumentAtRow(0);
    const std::string name = instrument->Name();

    // The chart of the first row, as its popup menu's "Grafico" asks for it.
    int unsubscribed = Unsubscriptions();
    ShowChartPage(instrument->WebCode(), instrument->DisplayName());
    EXPECT_TRUE(Shows("Elaborazione del Grafico di")) << ViewText();
    ASSERT_TRUE(PumpUntil([] { return Shows("Ultimo"); })) << ViewText();
    EXPECT_TRUE(Shows(name)) << ViewText();
    EXPECT_EQ(ViewSelector, kViewWeb);
    EXPECT_FALSE(platform::IsWindowVisible(QuoteListView));
    EXPECT_EQ(MenuState(), "1110");
    EXPECT_EQ(QString::fromStdU16String(platform::HtmlViewAddress(WebView)).toStdString(),
              "http://127.0.0.1:" + std::to_string(simulator_->Ports().web) +
                  "/grafico.html?cod=" + std::string(instrument->WebCode() + 1));
    ASSERT_TRUE(PumpUntil([&] { return Unsubscriptions() == unsubscribed + 1; }));
    // The picture's request, then a moment for it to be drawn.
    PumpUntil([&] {
        for (const std::string& text : Received("web")) {
            if (text.rfind("GET /grafico.bmp", 0) == 0) {
                return true;
            }
        }
        return false;
    });
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(simtest::SaveScreenshot(platform::qt::WidgetOf(MainWindow), "grafico.png"));

    // The news, by the menu command.
    unsubscribed = Unsubscriptions();
    Command(kCommandNews);
    ASSERT_TRUE(PumpUntil([] { return Shows("Notiziario"); })) << ViewText();
    EXPECT_EQ(MenuState(), "0110");
    ASSERT_TRUE(PumpUntil([&] { return Unsubscriptions() == unsubscribed + 1; }));

    // The alert list, with the ticket the session was given.
    unsubscribed = Unsubscriptions();
    Command(kCommandAlertList);
    EXPECT_TRUE(Shows("Elaborazione della \"Lista")) << ViewText();
    ASSERT_TRUE(PumpUntil([] { return Shows("Nessun alert impostato"); })) << ViewText();
    EXPECT_EQ(MenuState(), "1010");
    ASSERT_TRUE(PumpUntil([&] { return Unsubscriptions() == unsubscribed + 1; }));

    // A table brings the list back with its quotes subscribed again.
    Command(kCommandMySecurities);
    ASSERT_TRUE(PumpUntil([] { return ViewSelector == kViewList; }));
    EXPECT_FALSE(platform::IsWindowVisible(WebView));
    EXPECT_EQ(MenuState(), "1101");
}

TEST_F(WebPagesEndToEndTest, AnAlertSetInTheDialogReachesTheSimulator) {
    StartSession();
    // A still market, so that the proposals can be known; the user's locale writes ",".
    simulator_->SetSilent(true);
    PumpUntil([] { return false; }, 300);
    const bool italian = std::setlocale(LC_ALL, "it_IT.UTF-8") != nullptr;
    Instrument* instrument = InstrumentAtRow(0);
    const double last = instrument->lastPrice;

    struct Seen {
        bool shown = false;
        QString name, prices, upper, lower;
        QStringList conditions;
        bool sms = false;
    } seen;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || seen.shown) {
            return;
        }
        seen.shown = true;
        const auto labels = dialog->findChildren<QLabel*>();
        const auto edits = dialog->findChildren<QLineEdit*>();
        auto* combo = dialog->findChild<QComboBox*>();
        if (labels.size() < 2 || edits.size() != 3 || combo == nullptr) {
            dialog->reject();
            return;
        }
        seen.name = labels[0]->text();
        seen.prices = labels[1]->text();
        seen.upper = edits[0]->text();
        seen.lower = edits[1]->text();
        for (int i = 0; i < combo->count(); ++i) {
            seen.conditions << combo->itemText(i);
        }
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>()) {
            if (radio->text() == QStringLiteral("SMS")) {
                seen.sms = radio->isChecked();
            }
        }
        EXPECT_TRUE(simtest::SaveScreenshot(dialog, "alert.png"));
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        Type(edits[0], QStringLiteral("123.45"));
        Type(edits[1], QStringLiteral("1,5"));  // read up to the comma
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>()) {
            if (radio->text() == QStringLiteral("E-mail")) {
                radio->click();
            }
        }
        Type(edits[2], QStringLiteral("mario rossi@posta.it"));
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("OK")) {
                button->click();
                return;
            }
        }
    });
    driver.start(20);
    const int unsubscribed = Unsubscriptions();
    EXPECT_EQ(ShowAlertDialog(MainWindow, instrument), 1);
    driver.stop();

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.name.toStdString(), instrument->DisplayName());
    EXPECT_TRUE(seen.prices.startsWith(QStringLiteral("Last="))) << seen.prices.toStdString();
    EXPECT_EQ(seen.upper.toStdString(), FixedText(last * 1.1, 2));
    EXPECT_EQ(seen.lower.toStdString(), FixedText(last * 0.9, 2));
    if (italian) {
        EXPECT_FALSE(seen.upper.contains(QLatin1Char(',')));
    }
    EXPECT_EQ(seen.conditions.size(), 4);
    EXPECT_TRUE(seen.sms);

    // The SetAlert request reaches the simulator, which records the alert and confirms it.
    ASSERT_TRUE(PumpUntil([&] { return simulator_->AlertCount() == 1; }));
    ASSERT_TRUE(PumpUntil([] { return Shows("Alert impostato"); })) << ViewText();
    EXPECT_TRUE(Shows("Condizione: Bid maggiore di 123.450000 o minore di 1.000000")) << ViewText();
    EXPECT_TRUE(Shows("Avviso via E-mail a mario rossi@posta.it")) << ViewText();
    EXPECT_TRUE(Shows(instrument->Name())) << ViewText();
    // The name as a query value: "+" for its spaces, %XX for what is not a letter or a digit.
    std::string name;
    for (const char c : std::string(instrument->Name())) {
        if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._~", c) != nullptr) {
            name += c;
        } else if (c == ' ') {
            name += '+';
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            name += hex;
        }
    }
    std::string request;
    for (const std::string& text : Received("web")) {
        if (text.rfind("GET /SetAlert_ppc.html", 0) == 0) {
            request = text;
        }
    }
    EXPECT_EQ(request, "GET /SetAlert_ppc.html?cod=" + std::string(instrument->WebCode() + 1) +
                           "&dsc=" + name +
                           "&eu=****&chk=Bid&mn=1.000000&mx=123.450000&n=0"
                           "&d=mario%20rossi%40posta.it");
    EXPECT_EQ(Unsubscriptions(), unsubscribed + 1);
    EXPECT_EQ(ViewSelector, kViewList);  // the alert page leaves it as it was
    EXPECT_EQ(MenuState(), "1010");

    // The alert list now shows it.
    Command(kCommandAlertList);
    ASSERT_TRUE(PumpUntil([] { return Shows("Lista degli Alert") && Shows("E-mail"); }))
        << ViewText();
    EXPECT_TRUE(Shows("mario rossi@posta.it")) << ViewText();
}

}  // namespace
