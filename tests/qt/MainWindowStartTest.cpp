// The main window from its start to its end: the splash with the version, the menu as it starts,
// the first start marker filling "Tabelle" and showing My Securities, the status text as the
// connection goes (cut to a narrow window), the login's progress texts on the splash, what the
// program's start says and removes (InitInstance), a settings file that can't be used or a save
// of the credentials that fails, and the three ways out (the close button, "Esci", Ctrl+Q) running
// the exit sequence.
#include <signal.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <optional>

#include "feed/FeedView.h"
#include "platform/ProgramVersion.h"
#include "session/ReconnectSchedule.h"
#include "session/SessionView.h"
#include "tests/qt/Contrast.h"
#include "tests/qt/MainWindowFixture.h"
#include "ui/ElidedLabel.h"
#include "ui/Pictures.h"
#include "ui/Program.h"
#include "ui/Tables.h"

namespace {

using windowtest::Key;
using windowtest::kWideWindow;
using windowtest::MainWindowFixture;
using windowtest::Plain;
using windowtest::Pump;
using windowtest::PumpUntil;
using windowtest::Responder;
using windowtest::U8;

using Items = std::vector<std::string>;

// The texts of a menu's items without their "&" marks, "-" for a separator.
Items ItemsOf(const QMenu* menu) {
    Items items;
    for (const QAction* action : menu->actions()) {
        items.push_back(action->isSeparator() ? "-" : U8(Plain(action->text())));
    }
    return items;
}

class MainWindowStartTest : public MainWindowFixture {
protected:
    ElidedLabel* StatusLabel() const { return window->findChild<ElidedLabel*>("statusText"); }
    QLabel* Logo() const { return window->findChild<QLabel*>("statusLogo"); }
    QLabel* Progress() const { return window->findChild<QLabel*>("progressText"); }
};

// A program file with or without a version record.
struct VersionCase {
    const char* name;
    std::optional<platform::FileVersion> record;
    const char* splashText;
};

class MainWindowVersionTest : public MainWindowStartTest,
                              public ::testing::WithParamInterface<VersionCase> {
protected:
    void BeforeWindow() override {
        if (GetParam().record) {
            platform::SetProgramVersion(*GetParam().record);
        }
        FormatVersionTexts();
    }
};

TEST_P(MainWindowVersionTest, StartsOnTheSplashWithItsVersionAndOnlyLoginHelpAndExitUsable) {
    EXPECT_EQ(U8(window->windowTitle()), "Lirnato");
    EXPECT_EQ(InFront(), "splash");
    ASSERT_NE(Progress(), nullptr);
    EXPECT_TRUE(Progress()->isVisible());
    EXPECT_EQ(U8(Progress()->text()), GetParam().splashText);
    // No status text, no logo before a session.
    EXPECT_EQ(U8(StatusLabel()->text()), "");
    EXPECT_FALSE(Logo()->isVisible());

    // One menu, "Strumenti", in the menu's order; only "Login...", "Guida" and "Esci" usable.
    const QList<QAction*> bar = window->menuBar()->actions();
    ASSERT_EQ(bar.size(), 1);
    EXPECT_EQ(U8(Plain(bar[0]->text())), "Strumenti");
    EXPECT_EQ(ItemsOf(Commands().toolsMenu),
              (Items{"Login...", "Tabelle", "News", "Lista Alert", "Avvisi locali...", "Esporta...",
                     "Importa...", "Preferenze...", "Guida", "-", "Esci"}));
    EXPECT_FALSE(Commands().exportList->isEnabled());
    EXPECT_FALSE(Commands().importList->isEnabled());
    EXPECT_EQ(ItemsOf(Commands().tablesMenu),
              (Items{"I Miei Titoli", "Nuova lista...", "Rinomina lista...", "Elimina lista...",
                     "Aggiungi titolo...", "-"}));
    EXPECT_TRUE(Commands().login->isEnabled());
    EXPECT_TRUE(Commands().help->isEnabled());
    EXPECT_TRUE(Commands().exit->isEnabled());
    EXPECT_EQ(MenuState(), "0 0000 ");
    EXPECT_TRUE(link.sent.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, MainWindowVersionTest,
    ::testing::Values(VersionCase{"none", std::nullopt, "Vers. 1.2.3 Build 44"},
                      VersionCase{"record", platform::FileVersion{2, 10, 3, 65535},
                                  "Ver. 2.10.3 Build 65535"}),
    [](const ::testing::TestParamInfo<VersionCase>& shown) { return shown.param.name; });

TEST_F(MainWindowStartTest, TheFirstStartMarkerFillsTablesAndShowsMySecurities) {
    StartSession("11Z=ZETA\n11Y=YPSILON\n");
    // Each table of the feed an item behind the separator, its "&" shown as itself.
    EXPECT_EQ(ItemsOf(Commands().tablesMenu),
              (Items{"I Miei Titoli", "Nuova lista...", "Rinomina lista...", "Elimina lista...",
                     "Aggiungi titolo...", "-", "S&P/MIB", "Titoli"}));
    EXPECT_EQ(U8(TableItem("S&P/MIB")->text()), "S&&P/MIB");
    EXPECT_EQ(MenuState(), "1 1101 11");
    EXPECT_EQ(InFront(), "quoteList");
    EXPECT_EQ(window->ViewMode(), kMySecuritiesView);
    EXPECT_EQ(U8(window->QuoteModel().Title()), "I Miei Titoli");
    EXPECT_EQ(ShownCodes(), "11Y 11Z ");
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"AS-*,+11Y?,11Z?\r\n"}));
    EXPECT_EQ(link.startMarkers, 1);

    // A later start marker (a reconnection's) changes nothing on screen: no items again, the table
    // shown stays.
    TableItem("Titoli")->trigger();
    Pump();
    TakeSent();
    Dispatch("START-MARKER");
    Pump();
    EXPECT_EQ(Commands().TableCount(), 2);
    EXPECT_EQ(window->ViewMode(), kTableViewBase + 1);
    EXPECT_EQ(ShownCodes(), "11C ");
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"AS-*,+11C?\r\n"}));
}

