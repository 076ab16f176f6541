// The main window's views: the details in the list's place (a narrow window) or beside it (a wide
// one, following the current row), the way back to the list from the details and the pages, the
// instrument's menu and what it offers, deleting from My Securities (its menu and Delete), stale
// prices greyed until the next quote, and the whole window under a dark palette.
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>

#include "tests/qt/Contrast.h"
#include "tests/qt/MainWindowFixture.h"
#include "ui/FadeTables.h"
#include "ui/Tables.h"

namespace {

using windowtest::Click;
using windowtest::Key;
using windowtest::kNarrowWindow;
using windowtest::kWideWindow;
using windowtest::MainWindowFixture;
using windowtest::Pump;
using windowtest::PumpUntil;
using windowtest::Responder;
using windowtest::U8;

using Sent = std::vector<std::string>;

using MainWindowViewsTest = MainWindowFixture;

// "Dettagli": in a narrow window the details take the list's place, in a wide one they sit beside
// it and its visible rows stay subscribed; either way they take the focus.
TEST_F(MainWindowViewsTest, TheDetailsTakeTheListsPlaceWhenNarrowAndSitBesideItWhenWide) {
    struct Case {
        QSize size;
        const char* front;
        bool listShown;
        Sent sent;
    };
    const Case cases[] = {
        {kNarrowWindow, "detailsPane", false, {"AS-*,+11B!\r\n"}},
        // The click on the row made it the current one, whose details come beside the list.
        {kWideWindow, "quoteList", true, {"AS+11B!,11A?\r\n", "AS-*,+11B!,11A?\r\n"}},
    };
    StartSession();
    for (const Case& c : cases) {
        for (const bool book : {false, true}) {
            SCOPED_TRACE(std::to_string(c.size.width()) + (book ? " with the book" : ""));
            ShowBook = book;
            ResizeWindow(c.size);
            TableItem("Titoli")->trigger();
            TableItem("S&P/MIB")->trigger();
            Pump();
            TakeSent();
            OpenDetails("11B");
            EXPECT_EQ(window->ViewSelector(), kViewDetails);
            EXPECT_STREQ(DetailsCode(), "11B");
            EXPECT_EQ(InFront(), c.front);
            EXPECT_TRUE(Details().isVisible());
            EXPECT_EQ(List().isVisible(), c.listShown);
            EXPECT_EQ(window->RowsShownWithDetails(), c.listShown);
            EXPECT_TRUE(HasFocusIn(Details()));
            EXPECT_EQ(TakeSent(), c.sent);
            // A resize keeps them where they are.
            ResizeWindow(c.size + QSize(20, 20));
            EXPECT_EQ(List().isVisible(), c.listShown);
            EXPECT_TRUE(Details().isVisible());
            Key(Focused(), Qt::Key_Escape);
            Pump();
        }
    }
}

// While a wide window shows the list, the details beside it show the current row's instrument and
// follow the row as the user moves; the keyboard stays in the list.
TEST_F(MainWindowViewsTest, InAWideWindowTheDetailsFollowTheListsCurrentRow) {
    StartSession();
    ResizeWindow(kWideWindow);
    TakeSent();
    TableItem("S&P/MIB")->trigger();
    Pump();
    EXPECT_EQ(window->ViewSelector(), kViewList);
    EXPECT_TRUE(List().isVisible());
    EXPECT_TRUE(Details().isVisible());
    EXPECT_STREQ(DetailsCode(), "11A");
    // Everything asked for afresh at the end: the details' instrument and the visible rows.
    const Sent shown = TakeSent();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "AS-*,+11A!,11B?\r\n");

    Key(&List(), Qt::Key_Down);
    Pump();
    EXPECT_STREQ(DetailsCode(), "11B");
    EXPECT_TRUE(HasFocusIn(List()));
    // The new row's instrument with its book, the one before as a row again.
    EXPECT_EQ(TakeSent(), (Sent{"AS+11B!,11A?\r\n"}));
    // The quotes of the instrument reach the details beside the list.
    Dispatch("a11Br12C");
    Pump();
    EXPECT_EQ(Details().Shown()->lastPrice, 12.3);

