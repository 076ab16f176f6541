// The main window's commands and the menu they leave: the menu's state after every change of
// view, the table commands (a table that is not there changing nothing), "I Miei Titoli" shown
// already, the web pages' steps (loading text, address, flags, "YS-*", the details closed, the
// menu), the help before any login, an address too long, the commands that need a session, and
// the server's messages one box at a time.
#include <QLineEdit>
#include <QTableView>

#include "feed/Subscriptions.h"
#include "tests/qt/MainWindowFixture.h"
#include "ui/Tables.h"
#include "ui/WebPages.h"

namespace {

using windowtest::Key;
using windowtest::MainWindowFixture;
using windowtest::Pump;
using windowtest::PumpUntil;
using windowtest::Responder;
using windowtest::U8;

using Sent = std::vector<std::string>;

class MainWindowCommandsTest : public MainWindowFixture {
protected:
    // The session's addresses lead to the silent server.
    void PointPagesAtTheServer() {
        std::strcpy(ChartUrlTemplate, web.Url("/g?cod=%s&w=100%%").c_str());
        std::strcpy(NewsUrl, web.Url("/news.html").c_str());
        std::strcpy(HelpUrl, web.Url("/lrn/help/index.html").c_str());
        std::strcpy(Ticket, "TK-9");
        AlertHost.Override(web.Host());
    }