TEST_F(MainWindowStartTest, EachTableOfTheFirstStartMarkerIsAnItemThatShowsItsAmpersands) {
    SessionUp();
    Dispatch("SUBSET:FTSE:F1=UNO");
    Dispatch("SUBSET:A&&B:F2=DUE");
    Dispatch("START-MARKER");
    Pump();
    EXPECT_EQ(ItemsOf(Commands().tablesMenu),
              (Items{"I Miei Titoli", "Nuova lista...", "Rinomina lista...", "Elimina lista...",
                     "Aggiungi titolo...", "-", "FTSE", "A&&B"}));
    EXPECT_EQ(U8(TableItem("A&&B")->text()), "A&&&&B");
    TableItem("A&&B")->trigger();
    Pump();
    EXPECT_EQ(U8(window->QuoteModel().Title()), "A&&B");
    EXPECT_EQ(ShownCodes(), "F2 ");
}

TEST_F(MainWindowStartTest, AFirstStartMarkerWithoutTablesAddsNoItems) {
    SessionUp();
    Dispatch("START-MARKER");
    Pump();
    EXPECT_EQ(ItemsOf(Commands().tablesMenu),
              (Items{"I Miei Titoli", "Nuova lista...", "Rinomina lista...", "Elimina lista...",
                     "Aggiungi titolo...", "-"}));
    EXPECT_EQ(MenuState(), "1 1101 ");
    EXPECT_EQ(InFront(), "quoteList");
    EXPECT_EQ(window->ViewMode(), kMySecuritiesView);
}