    // Narrowed, the list has the window alone: the details go and so does their subscription.
    ResizeWindow(kNarrowWindow);
    EXPECT_FALSE(Details().isVisible());
    EXPECT_EQ(Details().Shown(), nullptr);
    EXPECT_EQ(TakeSent(), (Sent{"AS+11B?\r\n"}));
    // A page hides both.
    ResizeWindow(kWideWindow);
    Commands().news->trigger();
    Pump();
    EXPECT_EQ(InFront(), "webPane");
    EXPECT_EQ(Details().Shown(), nullptr);
}

// A table command asks for its rows once, in full, also in a wide window where the details of the
// new table's first row come beside the list during the refill (their change must not go out on
// its own first).
TEST_F(MainWindowViewsTest, InAWideWindowATableCommandSendsOneFullSubscription) {
    StartSession();
    ResizeWindow(kWideWindow);
    TakeSent();
    TableItem("S&P/MIB")->trigger();
    EXPECT_EQ(TakeSent(), (Sent{"AS-*,+11A!,11B?\r\n"}));
    TableItem("Titoli")->trigger();
    EXPECT_EQ(TakeSent(), (Sent{"AS-*,+11C!\r\n"}));
}

// Esc, Alt+Left and Backspace lead back to the list, from the details and from a web page.
TEST_F(MainWindowViewsTest, EscAltLeftAndBackspaceGoBackToTheList) {
    StartSession();
    std::strcpy(NewsUrl, web.Url("/news.html").c_str());
    TableItem("S&P/MIB")->trigger();
    struct Way {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Way ways[] = {{"Esc", Qt::Key_Escape, Qt::NoModifier},
                        {"Alt+Left", Qt::Key_Left, Qt::AltModifier},
                        {"Backspace", Qt::Key_Backspace, Qt::NoModifier}};
    for (const Way& way : ways) {
        for (const bool fromPage : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (fromPage ? " from a page" : " from the details"));
            if (fromPage) {
                Commands().news->trigger();
                Pump();
                ASSERT_EQ(InFront(), "webPane");
            } else {
                OpenDetails("11B");
                ASSERT_EQ(InFront(), "detailsPane");
            }
            TakeSent();
            Key(Focused(), way.key, way.modifiers);
            Pump();
            EXPECT_EQ(InFront(), "quoteList");
            EXPECT_EQ(window->ViewSelector(), kViewList);
            EXPECT_EQ(Details().Shown(), nullptr);
            EXPECT_TRUE(HasFocusIn(List()));
            EXPECT_EQ(MenuState(), "1 1110 01");
            EXPECT_EQ(TakeSent(), (Sent{"AS-*,+11A?,11B?\r\n"}));
        }
    }
    // In the list the keys change nothing.
    Key(&List(), Qt::Key_Escape);
    Pump();
    EXPECT_EQ(InFront(), "quoteList");
    EXPECT_TRUE(TakeSent().empty());
}

// The menu of an instrument offers what the view allows: "Elimina" and "Posizione..." only in My
// Securities, "Dettagli" from the list, "Chiudi" from the details.
TEST_F(MainWindowViewsTest, TheInstrumentsMenuOffersWhatTheViewAllows) {
    StartSession("11Z=ZETA\n");
    using Items = std::vector<std::string>;
    const Items fromList{"Grafico",     "Imposta Alert...", "Imposta avviso locale...",
                         "Dettagli",    "Elimina",          "Aggiungi a",
                         "Posizione..."};
    const Items fromTable{"Grafico",       "Imposta Alert...", "Imposta avviso locale...",
                          "Dettagli",      "[Elimina]",        "Aggiungi a",
                          "[Posizione...]"};
    const Items fromDetails{"Grafico", "Imposta Alert...", "Imposta avviso locale...", "Chiudi"};

    RowMenu("11Z", Responder::Dismiss());
    TableItem("S&P/MIB")->trigger();
    Pump();
    RowMenu("11A", Responder::Dismiss());
    // Dismissed, the menus changed nothing.
    EXPECT_EQ(InFront(), "quoteList");
    EXPECT_EQ(window->ViewMode(), kTableViewBase);
    OpenDetails("11A");
    responder->Then(Responder::Choose(QStringLiteral("Chiudi")));
    Click(DetailsValues()->viewport(), {10, 10});
    Pump();
    ASSERT_EQ(responder->seen.size(), 4u);
    EXPECT_EQ(responder->seen[0].items, fromList);
    EXPECT_EQ(responder->seen[1].items, fromTable);
    EXPECT_EQ(responder->seen[2].items, fromTable);
    EXPECT_EQ(responder->seen[3].items, fromDetails);
    // "Chiudi" went back to the list.
    EXPECT_EQ(InFront(), "quoteList");
    EXPECT_EQ(window->ViewSelector(), kViewList);
    EXPECT_EQ(Details().Shown(), nullptr);
    // A click below the last row asks for no menu; Return asks for the current row's.
    Click(List().viewport(), {10, List().viewport()->height() - 3});
    Pump();
    EXPECT_EQ(responder->seen.size(), 4u);
    List().setCurrentIndex(List().model()->index(1, 0));
    responder->Then(Responder::Choose(QStringLiteral("Dettagli")));
    Key(&List(), Qt::Key_Return);
    Pump();
    ASSERT_EQ(responder->seen.size(), 5u);
    EXPECT_EQ(responder->seen[4].items, fromTable);
    EXPECT_STREQ(DetailsCode(), "11B");
}

