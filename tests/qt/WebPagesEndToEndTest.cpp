// End to end: the web pages and the alert setup of the real program offscreen against the market
// simulator in-process. The program logs in with the simulator's welcome reply and profile (so
// the news, chart and help addresses are the simulator's), the built-in hosts point at the
// simulator's web server as the demo does, and the pages really load into the web pane. The
// instrument's pages are asked for as a person does: a click on its row, an item of its menu.
// The simulator's log shows what reached the data and web servers; its endless news page shows
// that the pane stops reading a page at its limit.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SettingsStore.h"
#include "sim/Simulator.h"
#include "tests/qt/ProgramTest.h"
#include "tests/qt/Screenshot.h"
#include "ui/AlertSetup.h"
#include "ui/CommandActions.h"
#include "ui/MainWindow.h"
#include "ui/WebPageText.h"
#include "ui/WebPane.h"

namespace {

using simtest::PumpUntil;
using simtest::RowInstrument;
using simtest::Window;

std::string ViewText() {
    return QString::fromStdU16String(Window()->Web().ShownText()).toStdString();
}

bool Shows(const std::string& text) {
    return ViewText().find(text) != std::string::npos;
}

// Replaces an edit's text as typing does.
void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->insert(text);
}

// "News", "Lista Alert", "I Miei Titoli", "Aggiungi titolo...": 1 enabled, 0 greyed.
std::string MenuState() {
    const CommandActions& c = Window()->Commands();
    std::string state;
    for (const QAction* action : {c.news, c.alertList, c.mySecurities, c.addSecurity}) {
        state += action->isEnabled() ? '1' : '0';
    }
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
            return simtest::MySecuritiesShown(1) && RowInstrument(0)->lastPrice != 0 &&
                   RowInstrument(0)->WebCode()[0] != '\0';
        }));
    }

    int Unsubscriptions() const {
        int count = 0;
        for (const std::string& text : Received("data")) {
            count += text == "YS-*" ? 1 : 0;
        }
        return count;
    }

    // In-process: the alert test asks it for what it recorded. The base class's lirnato-sim
    // process stays unstarted.
    std::optional<sim::Simulator> market_;
};