TEST_F(MainWindowStartTest, TheStatusTextAppearsWithTheFirstSessionAndFollowsTheConnection) {
    ResizeWindow(kWideWindow);
    // Before any session the splash says what there is to say: a reconnection's wait too.
    ReconnectWaiting = true;
    ReconnectDueTick = platform::GetTickCount() + 4200;
    EXPECT_TRUE(PumpUntil(
        [&] { return Progress()->text() == QStringLiteral("Riconnessione tra 5 s..."); }));
    EXPECT_TRUE(Progress()->isVisible());
    EXPECT_EQ(U8(StatusLabel()->text()), "");
    ReconnectWaiting = false;

    SessionUp("Server A");
    EXPECT_EQ(U8(StatusLabel()->text()), "Connesso a Server A");
    EXPECT_TRUE(Logo()->isVisible());
    EXPECT_FALSE(Logo()->pixmap().isNull());
    // Lost before its first table the session leaves the splash, with no status text.
    IsConnected = false;
    window->ShowConnectionState();
    EXPECT_EQ(U8(StatusLabel()->text()), "");
    EXPECT_FALSE(Logo()->isVisible());

    // From the first table on the status text stays, connected or not.
    StartSession();
    struct Case {
        const char* what;
        std::function<void()> make;
        QString text;
    };
    const Case cases[] = {
        {"connected", [] {}, QStringLiteral("Connesso a Server A")},
        {"a new INFO", [] { Dispatch("INFO:Mercato B"); }, QStringLiteral("Connesso a Mercato B")},
        {"silent beyond the probe",
         [] { platform::AdvanceTickCountForTesting(kSilenceProbeMs + 1000); },
         QStringLiteral("Nessun dato da 16 s")},
        {"silent for minutes",
         [] {
             // The watchdog would end the session first; here only the text is looked at.
             platform::StopTimer(kWatchdogTimer);
             LastFeedTick = platform::GetTickCount() - 150'000;
         },
         QStringLiteral("Nessun dato da 2 min")},
        {"a quote again", [] { LastFeedTick = platform::GetTickCount(); },
         QStringLiteral("Connesso a Mercato B")},
        {"lost", [] { IsConnected = false; }, QStringLiteral("Disconnesso")},
        {"a reconnection waits",
         [] {
             ReconnectWaiting = true;
             ReconnectDueTick = platform::GetTickCount() + 4200;
         },
         QStringLiteral("Riconnessione tra 5 s...")},
        {"its time has come", [] { ReconnectDueTick = platform::GetTickCount(); },
         QStringLiteral("Riconnessione tra 0 s...")},
        {"given up", [] { ReconnectWaiting = false; }, QStringLiteral("Disconnesso")},
    };
    for (const Case& c : cases) {
        c.make();
        // Nobody asks: the window's own timer brings the text in step.
        EXPECT_TRUE(PumpUntil([&] { return StatusLabel()->text() == c.text; }, 2000))
            << c.what << ": " << StatusLabel()->text().toStdString();
        EXPECT_EQ(U8(StatusLabel()->toolTip()), U8(c.text)) << c.what;
    }
}

// The logo is drawn for the palette it stands on: a desktop that turns dark while the program
// runs gets it again in the dark palette's colours.
TEST_F(MainWindowStartTest, TheStatusBarsLogoFollowsAChangeOfTheDesktopsPalette) {
    SessionUp();
    auto drawnFor = [&] {
        return LogoPixmap(LogoSize(Logo()->fontMetrics().height()), Logo()->devicePixelRatioF(),
                          window->palette())
            .toImage();
    };
    ASSERT_FALSE(Logo()->pixmap().isNull());
    EXPECT_EQ(Logo()->pixmap().toImage(), drawnFor());
    const QPalette before = QApplication::palette();
    QApplication::setPalette(simtest::DarkPalette());
    Pump();
    const QImage dark = Logo()->pixmap().toImage();
    const QImage expected = drawnFor();
    QApplication::setPalette(before);
    Pump();
    EXPECT_EQ(dark, expected);
    EXPECT_EQ(Logo()->pixmap().toImage(), drawnFor());
}

TEST_F(MainWindowStartTest, ALongStatusTextIsCutWithDotsInANarrowWindowAndWholeInItsTooltip) {
    const QString whole = QStringLiteral("Connesso a Mercato simulato di una citta dal nome lungo");
    SessionUp("Mercato simulato di una citta dal nome lungo");
    for (const QSize size : {kWideWindow, QSize(240, 320)}) {
        ResizeWindow(size);
        const QString shown = StatusLabel()->text();
        EXPECT_EQ(U8(StatusLabel()->toolTip()), U8(whole));
        // The text never widens the window, and ends before the logo.
        EXPECT_EQ(window->width(), size.width());
        const QRect text = StatusLabel()->geometry();
        EXPECT_LE(text.left() + StatusLabel()->fontMetrics().horizontalAdvance(shown),
                  Logo()->geometry().left())
            << size.width();
        if (size == kWideWindow) {
            EXPECT_EQ(shown, whole);
        } else {
            ASSERT_GT(shown.size(), 1);
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
        }
    }
}

TEST_F(MainWindowStartTest, TheLoginsProgressTextsShowOnTheSplashCutAt1023Characters) {
    ShowLoginStatus("Login in corso... " + std::string(2000, 'x'));
    EXPECT_EQ(InFront(), "splash");
    EXPECT_TRUE(Progress()->isVisible());
    EXPECT_EQ(Progress()->text().size(), kStatusTextArea - 1);
    EXPECT_TRUE(Progress()->text().startsWith(QStringLiteral("Login in corso... x")));
    // A text that looks like markup is shown as it is.
    ShowLoginStatus("Connessione a <b>server</b>");
    EXPECT_EQ(U8(Progress()->text()), "Connessione a <b>server</b>");

    // Once a table has been shown, later logins say nothing on the screen.
    StartSession();
    ShowLoginStatus("Riconnessione...");
    EXPECT_EQ(InFront(), "quoteList");
    EXPECT_EQ(U8(Progress()->text()), "Connessione a <b>server</b>");
}