// Beside the list (a wide window showing the list) the details only follow its current row: the
// list is the view, and the details' menu offers the list's items ("Chiudi" would close nothing).
// The instrument's menu runs a loop of its own, in which what was posted meanwhile runs: a table
// shown then releases the Instruments of the one the menu was opened on. What is chosen afterwards
// must not reach the instrument that went (a sanitizer build finds the use of freed memory).
TEST_F(MainWindowViewsTest, AMenuWhoseInstrumentWentMeanwhileDoesNothing) {
    StartSession("11Z=ZETA\n");
    responder->Then([this](QWidget* menu) {
        TableItem("S&P/MIB")->trigger();
        Responder::Choose(QStringLiteral("Grafico"))(menu);
    });
    ClickRow("11Z");
    Pump();
    ASSERT_EQ(responder->seen.size(), 1u);
    EXPECT_EQ(InFront(), "quoteList");
    EXPECT_EQ(window->ViewMode(), kTableViewBase);
}

TEST_F(MainWindowViewsTest, BesideTheListTheDetailsMenuOffersTheListsItems) {
    StartSession();
    ResizeWindow(kWideWindow);
    TableItem("S&P/MIB")->trigger();
    Pump();
    ASSERT_STREQ(DetailsCode(), "11A");
    responder->Then(Responder::Dismiss());
    Click(DetailsValues()->viewport(), {10, 10});
    Pump();
    ASSERT_EQ(responder->seen.size(), 1u);
    EXPECT_EQ(responder->seen[0].items,
              (std::vector<std::string>{"Grafico", "Imposta Alert...", "Imposta avviso locale...",
                                        "Dettagli", "[Elimina]", "Aggiungi a", "[Posizione...]"}));
}

TEST_F(MainWindowViewsTest, EliminaAsksThenRemovesSavesAndShowsMySecurities) {
    StartSession("11A=ALFA\n11B=BETA\n");
    OpenDetails("11A");
    Key(Focused(), Qt::Key_Escape);
    Pump();
    TakeSent();
    responder->Then(Responder::Choose(QStringLiteral("Elimina")))
        .Then(Responder::Press(QStringLiteral("No")));
    ClickRow("11A");
    Pump();
    ASSERT_EQ(responder->seen.size(), 3u);  // the details' menu, this one and its question
    const windowtest::Seen& question = responder->seen[2];
    EXPECT_EQ(question.kind, "box");
    EXPECT_EQ(question.text, "Eliminare \"Alfa\" dalla tabella \"I Miei Titoli\"?");
    EXPECT_EQ(question.title, "Confermare");
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(ShownCodes(), "11A 11B ");
    EXPECT_EQ(ReadMySecurities(), "11A=ALFA\n11B=BETA\n");

    responder->Then(Responder::Choose(QStringLiteral("Elimina")))
        .Then(Responder::Press(QString::fromUtf16(u"S\u00EC")));
    ClickRow("11A");
    Pump();
    EXPECT_EQ(ShownCodes(), "11B ");
    EXPECT_EQ(ReadMySecurities(), "11B=BETA\n");
    EXPECT_EQ(InFront(), "quoteList");
    EXPECT_EQ(U8(window->QuoteModel().Title()), "I Miei Titoli");
    EXPECT_EQ(MenuState(), "1 1101 11");
    EXPECT_EQ(TakeSent(), (Sent{"AS-*,+11B?\r\n"}));
    // The market table keeps its own instrument of that code.
    TableItem("S&P/MIB")->trigger();
    Pump();
    EXPECT_EQ(ShownCodes(), "11A 11B ");

    // The last one goes too: an empty file, read as an empty My Securities.
    Commands().mySecurities->trigger();
    Pump();
    responder->Then(Responder::Choose(QStringLiteral("Elimina")))
        .Then(Responder::Press(QString::fromUtf16(u"S\u00EC")));
    ClickRow("11B");
    Pump();
    EXPECT_EQ(ShownCodes(), "");
    EXPECT_EQ(ReadMySecurities(), "");
    TableItem("Titoli")->trigger();
    Commands().mySecurities->trigger();
    Pump();
    EXPECT_EQ(ShownCodes(), "");

    // An instrument that is not in My Securities is not deleted, whatever the answer.
    Instrument stranger("Q=QUI");
    responder->Then(Responder::Press(QString::fromUtf16(u"S\u00EC")));
    EXPECT_FALSE(window->DeleteFromMySecurities(&stranger));
    Pump();
    EXPECT_EQ(ReadMySecurities(), "");
}