    std::string ShownPageText() const {
        return QString::fromStdU16String(Web().ShownText()).toStdString();
    }
    std::string PageAddress() const {
        return QString::fromStdU16String(Web().Address()).toStdString();
    }
};

// Every change of view leaves the menu as the view allows: "Tabelle", then "News", "Lista Alert",
// "I Miei Titoli", "Aggiungi titolo..." and the table items ("S&P/MIB", "Titoli"), 1 enabled.
TEST_F(MainWindowCommandsTest, EachChangeOfViewLeavesTheMenuAsTheViewAllows) {
    PointPagesAtTheServer();
    WriteMySecurities("11Z=ZETA\n");
    struct Step {
        const char* after;
        std::function<void()> act;
        const char* menu;
        const char* front;
    };
    const Step steps[] = {
        {"start", [] {}, "0 0000 ", "splash"},
        {"help page, before any login", [this] { Commands().help->trigger(); }, "0 0000 ",
         "webPane"},
        {"login succeeded", [this] { SessionUp(); }, "0 1101 ", "quoteList"},
        {"first start marker",
         [this] {
             Dispatch("SUBSET:S&P/MIB:11A=ALFA|11B=BETA");
             Dispatch("SUBSET:Titoli:11C=GAMMA");
             Dispatch("START-MARKER");
         },
         "1 1101 11", "quoteList"},
        {"table 1 shown", [this] { TableItem("Titoli")->trigger(); }, "1 1110 10", "quoteList"},
        {"My Securities", [this] { Commands().mySecurities->trigger(); }, "1 1101 11", "quoteList"},
        {"table 0 shown", [this] { TableItem("S&P/MIB")->trigger(); }, "1 1110 01", "quoteList"},
        {"details", [this] { OpenDetails("11B"); }, "1 1110 11", "detailsPane"},
        {"back to the table", [this] { Key(&Details(), Qt::Key_Escape); }, "1 1110 01",
         "quoteList"},
        {"news page", [this] { Commands().news->trigger(); }, "1 0110 11", "webPane"},
        {"a table again", [this] { TableItem("S&P/MIB")->trigger(); }, "1 1110 01", "quoteList"},
        {"chart page", [this] { RowMenu("11A", Responder::Choose(QStringLiteral("Grafico"))); },
         "1 1110 11", "webPane"},
        {"alert list page", [this] { Commands().alertList->trigger(); }, "1 1010 11", "webPane"},
        {"My Securities again", [this] { Commands().mySecurities->trigger(); }, "1 1101 11",
         "quoteList"},
        {"alert set page",
         [this] {
             responder->Then(Responder::Choose(QStringLiteral("Imposta Alert...")))
                 .Then([](QWidget* dialog) {
                     // OK waits for a recipient.
                     if (auto* recipient =
                             dialog->findChild<QLineEdit*>(QStringLiteral("alertRecipient"))) {
                         recipient->setText(QStringLiteral("3331234567"));
                     }
                     Responder::Press(QStringLiteral("OK"))(dialog);
                 });
             ClickRow("11Z");
         },
         "1 1010 11", "webPane"},
        {"help page, connected", [this] { Commands().help->trigger(); }, "1 1110 11", "webPane"},
    };
    for (const Step& step : steps) {
        step.act();
        Pump();
        EXPECT_EQ(MenuState(), step.menu) << step.after;
        EXPECT_EQ(InFront(), step.front) << step.after;
        // "Login...", "Guida" and "Esci" are never greyed.
        EXPECT_TRUE(Commands().login->isEnabled() && Commands().help->isEnabled() &&
                    Commands().exit->isEnabled())
            << step.after;
    }
    EXPECT_EQ(responder->Left(), 0u);
}

TEST_F(MainWindowCommandsTest, ATableCommandShowsItsTableInFullAndATableNotThereChangesNothing) {
    StartSession();
    TakeSent();
    TableItem("Titoli")->trigger();
    Pump();
    EXPECT_EQ(window->ViewMode(), kTableViewBase + 1);
    EXPECT_EQ(window->ViewSelector(), kViewList);
    EXPECT_EQ(U8(window->QuoteModel().Title()), "Titoli");
    EXPECT_EQ(ShownCodes(), "11C ");
    EXPECT_FALSE(TableItem("Titoli")->isEnabled());
    EXPECT_TRUE(HasFocusIn(List()));
    // Everything asked for afresh: "-*" and the visible rows.
    EXPECT_EQ(TakeSent(), (Sent{"AS-*,+11C?\r\n"}));
    TableItem("S&P/MIB")->trigger();
    EXPECT_EQ(TakeSent(), (Sent{"AS-*,+11A?,11B?\r\n"}));

    // A new login's feed announces one table: the second item leads nowhere now.
    ReleaseTableList();
    Dispatch("SUBSET:S&P/MIB:11A=ALFA");
    Dispatch("START-MARKER");
    Pump();
    TakeSent();
    const std::string menu = MenuState();
    TableItem("Titoli")->trigger();
    Pump();
    EXPECT_EQ(window->ViewMode(), kTableViewBase);
    EXPECT_EQ(ShownCodes(), "11A 11B ");
    EXPECT_EQ(MenuState(), menu);
    EXPECT_TRUE(TakeSent().empty());
    // The item of a table that is there shows the new feed's table.
    Commands().mySecurities->trigger();
    Pump();
    TableItem("S&P/MIB")->trigger();
    Pump();
    EXPECT_EQ(ShownCodes(), "11A ");
}

TEST_F(MainWindowCommandsTest, MySecuritiesShownAlreadyIsNotReadAgain) {
    StartSession("11Z=ZETA\n");
    const Instrument* shown = List().RowInstrument(0);
    OpenDetails("11Z");
    TakeSent();
    // From the details of My Securities: the list comes back as it was, the file not read again.
    WriteMySecurities("11Y=YPSILON\n");
    Commands().mySecurities->trigger();
    Pump();
    EXPECT_EQ(InFront(), "quoteList");
    EXPECT_EQ(Details().Shown(), nullptr);
    EXPECT_EQ(List().RowInstrument(0), shown);
    EXPECT_EQ(ShownCodes(), "11Z ");
    EXPECT_EQ(MenuState(), "1 1101 11");
    EXPECT_EQ(TakeSent(), (Sent{"AS-*,+11Z?\r\n"}));
    // From a market table it is read.
    TableItem("Titoli")->trigger();
    Commands().mySecurities->trigger();
    Pump();
    EXPECT_EQ(ShownCodes(), "11Y ");
}

// Each web page: its loading text at once, then the navigation to its address with its flags;
// the quotes stopped, the details closed, the page in front with the focus, the menu set. A table
// chosen afterwards brings the list back.
TEST_F(MainWindowCommandsTest, EachPageShowsItsLoadingTextThenNavigatesAndSetsTheMenu) {
    StartSession();
    PointPagesAtTheServer();
    struct Case {
        const char* page;
        std::function<void()> show;
        std::string text;
        std::string address;
        std::uint32_t flags;
        const char* menu;
    };
    const Case cases[] = {
        {"chart",
         [this] {
             responder->Then(Responder::Choose(QStringLiteral("Grafico")));
             windowtest::Click(DetailsValues()->viewport(), {10, 10});
         },
         "Elaborazione del Grafico di\n\"Alfa\"\nin corso ...", web.Url("/g?cod=11ENI&w=100%"),
         kWebPageFlags, "1 1110 11"},
        {"news", [this] { Commands().news->trigger(); }, "Caricamento del Notiziario in corso ...",
         web.Url("/news.html"), kWebPageFlags, "1 0110 11"},
        {"alert list", [this] { Commands().alertList->trigger(); },
         "Elaborazione della \"Lista degli Alert\" in corso ...",
         web.Url("/ListAlert_ppc.html?eu=TK-9"), kWebPageFlags, "1 1010 11"},
        {"help", [this] { Commands().help->trigger(); }, "Attendere ...",
         web.Url("/lrn/help/index.html"), kHelpPageFlags, "1 1110 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // From the details, so that the page is seen to close them.
        TableItem("Titoli")->trigger();
        TableItem("S&P/MIB")->trigger();
        Pump();
        Dispatch("a11AwNX11ENI");  // the instrument's code for its chart
        OpenDetails("11A");
        TakeSent();
        const int navigations = Web().NavigationCount();
        c.show();
        Pump();
        EXPECT_EQ(window->ViewSelector(), kViewWeb);
        EXPECT_EQ(InFront(), "webPane");
        EXPECT_EQ(Details().Shown(), nullptr);
        EXPECT_EQ(ShownPageText(), c.text);
        EXPECT_EQ(Web().NavigationCount(), navigations + 1);
        EXPECT_EQ(PageAddress(), c.address);
        EXPECT_EQ(Web().NavigationFlags(), c.flags);
        EXPECT_TRUE(HasFocusIn(Web()));
        EXPECT_EQ(MenuState(), c.menu);
        EXPECT_EQ(TakeSent(), (Sent{"YS-*\r\n"}));
    }
    // A table afterwards: the list in front with the focus, "News" enabled again.
    Commands().news->trigger();
    Pump();
    TableItem("Titoli")->trigger();
    Pump();
    EXPECT_EQ(InFront(), "quoteList");
    EXPECT_FALSE(Web().isVisible());
    EXPECT_TRUE(HasFocusIn(List()));
    EXPECT_EQ(MenuState(), "1 1110 10");
}

TEST_F(MainWindowCommandsTest, HelpBeforeAnyLoginTouchesNeitherMenuNorServer) {
    PointPagesAtTheServer();
    Key(window.get(), Qt::Key_F1);
    Pump();
    EXPECT_EQ(InFront(), "webPane");
    EXPECT_EQ(PageAddress(), web.Url("/lrn/help/index.html"));
    EXPECT_EQ(Web().NavigationFlags(), kHelpPageFlags);
    EXPECT_EQ(ShownPageText(), "Attendere ...");
    // The splash's text is not left over the page.
    EXPECT_FALSE(window->findChild<QWidget*>("progressText")->isVisible());
    EXPECT_EQ(MenuState(), "0 0000 ");
    EXPECT_TRUE(TakeSent().empty());
}

// Back from the help shown before any login: there is no list to go back to, so the window
// shows its splash again and the menu stays as it started (an empty list with "News", "Lista
// Alert" and "I Miei Titoli" enabled would let Ctrl+M show an empty My Securities as the first
// table, and later handshakes ask for no exchange list).
TEST_F(MainWindowCommandsTest, BackFromTheHelpBeforeAnyLoginLeavesTheMenuAsItStarted) {
    PointPagesAtTheServer();
    Commands().help->trigger();
    Pump();
    ASSERT_EQ(InFront(), "webPane");
    Key(Focused(), Qt::Key_Escape);
    Pump();
    EXPECT_EQ(MenuState(), "0 0000 ");
    EXPECT_EQ(InFront(), "splash");
    Key(window.get(), Qt::Key_M, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(window->ViewMode(), kNothingShown);
    EXPECT_FALSE(window->FirstTableShown());
    EXPECT_TRUE(TakeSent().empty());
}

// While "Tabelle" is greyed (a session up, its first start marker still to come) its items' keys
// do nothing either, even when the help has enabled "I Miei Titoli" and the login "Aggiungi
// titolo...": the first table is the start marker's, and it fills "Tabelle". Enabled, its keys
// work.
TEST_F(MainWindowCommandsTest, TheItemsOfAGreyedTablesMenuDoNothingFromTheKeyboard) {
    PointPagesAtTheServer();
    WriteMySecurities("11Z=ZETA\n");
    SessionUp();
    ASSERT_EQ(MenuState(), "0 1101 ");
    Key(Focused(), Qt::Key_F, Qt::ControlModifier);
    Pump(100);
    EXPECT_TRUE(responder->seen.empty());  // no search dialog
    Commands().help->trigger();
    Pump();
    ASSERT_EQ(MenuState(), "0 1110 ");
    Key(Focused(), Qt::Key_M, Qt::ControlModifier);
    Pump(100);
    EXPECT_EQ(window->ViewMode(), kNothingShown);
    EXPECT_EQ(InFront(), "webPane");

    Dispatch("SUBSET:S&P/MIB:11A=ALFA|11B=BETA");
    Dispatch("START-MARKER");
    Pump();
    EXPECT_EQ(Commands().TableCount(), 1);
    EXPECT_EQ(window->ViewMode(), kMySecuritiesView);
    EXPECT_EQ(ShownCodes(), "11Z ");
    // "Tabelle" enabled, the same keys work with the menus closed.
    ASSERT_EQ(MenuState(), "1 1110 1");
    Key(Focused(), Qt::Key_M, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(MenuState(), "1 1101 1");
    Key(Focused(), Qt::Key_F, Qt::ControlModifier);
    Pump(100);
    ASSERT_EQ(responder->seen.size(), 1u);
    EXPECT_EQ(responder->seen[0].kind, "dialog:searchDialog");
}

// "Login..." while a page is shown closes the page first: the dialog opens over the splash, and
// cancelled it leaves the window without a view until one is chosen.
TEST_F(MainWindowCommandsTest, LoginFromAPageClosesThePage) {
    StartSession();
    PointPagesAtTheServer();
    Commands().news->trigger();
    Pump();
    ASSERT_EQ(InFront(), "webPane");
    std::string frontWhileAsked;
    responder->Then([&](QWidget* dialog) {
        frontWhileAsked = InFront();
        Responder::Press(QStringLiteral("Annulla"))(dialog);
    });
    Commands().login->trigger();
    Pump();
    ASSERT_EQ(responder->seen.size(), 1u);
    EXPECT_EQ(responder->seen[0].kind, "dialog:loginDialog");
    EXPECT_EQ(frontWhileAsked, "splash");
    EXPECT_EQ(window->ViewSelector(), kViewNone);
    EXPECT_EQ(Web().Address(), u"");
    EXPECT_EQ(InFront(), "splash");
    TableItem("Titoli")->trigger();
    Pump();
    EXPECT_EQ(InFront(), "quoteList");
}

TEST_F(MainWindowCommandsTest, AnAddressTooLongForItsAreaIsNotNavigatedTo) {
    StartSession();
    PointPagesAtTheServer();
    // A ticket whose encoded form does not fit: the pane says so instead of loading for ever.
    std::memset(Ticket, '/', kTicketSize - 1);
    Ticket[kTicketSize - 1] = '\0';
    const char* tooLong = "Pagina non disponibile\nL'indirizzo della pagina \xC3\xA8 troppo lungo.";
    int navigations = Web().NavigationCount();
    Commands().alertList->trigger();
    Pump();
    EXPECT_EQ(InFront(), "webPane");
    EXPECT_EQ(ShownPageText(), tooLong);
    EXPECT_EQ(Web().NavigationCount(), navigations);
    EXPECT_EQ(MenuState(), "1 1010 11");

    const std::string address = web.Url("/") + std::string(kWaitAddressArea, 'a');
    for (const char* wait : {address.c_str(), static_cast<const char*>(nullptr)}) {
        window->ShowWaitPage(wait);
        Pump();
        EXPECT_EQ(ShownPageText(), tooLong);
        EXPECT_EQ(Web().NavigationCount(), navigations);
    }
}

// A session that went: "News" says a login is needed first; "Aggiungi titolo..." does nothing.
TEST_F(MainWindowCommandsTest, CommandsThatNeedASessionSayItOrDoNothingWithoutOne) {
    StartSession();
    IsConnected = false;
    TakeSent();
    ASSERT_TRUE(Commands().news->isEnabled());
    responder->Then(Responder::Press(QStringLiteral("OK")));
    Commands().news->trigger();
    Pump();
    ASSERT_EQ(responder->seen.size(), 1u);
    EXPECT_EQ(responder->seen[0].kind, "box");
    EXPECT_EQ(responder->seen[0].text, "Occorre prima effettuare il login.");
    EXPECT_EQ(responder->seen[0].title, "Informazioni");
    EXPECT_EQ(responder->seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(InFront(), "quoteList");

    ASSERT_TRUE(Commands().addSecurity->isEnabled());
    Commands().addSecurity->trigger();
    Pump(100);
    EXPECT_EQ(responder->seen.size(), 1u);  // no search dialog
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(TakeSent().empty());
}

// One results dialog at a time: an answer that comes while one is open does not open another
// over it; it shows after the first closes, with the newest answer's items.
TEST_F(MainWindowCommandsTest, ASearchAnswerWhileTheResultsShowFollowsThem) {
    StartSession();
    std::vector<int> rowsShown;
    auto rows = [](QWidget* dialog) {
        return dialog->findChild<QTableView*>(QStringLiteral("searchResultsList"))
            ->model()
            ->rowCount();
    };
    responder->Then([&](QWidget* dialog) {
        rowsShown.push_back(rows(dialog));
        // Two more answers come while it is open.
        for (const char* item : {"ILIST:1:11X=UNO", "ILIST:2:11Y=DUE|11W=TRE"}) {
            Dispatch("ILIST-BEGIN");
            Dispatch(item);
            Dispatch("ILIST-END");
        }
        QTimer::singleShot(100, dialog,
                           [dialog] { Responder::Press(QStringLiteral("Annulla"))(dialog); });
    });
    responder->Then([&](QWidget* dialog) {
        rowsShown.push_back(rows(dialog));
        Responder::Press(QStringLiteral("Annulla"))(dialog);
    });
    Dispatch("ILIST-BEGIN");
    Dispatch("ILIST:1:11A=ALFA");
    Dispatch("ILIST-END");
    ASSERT_TRUE(PumpUntil([&] { return rowsShown.size() == 2; }));
    Pump(300);
    EXPECT_EQ(responder->seen.size(), 2u);
    EXPECT_EQ(rowsShown, (std::vector<int>{1, 2}));
}

// The server's messages: the feed's handling returns at once; one box "Attenzione !" at a time,
// the next after it, while the feed goes on.
TEST_F(MainWindowCommandsTest, TheServersMessagesShowOneBoxAtATimeWhileTheFeedGoesOn) {
    StartSession("11Z=ZETA\n");
    QString lastWhileUp;
    int boxesUpTogether = 0;
    auto countBoxes = [] {
        int up = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            up += qobject_cast<QMessageBox*>(top) != nullptr && top->isVisible() ? 1 : 0;
        }
        return up;
    };
    // The first box: while it is up a quote and a second message arrive through the loop, as
    // the receive thread hands them over; then it is closed.
    responder->Then([&](QWidget* box) {
        platform::PostToUiThread([] {
            Dispatch("a11Zr12C");
            Dispatch("SHOWMSG:Seconda comunicazione");
        });
        QTimer::singleShot(150, box, [&, box] {
            lastWhileUp = List().model()->index(0, QuoteTableModel::kLastColumn).data().toString();
            boxesUpTogether = countBoxes();
            Responder::Press(QStringLiteral("OK"))(box);
        });
    });
    responder->Then(Responder::Press(QStringLiteral("OK")));
    Dispatch("SHOWMSG:Borsa chiusa alle 17:30");
    // Returned at once: the box comes with the loop.
    EXPECT_TRUE(responder->seen.empty());
    ASSERT_TRUE(PumpUntil([&] { return responder->seen.size() == 2; }));
    Pump();
    EXPECT_EQ(responder->seen[0].kind, "box");
    EXPECT_EQ(responder->seen[0].title, "Attenzione !");
    EXPECT_EQ(responder->seen[0].text, "Borsa chiusa alle 17:30");
    EXPECT_EQ(responder->seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(responder->seen[1].text, "Seconda comunicazione");
    EXPECT_EQ(U8(lastWhileUp), "12,3");
    EXPECT_EQ(boxesUpTogether, 1);
    EXPECT_EQ(countBoxes(), 0);
}

// A flood of the server's messages while a box is up: the user can't read a thousand boxes, and
// the queue of those not shown yet must not grow without bound: at most a hundred wait.
TEST_F(MainWindowCommandsTest, AFloodOfTheServersMessagesQueuesABoundedNumber) {
    StartSession();
    responder->Then([](QWidget* box) {
        for (int i = 0; i < 1000; ++i) {
            Dispatch("SHOWMSG:Comunicazione " + std::to_string(i));
        }
        Responder::Press(QStringLiteral("OK"))(box);
    });
    Dispatch("SHOWMSG:Prima comunicazione");
    // The boxes that follow are dismissed one by one until none comes any more.
    std::size_t shown = 0;
    do {
        shown = responder->seen.size();
        Pump(300);
    } while (responder->seen.size() != shown || QApplication::activeModalWidget() != nullptr);
    EXPECT_LE(responder->seen.size(), 101u);
}

// A search sent shows the wait cursor until its answer; a session that goes before the answer
// takes the search with it, and the cursor does not stay busy.
TEST_F(MainWindowCommandsTest, ASearchWhoseSessionGoesTakesItsWaitCursorWithIt) {
    StartSession();
    TakeSent();
    responder->Then([](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("searchName")->setText(QStringLiteral("ENI"));
        Responder::Press(QStringLiteral("Cerca"))(dialog);
    });
    Commands().addSecurity->trigger();
    Pump();
    ASSERT_EQ(TakeSent().size(), 1u);  // the search request
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    IsConnected = false;
    window->ShowConnectionState();
    Pump(300);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