// The settings file the login dialog would read the remembered credentials from and keep them
// in: when it can't be used, a box says why before the dialog opens (empty: it can't remember).
TEST_F(MainWindowStartTest, ASettingsFileThatCannotBeUsedIsSaidBeforeTheLoginDialog) {
    const std::filesystem::path settings = platform::RegistryFile();
    const QString file = QString::fromStdString(settings.string());
    struct Case {
        const char* what;
        std::function<void()> make;
        QString text;  // empty: no box
    };
    const Case cases[] = {
        {"a folder", [&] { std::filesystem::create_directories(settings); },
         QStringLiteral("Il file delle impostazioni ") + file +
             QString::fromUtf16(u" non \u00E8 un file: le credenziali ricordate non possono "
                                u"essere lette n\u00E9 salvate.")},
        {"too large",
         [&] {
             std::filesystem::create_directories(settings.parent_path());
             std::ofstream(settings) << "REGEDIT4\n";
             std::filesystem::resize_file(settings, 17 * 1024 * 1024);
         },
         QStringLiteral("Il file delle impostazioni ") + file +
             QString::fromUtf16(u" \u00E8 troppo grande: le credenziali ricordate non possono "
                                u"essere lette n\u00E9 salvate.")},
        {"missing: made at the confirmation", [] {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(settings.parent_path());
        c.make();
        responder = std::make_unique<Responder>();
        if (!c.text.isEmpty()) {
            responder->Then(Responder::Press(QStringLiteral("OK")));
        }
        responder->Then(Responder::Press(QStringLiteral("Annulla")));
        Commands().login->trigger();
        Pump();
        const std::vector<windowtest::Seen>& seen = responder->seen;
        ASSERT_EQ(seen.size(), c.text.isEmpty() ? 1u : 2u);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(seen[0].kind, "box");
            EXPECT_EQ(seen[0].title, "Impostazioni");
            EXPECT_EQ(seen[0].text, U8(c.text));
        }
        // The dialog opens all the same; cancelled, no login is asked for.
        EXPECT_EQ(seen.back().kind, "dialog:loginDialog");
        EXPECT_FALSE(SessionBusy);
    }
}

// When the box before the dialog already said the settings file can't be used (here a folder in
// the file's place), the credentials' save says nothing more. (A save that fails after a login
// succeeded is said in its own box: LoginEndToEndTest.)
TEST_F(MainWindowStartTest, ACredentialsSaveOfAFileAlreadySaidUnusableSaysNothingMore) {
    const std::filesystem::path settings = platform::RegistryFile();
    auto typeAndConfirm = [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("loginUser"))
            ->setText(QStringLiteral("nuovo"));
        dialog->findChild<QLineEdit*>(QStringLiteral("loginPassword"))
            ->setText(QStringLiteral("NuovaPw2"));
        Responder::Press(QStringLiteral("OK"))(dialog);
    };
    auto settingsBoxes = [](const std::vector<windowtest::Seen>& seen) {
        std::vector<std::string> texts;
        for (const windowtest::Seen& s : seen) {
            if (s.kind == "box" && s.title == "Impostazioni") {
                texts.push_back(s.text);
            }
        }
        return texts;
    };

    // A folder in the file's place: the box before the dialog only.
    std::filesystem::remove(settings);
    std::filesystem::create_directory(settings);
    responder = std::make_unique<Responder>();
    responder->Then(Responder::Press(QStringLiteral("OK"))).Then(typeAndConfirm);
    Commands().login->trigger();
    EXPECT_TRUE(PumpUntil([] { return !SessionBusy; }));
    Pump();
    ASSERT_GE(responder->seen.size(), 2u);
    EXPECT_EQ(responder->seen[1].kind, "dialog:loginDialog");
    const std::vector<std::string> said = settingsBoxes(responder->seen);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("non \xC3\xA8 un file"), std::string::npos) << said[0];
}

// The ways out: the window manager's close button, "Esci" and its Ctrl+Q. Each runs the exit
// sequence: the quotes stopped while a session is up, the window hidden and the loop ended with
// code 0 (which the test's own run of the loop returns).
struct ExitCase {
    const char* name;
    void (*leave)(MainWindow& window);
};

class MainWindowExitTest : public MainWindowStartTest,
                           public ::testing::WithParamInterface<ExitCase> {};