TEST_F(WebPagesEndToEndTest, TheHelpChartNewsAndAlertListPagesLoadIntoTheViewer) {
    // Help before any login: the wait page at once, then the simulator's help; links lead on.
    const std::string menuAtStart = MenuState();
    Window()->Commands().help->trigger();
    EXPECT_TRUE(Shows("Attendere")) << ViewText();
    ASSERT_TRUE(PumpUntil([] { return Shows("Guida di Lirnato"); })) << ViewText();
    EXPECT_TRUE(Window()->Web().isVisible());
    EXPECT_EQ(MenuState(), menuAtStart);
    auto* browser = Window()->Web().findChild<QTextBrowser*>(QStringLiteral("webBrowser"));
    ASSERT_NE(browser, nullptr);
    emit browser->anchorClicked(QUrl(QStringLiteral("menu.html")));
    ASSERT_TRUE(PumpUntil([] { return Shows("Il menu Strumenti"); })) << ViewText();
    EXPECT_TRUE(Received("data").empty());  // nothing reached the data server

    StartSession();
    Instrument* instrument = RowInstrument(0);
    const std::string name = instrument->Name();
    const std::string webCode = instrument->WebCode();

    // The chart of the first row, from the menu a click on the row opens.
    int unsubscribed = Unsubscriptions();
    simtest::ChooseFromNextMenu(QStringLiteral("Grafico"));
    simtest::ClickRow(0);
    EXPECT_TRUE(Shows("Elaborazione del Grafico di")) << ViewText();
    ASSERT_TRUE(PumpUntil([] { return Shows("Ultimo"); })) << ViewText();
    EXPECT_TRUE(Shows(name)) << ViewText();
    EXPECT_EQ(Window()->ViewSelector(), kViewWeb);
    EXPECT_FALSE(simtest::ListShown());
    EXPECT_EQ(MenuState(), "1110");
    EXPECT_EQ(QString::fromStdU16String(Window()->Web().Address()).toStdString(),
              "http://127.0.0.1:" + std::to_string(market_->Ports().web) +
                  "/grafico.html?cod=" + webCode.substr(1));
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
    PumpUntil([] { return !Window()->Web().Fetching(); }, 2000);
    simtest::PumpFor(300);
    EXPECT_TRUE(simtest::SaveScreenshot(Window(), "grafico.png"));

    // The news, by the menu command.
    unsubscribed = Unsubscriptions();
    Window()->Commands().news->trigger();
    ASSERT_TRUE(PumpUntil([] { return Shows("Notiziario"); })) << ViewText();
    EXPECT_EQ(MenuState(), "0110");
    ASSERT_TRUE(PumpUntil([&] { return Unsubscriptions() == unsubscribed + 1; }));

    // The alert list, with the ticket the session was given.
    unsubscribed = Unsubscriptions();
    Window()->Commands().alertList->trigger();
    EXPECT_TRUE(Shows("Elaborazione della \"Lista")) << ViewText();
    ASSERT_TRUE(PumpUntil([] { return Shows("Nessun alert impostato"); })) << ViewText();
    EXPECT_EQ(MenuState(), "1010");
    ASSERT_TRUE(PumpUntil([&] { return Unsubscriptions() == unsubscribed + 1; }));

    // A table brings the list back with its quotes subscribed again.
    Window()->Commands().mySecurities->trigger();
    ASSERT_TRUE(PumpUntil([] { return Window()->ViewSelector() == kViewList; }));
    EXPECT_FALSE(Window()->Web().isVisible());
    EXPECT_TRUE(simtest::ListShown());
    EXPECT_EQ(MenuState(), "1101");
    EXPECT_TRUE(PumpUntil([&] { return SubscribedAsShown(); }));
}