// Delete asks "Elimina"'s question for the selected row, in My Securities' list alone.
TEST_F(MainWindowViewsTest, DeleteAsksToRemoveTheSelectedRowOfMySecuritiesOnly) {
    StartSession("11Z=ZETA\n11Y=YPSILON\n");
    List().clearSelection();
    Key(&List(), Qt::Key_Delete);  // no row selected
    Pump();
    EXPECT_TRUE(responder->seen.empty());

    List().selectRow(RowOf("11Z"));
    responder->Then(Responder::Press(QStringLiteral("No")));
    Key(&List(), Qt::Key_Delete);
    Pump();
    ASSERT_EQ(responder->seen.size(), 1u);
    EXPECT_EQ(responder->seen[0].text, "Eliminare \"Zeta\" dalla tabella \"I Miei Titoli\"?");
    EXPECT_EQ(responder->seen[0].title, "Confermare");
    EXPECT_EQ(ShownCodes(), "11Y 11Z ");

    // The details shown, a market table: nothing is asked.
    OpenDetails("11Y");
    Key(DetailsValues(), Qt::Key_Delete);
    Pump();
    TableItem("S&P/MIB")->trigger();
    Pump();
    List().selectRow(0);
    Key(&List(), Qt::Key_Delete);
    Pump();
    EXPECT_EQ(responder->seen.size(), 2u);  // the details' menu only
    EXPECT_EQ(ShownCodes(), "11A 11B ");

    Commands().mySecurities->trigger();
    Pump();
    List().selectRow(RowOf("11Z"));
    responder->Then(Responder::Press(QString::fromUtf16(u"S\u00EC")));
    Key(&List(), Qt::Key_Delete);
    Pump();
    EXPECT_EQ(ShownCodes(), "11Y ");
    EXPECT_EQ(ReadMySecurities(), "11Y=YPSILON\n");
}