TEST_P(MainWindowExitTest, RunsTheExitSequence) {
    StartSession();
    TakeSent();
    GetParam().leave(*window);
    EXPECT_TRUE(IsLeaving);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"YS-*\r\n"}));
    // The loop's end: a run of the loop now returns the exit's code at once.
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { platform::QuitMainLoop(99); });
    stuck.start(3000);
    EXPECT_EQ(platform::RunMainLoop(), 0);
    stuck.stop();
    // A second way out while leaving does nothing more.
    GetParam().leave(*window);
    EXPECT_TRUE(TakeSent().empty());
    // The window goes after the loop, and its session's connections with it.
    window.reset();
    EXPECT_EQ(DataConnection, nullptr);
    EXPECT_EQ(DataTunnel, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MainWindowExitTest,
    ::testing::Values(ExitCase{"CloseButton", [](MainWindow& w) { w.close(); }},
                      ExitCase{"Esci", [](MainWindow& w) { w.Commands().exit->trigger(); }},
                      ExitCase{"CtrlQ",
                               [](MainWindow& w) {
                                   Key(&w.QuoteView(), Qt::Key_Q, Qt::ControlModifier);
                               }}),
    [](const ::testing::TestParamInfo<ExitCase>& shown) { return shown.param.name; });

// The program's start around its window (InitInstance), with a documents folder and settings of
// its own and no window before it.
class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        platform::SetDocumentsFolder(folder.Path());
        platform::SetRegistryFile(folder.Path() / "config" / "registry.reg");
        std::filesystem::create_directories(folder.Path() / "config");
        ResetSystemState();
    }
    void TearDown() override {
        program.reset();
        platform::StopTimer(kWatchdogTimer);
        ResetSystemState();
        platform::SetDocumentsFolder({});
        platform::SetRegistryFile({});
    }

    TempFolder folder{"lirnato-start"};
    std::unique_ptr<RunningProgram> program;
};

TEST_F(ProgramStartTest, AServerFileOfTooManyLinesIsSaidOnceAtStart) {
    for (const int lines : {3, 100000}) {
        SCOPED_TRACE(lines);
        {
            std::ofstream file(folder.Path() / "LRN-Config.txt", std::ios::binary);
            for (int i = 0; i < lines; ++i) {
                file << "host" << i << ".example:9901\n";
            }
        }
        Responder responder;
        program = InitInstance(false);
        ASSERT_NE(program, nullptr);
        Pump();
        EXPECT_EQ(ServerList.Count(), std::min(lines, kMaxAccessServers));
        if (lines > kMaxAccessServers) {
            ASSERT_EQ(responder.seen.size(), 1u);
            EXPECT_EQ(responder.seen[0].kind, "box");
            EXPECT_EQ(responder.seen[0].text,
                      "Il file LRN-Config.txt elenca troppi server: sono usati solo i primi "
                      "1000.");
            EXPECT_EQ(responder.seen[0].title, "Errore di configurazione");
        } else {
            EXPECT_TRUE(responder.seen.empty());
        }
        program.reset();
    }
}

TEST_F(ProgramStartTest, AStartRemovesTheTemporaryFilesOfCrashedSavesAndNothingElse) {
    const std::filesystem::path documents = folder.Path();
    const std::filesystem::path config = folder.Path() / "config";
    const struct {
        std::filesystem::path path;
        bool removed;
    } files[] = {
        {documents / "Lirnato.tab.a1B2c3", true},     {documents / "Lirnato.tab.ZZZZZZ", true},
        {config / "registry.reg.x9Y8z7", true},       {documents / "Lirnato.tab", false},
        {documents / "Lirnato.tab.bak", false},       {documents / "Lirnato.tab.a1B2c3d", false},
        {documents / "Lirnato.tab.a1-2c3", false},    {documents / "lirnato.tab.a1B2c3", false},
        {documents / "LRN-Config.txt.a1B2c3", false}, {config / "registry.reg", false},
        {config / "protection.key.a1B2c3", false},
    };
    for (const auto& file : files) {
        std::ofstream(file.path) << "x";
    }
    // A folder or a link of such a name is not ours either.
    std::filesystem::create_directory(documents / "Lirnato.tab.dir123");
    std::filesystem::create_symlink(documents / "Lirnato.tab", documents / "Lirnato.tab.lnk123");

    program = InitInstance(false);
    ASSERT_NE(program, nullptr);
    for (const auto& file : files) {
        EXPECT_EQ(std::filesystem::exists(file.path), !file.removed) << file.path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(documents / "Lirnato.tab.dir123"));
    EXPECT_TRUE(std::filesystem::is_symlink(documents / "Lirnato.tab.lnk123"));
}

}  // namespace