TEST_F(WebPagesEndToEndTest, AnEndlessNewsPageIsReadOnlyToItsLimit) {
    StartSession();
    market_->SetEndlessNews(true);
    Window()->Commands().news->trigger();
    ASSERT_TRUE(PumpUntil([] { return Shows("La pagina \u00E8 troppo grande."); }, 30'000))
        << ViewText();
    // The pane hung up at its limit: the simulator wrote no more than that and what Qt's reply
    // buffer (256 KiB) and the two loopback sockets took in meanwhile (a few hundred KiB).
    ASSERT_TRUE(PumpUntil([&] { return !market_->EndlessNews().running; }));
    const sim::EndlessPageCount page = market_->EndlessNews();
    EXPECT_EQ(page.pages, 1u);
    EXPECT_TRUE(page.clientLeft);
    EXPECT_GT(page.bytes, static_cast<std::uint64_t>(kMaxPageBytes));
    EXPECT_LT(page.bytes, static_cast<std::uint64_t>(kMaxPageBytes) + 4 * 1024 * 1024);
    EXPECT_FALSE(Window()->Web().Fetching());
    EXPECT_EQ(MenuState(), "0110");  // the news page is the one shown, as with its own page
}

TEST_F(WebPagesEndToEndTest, AnAlertSetInTheDialogReachesTheSimulator) {
    StartSession();
    // A still market, so that the proposals can be known; the user's locale writes ",".
    market_->SetSilent(true);
    simtest::PumpFor(300);
    const bool italian = std::setlocale(LC_ALL, "it_IT.UTF-8") != nullptr;
    Instrument* instrument = RowInstrument(0);
    const double last = instrument->lastPrice;
    const std::string displayName = instrument->DisplayName();
    const std::string name = instrument->Name();
    const std::string webCode = instrument->WebCode();

    struct Seen {
        bool shown = false;
        QString name, prices, upper, lower;
        QStringList conditions;
        bool sms = false;
    } seen;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || seen.shown ||
            dialog->objectName() != QStringLiteral("alertDialog")) {
            return;
        }
        seen.shown = true;
        auto* nameLabel = dialog->findChild<QLabel*>(QStringLiteral("alertName"));
        auto* pricesLabel = dialog->findChild<QLabel*>(QStringLiteral("alertPrices"));
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("alertCondition"));
        auto* upper = dialog->findChild<QLineEdit*>(QStringLiteral("alertUpper"));
        auto* lower = dialog->findChild<QLineEdit*>(QStringLiteral("alertLower"));
        auto* recipient = dialog->findChild<QLineEdit*>(QStringLiteral("alertRecipient"));
        auto* sms = dialog->findChild<QRadioButton*>(QStringLiteral("alertSms"));
        auto* email = dialog->findChild<QRadioButton*>(QStringLiteral("alertEmail"));
        if (nameLabel == nullptr || pricesLabel == nullptr || combo == nullptr ||
            upper == nullptr || lower == nullptr || recipient == nullptr || sms == nullptr ||
            email == nullptr) {
            dialog->reject();
            return;
        }
        seen.name = nameLabel->text();
        seen.prices = pricesLabel->text();
        seen.upper = upper->text();
        seen.lower = lower->text();
        for (int i = 0; i < combo->count(); ++i) {
            seen.conditions << combo->itemText(i);
        }
        seen.sms = sms->isChecked();
        EXPECT_TRUE(simtest::SaveScreenshot(dialog, "alert.png"));
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        Type(upper, QStringLiteral("123.45"));
        Type(lower, QStringLiteral("1,5"));  // read up to the comma
        email->click();
        Type(recipient, QStringLiteral("mario.rossi@posta.it"));
        simtest::Button(dialog, QStringLiteral("OK"))->click();
    });
    driver.start(20);
    const int unsubscribed = Unsubscriptions();
    // "Imposta Alert..." from the menu of the row's instrument.
    simtest::ChooseFromNextMenu(QStringLiteral("Imposta Alert..."));
    simtest::ClickRow(0);
    driver.stop();

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.name.toStdString(), displayName);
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
    EXPECT_TRUE(Shows("Avviso via E-mail a mario.rossi@posta.it")) << ViewText();
    EXPECT_TRUE(Shows(name)) << ViewText();
    // The name as a query value: "+" for its spaces, %XX for what is not a letter or a digit.
    std::string query;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._~", c) != nullptr) {
            query += c;
        } else if (c == ' ') {
            query += '+';
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            query += hex;
        }
    }
    std::string request;
    for (const std::string& text : Received("web")) {
        if (text.rfind("GET /SetAlert_ppc.html", 0) == 0) {
            request = text;
        }
    }
    EXPECT_EQ(request, "GET /SetAlert_ppc.html?cod=" + webCode.substr(1) + "&dsc=" + query +
                           "&eu=****&chk=Bid&mn=1.000000&mx=123.450000&n=0"
                           "&d=mario.rossi%40posta.it");
    EXPECT_EQ(Unsubscriptions(), unsubscribed + 1);
    EXPECT_EQ(Window()->ViewSelector(), kViewList);  // the alert page leaves it as it was
    EXPECT_EQ(MenuState(), "1010");

    // The alert list now shows it: back to the list (the item is greyed on the alert's own page),
    // then "Lista Alert".
    Window()->Commands().back->trigger();
    ASSERT_TRUE(PumpUntil([] { return Window()->Commands().alertList->isEnabled(); }));
    Window()->Commands().alertList->trigger();
    ASSERT_TRUE(PumpUntil([] { return Shows("Lista degli Alert") && Shows("E-mail"); }))
        << ViewText();
    EXPECT_TRUE(Shows("mario.rossi@posta.it")) << ViewText();
}

}  // namespace