// A lost session or a silent feed greys the prices of the list and the details (the details say
// when the last quote came) until the next quote; a session made again is not live until then.
TEST_F(MainWindowViewsTest, ALostOrSilentFeedGreysTheListAndTheDetailsUntilTheNextQuote) {
    StartSession("11Y=YPSILON\n11Z=ZETA\n");
    ResizeWindow(kWideWindow);
    ASSERT_STREQ(DetailsCode(), "11Y");  // the current row's, beside the list
    const QModelIndex name = List().model()->index(RowOf("11Z"), QuoteTableModel::kNameColumn);
    const QLabel* detailsStatus = Details().findChild<QLabel*>("detailsStatus");
    auto nameContrast = [&] {
        return simtest::TextContrast(simtest::OnScreen(List().viewport()), List().visualRect(name));
    };
    Dispatch("a11Zr12Ca11Yr5");
    const double live = nameContrast();
    EXPECT_FALSE(window->QuoteModel().IsStale());
    EXPECT_FALSE(detailsStatus->isVisible());

    struct Case {
        const char* what;
        std::function<void()> lose;
    };
    const Case cases[] = {
        {"lost", [] { IsConnected = false; }},
        {"silent", [] { platform::AdvanceTickCountForTesting(kSilenceProbeMs + 1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.lose();
        // Nobody asks: the window's own timer greys them.
        EXPECT_TRUE(PumpUntil([&] { return window->QuoteModel().IsStale(); }, 2000));
        EXPECT_TRUE(Details().IsStale());
        EXPECT_TRUE(detailsStatus->isVisible());
        EXPECT_TRUE(detailsStatus->text().startsWith(QStringLiteral("Aggiornato")))
            << detailsStatus->text().toStdString();
        const double stale = nameContrast();
        EXPECT_GE(stale, 4.5);
        EXPECT_LT(stale, live - 0.5);
        if (c.what == std::string("lost")) {
            // A session made again, its clock fresh, is not live data until its first quote.
            IsConnected = true;
            LastFeedTick = platform::GetTickCount();
            window->ShowConnectionState();
            Pump(300);
            EXPECT_TRUE(window->QuoteModel().IsStale());
        }
        LastFeedTick = platform::GetTickCount();
        Dispatch("a11Zr12D");
        Pump();
        EXPECT_FALSE(window->QuoteModel().IsStale());
        EXPECT_FALSE(Details().IsStale());
        EXPECT_FALSE(detailsStatus->isVisible());
        EXPECT_GT(nameContrast(), live - 0.5);
    }
}

// Under a dark desktop palette the whole window is dark: the splash, the list, the details and
// the web pane have dark backgrounds and readable texts, and a flashing price still reads.
TEST_F(MainWindowViewsTest, TheWholeWindowFollowsADarkPalette) {
    const QString style = QApplication::style()->name();
    const QPalette palette = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(simtest::DarkPalette());
    struct Restore {
        QString style;
        QPalette palette;
        ~Restore() {
            QApplication::setStyle(QStyleFactory::create(style));
            QApplication::setPalette(palette);
        }
    } restore{style, palette};
    Pump(100);

    auto expectDark = [](QWidget* widget, const QRect& area, const char* what) {
        ASSERT_NE(widget, nullptr) << what;
        const QImage shot = simtest::OnScreen(widget);
        const QRect inside = area.isNull() ? shot.rect() : area;
        // The colour most of the area shows is the background.
        std::map<QRgb, int> counts;
        for (int y = inside.top(); y <= inside.bottom(); y += 2) {
            for (int x = inside.left(); x <= inside.right(); x += 2) {
                ++counts[shot.pixel(x, y) | 0xFF000000u];
            }
        }
        ASSERT_FALSE(counts.empty()) << what;
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                return a.second < b.second;
            })->first;
        EXPECT_LT(simtest::Luminance(background), 0.1) << what;
    };
    auto expectReadable = [](QWidget* widget, const QRect& area, const char* what) {
        ASSERT_NE(widget, nullptr) << what;
        EXPECT_GE(simtest::TextContrast(simtest::OnScreen(widget), area), 4.5) << what;
    };

    auto* progress = window->findChild<QLabel*>("progressText");
    expectDark(window->findChild<QWidget*>("splash"), {}, "splash");
    expectReadable(progress, progress->rect(), "splash's text");

    StartSession("11Y=YPSILON\n11Z=ZETA\n");
    ResizeWindow(kWideWindow);
    window->QuoteModel().StopFadeTimer();  // the flash stays at its first step
    Dispatch("a11Zr12Ca11Yr5");
    QWidget* viewport = List().viewport();
    expectDark(viewport, {}, "list");
    const int row = RowOf("11Z");
    expectReadable(viewport, List().visualRect(List().model()->index(row, 0)), "list's name");
    // The flash behind a new price, the price over it.
    const QRect last = List().visualRect(List().model()->index(row, QuoteTableModel::kLastColumn));
    const QImage shot = simtest::OnScreen(viewport);
    EXPECT_EQ(shot.pixel(last.left() + 2, last.bottom() - 2) | 0xFF000000u,
              qRgb(kRiseColour.red, kRiseColour.green, kRiseColour.blue));
    expectReadable(viewport, last, "flashing price");

    expectDark(DetailsValues()->viewport(), {}, "details");
    expectReadable(DetailsValues()->viewport(),
                   DetailsValues()->visualRect(DetailsValues()->model()->index(0, 0)),
                   "details' first label");

    std::strcpy(NewsUrl, web.Url("/news.html").c_str());
    Commands().news->trigger();
    Pump();
    QWidget* page = Web().findChild<QWidget*>("webBrowser");
    expectDark(page, {}, "web pane");
    expectReadable(page, page->rect(), "loading text");
}

}  // namespace
