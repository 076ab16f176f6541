// End to end: the web pages and the alert setup of the real program on the Qt back-end
// (offscreen) against the market simulator in-process. The program logs in with the simulator's
// welcome reply and profile (so the news, chart and help addresses are the simulator's), the
// built-in hosts point at the simulator's web server as the demo does, and the pages really load
// into the Qt viewer. The simulator's log shows what reached the data and web servers.
#include <gtest/gtest.h>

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
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "feed/FeedDispatcher.h"
#include "platform/HtmlView.h"
#include "platform/Menu.h"
#include "platform/ReportList.h"
#include "platform/Window.h"
#include "platform/qt/QtWindowBackend.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SettingsStore.h"
#include "sim/Simulator.h"
#include "tests/qt/ProgramTest.h"
#include "tests/qt/Screenshot.h"
#include "ui/AlertSetup.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"
#include "ui/WebViews.h"

namespace {

using simtest::PumpUntil;

std::string ViewText() {
    return QString::fromStdU16String(platform::HtmlViewText(WebView)).toStdString();
}

bool Shows(const std::string& text) {
    return ViewText().find(text) != std::string::npos;
}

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

class WebPagesEndToEndTest : public simtest::ProgramTest {
protected:
    WebPagesEndToEndTest() : ProgramTest("lirnato-web") {}

    void SetUp() override {
        ProgramTest::SetUp();
        sim::SimOptions options;
        options.logPath = LogPath().string();
        options.extrasSeconds = 0;
        options.rate = 200;
        market_.emplace(options);
        std::string error;
        ASSERT_TRUE(market_->Start(&error)) << error;
        // The built-in addresses lead to the simulator's web server, as in the demo.
        const std::string web = "127.0.0.1:" + std::to_string(market_->Ports().web);
        ChartHost.Override(web);
        AlertHost.Override(web);
        HelpHost.Override(web);
        StartProgram();
    }

    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        // The program ends before the simulator that is its peer.
        EndRunningProgram();
        market_.reset();
        ProgramTest::TearDown();
    }

    // The login's result as the program takes it: the welcome reply's ticket and profile, then
    // the data-server session; waits for My Securities' stand-in table with quotes on row 0.
    void StartSession() {
        const std::string reply = simtest::WelcomeReply(market_->Ports().access);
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

    // In-process: the alert test asks it for what it recorded. The base class's lirnato-sim
    // process stays unstarted.
    std::optional<sim::Simulator> market_;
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
              "http://127.0.0.1:" + std::to_string(market_->Ports().web) +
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
    market_->SetSilent(true);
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
    ASSERT_TRUE(PumpUntil([&] { return market_->AlertCount() == 1; }));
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
