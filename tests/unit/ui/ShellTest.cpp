// The application shell on the null window system: what the program shows at start (without and
// with a version record), a second start, the status strip, the window manager's close button,
// Ctrl+Q, the layout after a resize and taps on the quote list.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <cstring>
#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "feed/FeedView.h"
#include "feed/QuoteLineParser.h"
#include "platform/DataProtection.h"
#include "platform/Paint.h"
#include "platform/Registry.h"
#include "platform/ReportList.h"
#include "platform/TickCount.h"
#include "platform/null/NullDialog.h"
#include "platform/null/NullMenu.h"
#include "platform/null/NullPaint.h"
#include "platform/null/NullReportList.h"
#include "platform/null/NullWindowBackend.h"
#include "resources/ResourceIds.h"
#include "session/DataSession.h"
#include "session/SettingsStore.h"
#include "tests/unit/ui/ShellTestSupport.h"
#include "ui/ApplicationShell.h"
#include "ui/ChangeHighlighting.h"
#include "ui/ColumnWidths.h"
#include "ui/DetailsView.h"
#include "ui/DibImage.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

namespace {

using ShellTest = RunningShell;

// The fixture has already run InitInstance(false) by the time the body starts, so this pins the
// state a start leaves behind: the splash texts, hidden views, no session, and the menus and
// shortcuts below.
TEST_F(ShellTest, StartsOnTheSplashWithOnlyLoginHelpAndExitUsable) {
    EXPECT_EQ(platform::GetWindowText(MainWindow), u"Lirnato");
    EXPECT_EQ(platform::GetWindowText(StatusLabel), u"Vers. 1.2.3 Build 44");
    EXPECT_TRUE(platform::IsWindow(StatusLabel));
    EXPECT_FALSE(platform::IsWindowVisible(QuoteListView));
    EXPECT_FALSE(platform::IsWindowVisible(WebView));
    // -1 is the value before any table has been shown. The two painting tests below assign 0 by
    // hand to get the look that follows the first table.
    EXPECT_EQ(ViewMode, -1);
    EXPECT_EQ(ViewSelector, kViewList);
    EXPECT_FALSE(IsConnected);

    struct Item {
        platform::MenuHandle menu;
        std::uint32_t item;
        platform::MenuFlags by;
        const char16_t* text;
        bool enabled;
    };
    // ToolsMenu entries are looked up by position, so their order is checked along with text and
    // state. TablesMenu entries are looked up by command, which leaves their place in the menu
    // open.
    const Item items[] = {
        {ToolsMenu, 0, platform::MF_BYPOSITION, u"Login...", true},
        {ToolsMenu, 1, platform::MF_BYPOSITION, u"Tabelle", false},
        {ToolsMenu, 2, platform::MF_BYPOSITION, u"News", false},
        {ToolsMenu, 3, platform::MF_BYPOSITION, u"Lista Alert", false},
        {ToolsMenu, 4, platform::MF_BYPOSITION, u"Guida", true},
        {ToolsMenu, 5, platform::MF_BYPOSITION, u"Esci", true},
        {TablesMenu, kCommandMySecurities, platform::MF_BYCOMMAND, u"I Miei Titoli", false},
        {TablesMenu, kCommandAddSecurity, platform::MF_BYCOMMAND, u"Aggiungi titolo...", false},
    };
    for (const Item& item : items) {
        // The narrow trace string is made by converting each char16_t on its own, which works
        // because these menu texts are plain ASCII.
        SCOPED_TRACE(
            std::string(item.text, item.text + std::char_traits<char16_t>::length(item.text)));
        EXPECT_EQ(platform::GetMenuString(item.menu, item.item, item.by), item.text);
        EXPECT_EQ(Enabled(item.menu, item.item, item.by), item.enabled);
    }
    EXPECT_EQ(platform::GetMenuItemID(ToolsMenu, 0), kCommandLogin);
    EXPECT_EQ(platform::GetMenuItemID(ToolsMenu, 5), kCommandExit);
    EXPECT_EQ(platform::GetMenuItemCount(TablesMenu), 3);
    // The whole vector is compared, so adding, dropping or reordering a shortcut fails here even
    // if every key still works.
    EXPECT_EQ(platform::null::NativeAccelerators(MainWindow),
              (std::vector<platform::Accelerator>{
                  {platform::FVIRTKEY | platform::FCONTROL, 'Q', 1},
                  {platform::FVIRTKEY, platform::VK_F1, kCommandHelp},
                  {platform::FVIRTKEY, platform::VK_DELETE, kCommandDeleteSelected}}));
}

// The fixture's shell still holds the single-instance claim, so this InitInstance takes the
// "already running" path and returns 0 instead of 1. Tests that want a real second start call
// ReleaseSingleInstance first.
TEST_F(ShellTest, ASecondStartBringsTheFirstWindowForwardAndEnds) {
    const platform::WindowHandle first = MainWindow;
    EXPECT_FALSE(platform::IsWindowVisible(first));  // started hidden by the test
    // Capturing has to begin before InitInstance, because the message is written during that call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(InitInstance(false), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lirnato: already running; its window has been brought to the front\n");
    EXPECT_EQ(MainWindow, first);
    EXPECT_TRUE(platform::IsWindowVisible(first));
    EXPECT_EQ(platform::null::ForegroundWindow(), first);
}

// A program file with a version record: the splash shows it, the handshake sends it.
class VersionedShellTest : public RunningShell {
protected:
    // The version is set in the constructor because SetUp reads fileVersion_ just before it calls
    // InitInstance; a value assigned in the test body would come too late. 65535 is the largest
    // unsigned 16-bit number, so a signed 16-bit step on the way to the text would show as -1.
    VersionedShellTest() { fileVersion_ = platform::FileVersion{2, 10, 3, 65535}; }
};

TEST_F(VersionedShellTest, TheVersionRecordMakesTheSplashTextAndTheHandshakeVersion) {
    EXPECT_EQ(platform::GetWindowText(StatusLabel), u"Ver. 2.10.3 Build 65535");
    EXPECT_STREQ(VersionNumberText, "2.10.3.65535");
    const std::vector<std::string> handshake = HandshakeCommands();
    EXPECT_NE(
        std::find(handshake.begin(), handshake.end(), "LATEST-VERSION 2.10.3.65535 (LRN)\r\n"),
        handshake.end());
}

TEST_F(ShellTest, TheStatusStripAppearsWithTheFirstSession) {
    // Paints the main window and keeps just the text operations. MainWindow is a global, so the
    // lambda needs no capture, and each call paints the state as it is at that moment.
    auto texts = [] {
        std::vector<platform::null::PaintOp> shown;
        for (const auto& op : platform::null::PaintWindow(MainWindow)) {
            if (op.kind == platform::null::PaintOp::Kind::Text) {
                shown.push_back(op);
            }
        }
        return shown;
    };
    EXPECT_TRUE(texts().empty());  // the splash's place

    IsConnected = true;
    // The strip also depends on how old the last feed tick is: after a long enough silence it
    // reads "Nessun dato da ..." instead of the server's name. A fresh tick keeps that text out of
    // this check.
    LastFeedTick = platform::GetTickCount();  // as the login leaves it
    std::strcpy(ConnectionInfoText, "Server A");
    auto shown = texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Connesso a Server A");
    EXPECT_EQ(shown[0].colour, 0x707070u);
    EXPECT_EQ(shown[0].origin.x, 5);

    IsConnected = false;
    // Both assignments matter. Without a session the strip is empty while ViewMode is -1, as
    // checked first, and reads "Disconnesso" once a view has been shown.
    ViewMode = 0;
    shown = texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Disconnesso");

    // A new INFO text repaints the strip.
    platform::null::TakeInvalidations(MainWindow);
    // The take just before empties the record, so the single entry counted below comes from this
    // call alone.
    InvalidateStatusStrip();
    const auto invalidated = platform::null::TakeInvalidations(MainWindow);
    ASSERT_EQ(invalidated.size(), 1u);
    // A rectangle must be present and exactly one strip high: only the strip is to be repainted,
    // not the whole window with its views.
    ASSERT_TRUE(invalidated[0].rect.has_value());
    EXPECT_EQ(invalidated[0].rect->Height(), kStatusStripHeight);
    EXPECT_TRUE(invalidated[0].erase);
}

// Splash and logo exclude each other: each state paints exactly one image, and ViewMode alone
// switches between them here.
TEST_F(ShellTest, TheSplashIsPaintedBeforeTheFirstTableAndTheLogoAfter) {
    auto blits = [] {
        std::vector<platform::null::PaintOp> shown;
        for (const auto& op : platform::null::PaintWindow(MainWindow)) {
            if (op.kind == platform::null::PaintOp::Kind::Blit) {
                shown.push_back(op);
            }
        }
        return shown;
    };
    auto shown = blits();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].origin, (platform::Point{0, 0}));
    EXPECT_EQ(shown[0].size, (platform::Size{SplashImage.Width(), SplashImage.Height()}));
    EXPECT_EQ(shown[0].size.width, 232);

    ViewMode = 0;
    shown = blits();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].size, (platform::Size{79, 12}));
    platform::Rect client;
    ASSERT_TRUE(platform::GetClientRect(MainWindow, &client));
    // The logo is 79 wide and keeps 5 free at the right edge, so in a client area 400 wide it
    // would start at 400 - 79 - 5 = 316.
    EXPECT_EQ(shown[0].origin.x, client.right - 79 - 5);
    EXPECT_LT(shown[0].origin.y, client.bottom - 12 - 30);  // above the menu bar's band
}

// Two ways out are run one after the other with a restart in between. The close button hides the
// window and leaves it in existence; kCommandClose destroys it at once. Both end with quit code 0.
TEST_F(ShellTest, TheCloseButtonAndCtrlQEndTheProgram) {
    // The close button hides the window: the exit sequence, which leaves it for the end of the
    // loop.
    platform::ShowWindow(MainWindow, true);
    ASSERT_TRUE(platform::null::PressCloseButton(MainWindow));
    platform::null::RunUntilIdle();
    EXPECT_TRUE(IsLeaving);
    EXPECT_TRUE(platform::IsWindow(MainWindow));
    EXPECT_FALSE(platform::IsWindowVisible(MainWindow));
    EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(0));
    // Hiding the window does not release the session objects. They live until the window is
    // destroyed, which the test does itself on the next line, and only then are the connection and
    // the tunnel null.
    EXPECT_NE(DataConnection, nullptr);
    platform::DestroyWindow(MainWindow);
    EXPECT_EQ(DataConnection, nullptr);
    EXPECT_EQ(DataTunnel, nullptr);

    // A restart inside one process needs the window system and socket layer down and the
    // single-instance claim given back. With the claim still held, InitInstance would return 0 and
    // merely raise the old window.
    ASSERT_TRUE(platform::ShutdownWindowSystem());
    StopSocketLayer();
    platform::ReleaseSingleInstance();
    ASSERT_EQ(InitInstance(false), 1);
    // The flag set by the first exit must be cleared by the new start, or the second shell would
    // begin in its leaving state.
    EXPECT_FALSE(IsLeaving);
    // The command goes straight to the window, without a key press, so this covers the handling of
    // the command and not the accelerator table.
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandClose, 0);
    EXPECT_FALSE(platform::IsWindow(MainWindow));
    platform::null::RunUntilIdle();
    EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(0));
}

TEST_F(ShellTest, AStartRemovesTheTemporaryFilesOfCrashedSavesAndNothingElse) {
    const std::filesystem::path settings = documents_ / "config" / "registry.reg";
    platform::SetRegistryFile(settings);
    std::filesystem::create_directories(settings.parent_path());
    const struct {
        std::filesystem::path path;
        bool removed;
    } files[] = {
        {documents_ / "Lirnato.tab.a1B2c3", true},
        {documents_ / "Lirnato.tab.ZZZZZZ", true},
        {settings.parent_path() / "registry.reg.x9Y8z7", true},
        {documents_ / "Lirnato.tab", false},
        {documents_ / "Lirnato.tab.bak", false},
        {documents_ / "Lirnato.tab.a1B2c3d", false},
        {documents_ / "Lirnato.tab.a1-2c3", false},
        {documents_ / "lirnato.tab.a1B2c3", false},
        {documents_ / "LRN-Config.txt.a1B2c3", false},
        {settings.parent_path() / "registry.reg", false},
        {settings.parent_path() / "protection.key.a1B2c3", false},
    };
    for (const auto& file : files) {
        std::ofstream(file.path) << "x";
    }
    // A folder or a link of such a name is not ours either.
    std::filesystem::create_directory(documents_ / "Lirnato.tab.dir123");
    // "dir123" and "lnk123" both fit the six-character pattern, so only the check of the file type
    // can spare them. The link points at an existing regular file, so a check that follows links
    // would take it for one.
    std::filesystem::create_symlink(documents_ / "Lirnato.tab", documents_ / "Lirnato.tab.lnk123");

    // The files had to be laid out after SetUp had already started a shell, so that one is ended
    // and a second start does the cleaning.
    platform::DestroyWindow(MainWindow);
    ASSERT_TRUE(platform::ShutdownWindowSystem());
    StopSocketLayer();
    platform::ReleaseSingleInstance();
    ASSERT_EQ(InitInstance(false), 1);
    for (const auto& file : files) {
        EXPECT_EQ(std::filesystem::exists(file.path), !file.removed) << file.path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(documents_ / "Lirnato.tab.dir123"));
    // is_symlink looks at the link itself; exists would follow it and report on Lirnato.tab
    // instead.
    EXPECT_TRUE(std::filesystem::is_symlink(documents_ / "Lirnato.tab.lnk123"));
    platform::SetRegistryFile({});
}

// The window comes back where and as big as it was left; a stored size the window could not
// have had is not used.
TEST_F(ShellTest, TheWindowsPlaceAndSizeAreKeptBetweenRuns) {
    const std::filesystem::path settings = documents_ / "config" / "registry.reg";
    platform::SetRegistryFile(settings);
    // Ends the shell so that InitInstance can make a full start again. The ASSERT inside leaves
    // only this lambda, not the test, and compiles because the lambda returns void.
    auto end = [] {
        platform::DestroyWindow(MainWindow);
        ASSERT_TRUE(platform::ShutdownWindowSystem());
        StopSocketLayer();
        platform::ReleaseSingleInstance();
    };
    // The arguments are left, top, width and height, while the rectangle read back holds edges:
    // -30 + 500 = 470 and 60 + 400 = 460. The negative left edge shows that a window partly off
    // the screen keeps its place. The test saves nothing itself; the shell has to do it.
    ASSERT_TRUE(platform::MoveWindow(MainWindow, -30, 60, 500, 400, false));
    end();
    ASSERT_EQ(InitInstance(false), 1);
    platform::Rect shown;
    ASSERT_TRUE(platform::GetWindowRect(MainWindow, &shown));
    EXPECT_EQ(shown, (platform::Rect{-30, 60, 470, 460}));

    // Each pair has one unusable number beside one that was accepted above (500 or 400). Expecting
    // both defaults shows that the pair is refused as a whole, not repaired one side at a time.
    const struct { int width, height; } refused[] = {{100, 400}, {500, 0}, {500, 100000}};
    for (const auto& size : refused) {
        // The shell is ended before the numbers are written, so a size it stores while closing
        // cannot replace them.
        end();
        RegistryKey key;
        ASSERT_TRUE(key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath));
        key.WriteNumber(u"WindowWidth", size.width);
        key.WriteNumber(u"WindowHeight", size.height);
        key.Close();
        ASSERT_EQ(InitInstance(false), 1);
        // The client rectangle is compared because the defaults describe the client area; its
        // origin is 0,0 wherever the window stands, so the place is not checked here.
        ASSERT_TRUE(platform::GetClientRect(MainWindow, &shown));
        EXPECT_EQ(shown, (platform::Rect{0, 0, platform::kDefaultWindowWidth,
                                         platform::kDefaultWindowHeight}))
            << size.width << "x" << size.height;
    }
    platform::SetRegistryFile({});
}

TEST_F(ShellTest, AServerFileOfTooManyLinesIsSaidOnceAtStart) {
    {
        // The inner block closes the stream, so all 100000 lines are on disk before the shell
        // reads the file.
        std::ofstream file(documents_ / "LRN-Config.txt", std::ios::binary);
        for (int i = 0; i < 100000; ++i) {
            file << "host" << i << ".example:9901\n";
        }
    }
    platform::DestroyWindow(MainWindow);
    ASSERT_TRUE(platform::ShutdownWindowSystem());
    StopSocketLayer();
    platform::ReleaseSingleInstance();
    // The start made by SetUp has already been through the list and the message boxes. Clearing
    // both makes the count and the single box below the result of the next start alone.
    ServerList.Clear();
    platform::null::ResetMessageBoxes();
    ASSERT_EQ(InitInstance(false), 1);
    EXPECT_EQ(ServerList.Count(), kMaxAccessServers);
    const auto boxes = platform::null::TakeShownMessageBoxes();
    // One box for the whole file: 100000 lines against the 1000 named in the text leave 99000
    // unused, and a message per refused line would show up here.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              u"Il file LRN-Config.txt elenca troppi server: sono usati solo i primi 1000.");
    EXPECT_EQ(boxes[0].caption, u"Errore di configurazione");
}

TEST_F(ShellTest, ASettingsFileThatCannotBeUsedIsSaidBeforeTheLoginDialog) {
    const std::filesystem::path settings = documents_ / "settings" / "registry.reg";
    platform::SetRegistryFile(settings);
    // Together with the folder set on the next line, this keeps the handling of remembered
    // credentials inside the test's documents folder, away from the secret service of the machine.
    platform::SetSecretServiceEnabled(false);
    platform::SetDataProtectionFolder(documents_ / "settings");
    // The path is widened byte by byte into the expected messages, which holds as long as it is
    // plain ASCII.
    const std::string file = settings.string();
    struct Case {
        const char* what;
        std::function<void()> make;
        std::u16string text;  // empty: no box
    };
    // Each case builds the settings path from nothing and names the box it should bring. The
    // folder and the oversized file are errors the user must hear of; a missing file is normal
    // before the first save and stays silent.
    const Case cases[] = {
        {"a folder", [&] { std::filesystem::create_directories(settings); },
         u"Il file delle impostazioni " + std::u16string(file.begin(), file.end()) +
             u" non \u00E8 un file: le credenziali ricordate non possono essere lette n\u00E9 "
             u"salvate."},
        {"too large",
         [&] {
             std::filesystem::create_directories(settings.parent_path());
             std::ofstream(settings) << "REGEDIT4\n";
             // The file is stretched to 17 MiB (17825792 bytes) without writing them. It still
             // begins with a valid header line, so size is the only reason to refuse it.
             std::filesystem::resize_file(settings, 17 * 1024 * 1024);
         },
         u"Il file delle impostazioni " + std::u16string(file.begin(), file.end()) +
             u" \u00E8 troppo grande: le credenziali ricordate non possono essere lette n\u00E9 "
             u"salvate."},
        {"missing: made at the confirmation", [] {}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the whole folder clears away both the directory and the file variant of the
        // previous case. In the last case this means the parent folder is missing too.
        std::filesystem::remove_all(settings.parent_path());
        c.make();
        // The answer is scripted before the command is sent, because the dialog takes it while it
        // runs. Cancelling ends the dialog without starting a login.
        platform::null::ScriptDialogs({[](platform::WindowHandle dialog) {
            platform::null::ClickButton(dialog, platform::IDCANCEL);
        }});
        platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandLogin, 0);
        platform::null::RunUntilIdle();
        // Taking the boxes also empties the record, so each case counts only its own.
        const auto boxes = platform::null::TakeShownMessageBoxes();
        if (c.text.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.text);
            EXPECT_EQ(boxes[0].caption, u"Impostazioni");
        }
        // The dialog opens all the same, empty.
        EXPECT_EQ(platform::null::TakeShownDialogs().size(), 1u);
    }
    platform::null::ResetDialogs();
    platform::SetRegistryFile({});
    platform::SetDataProtectionFolder({});
}

TEST_F(ShellTest, AResizeLaysTheViewsOutAgain) {
    // No table has been shown in this test, so it also pins that the quote list is laid out while
    // the shell is still on its splash.
    ASSERT_TRUE(platform::null::ResizeByUser(MainWindow, 400, 600));
    platform::null::RunUntilIdle();
    platform::Rect client;
    ASSERT_TRUE(platform::GetClientRect(MainWindow, &client));
    // The requested size is the size of the client area. The sums below start from 400 and 600 and
    // would be off by the frame otherwise, so a mismatch stops the test here.
    ASSERT_EQ(client.right, 400);
    const platform::Rect list = platform::ReportListPlacement(QuoteListView);
    EXPECT_EQ(list.left, 0);
    EXPECT_EQ(list.top, 0);
    EXPECT_EQ(list.Width(), 400);
    // Above the strip (logo and text) and the menu bar.
    EXPECT_EQ(list.bottom, 600 - 26 - 12 - 35);
    platform::Rect label;
    ASSERT_TRUE(platform::GetClientRect(StatusLabel, &label));
    // A client rectangle starts at 0, so its right edge is the label's width: 400 - 36 = 364.
    EXPECT_EQ(label.right, 400 - 36);
}

TEST_F(ShellTest, ATapOnARowWithAnInstrumentOpensItsMenu) {
    ShowMySecurities("11A=ALFA\n");
    platform::ShowWindow(QuoteListView, true);
    platform::null::TakeTrackedMenus();
    const platform::Rect cell = platform::SubItemRect(QuoteListView, 0, 0).value();
    // The choice must be waiting before the click, since the menu opens and is answered inside
    // that call.
    platform::null::ScriptMenuChoices({0});
    platform::null::Click(QuoteListView, {cell.left + 2, cell.top + 2});
    EXPECT_EQ(platform::null::TakeTrackedMenus().size(), 1u);
    // Below the last row: nothing.
    platform::null::Click(QuoteListView, {cell.left + 2, cell.bottom + 40});
    EXPECT_TRUE(platform::null::TakeTrackedMenus().empty());
}

TEST_F(ShellTest, TheKeyboardOpensTheCurrentRowsMenuAtTheRow) {
    ShowMySecurities("11A=ALFA\n11B=BETA\n");
    platform::ShowWindow(QuoteListView, true);
    platform::null::TakeTrackedMenus();
    platform::null::ScriptMenuChoices({0});
    platform::null::PressMenuKey(QuoteListView);  // no current row: nothing
    EXPECT_TRUE(platform::null::TakeTrackedMenus().empty());

    // The menu key works on the selected row. Selecting the second row rather than the first shows
    // that the menu's position follows the selection and does not just fall on row 0.
    platform::SelectRow(QuoteListView, 1);
    platform::null::ScriptMenuChoices({0});
    platform::null::PressMenuKey(QuoteListView);
    const std::vector<platform::null::TrackedMenu> menus = platform::null::TakeTrackedMenus();
    ASSERT_EQ(menus.size(), 1u);
    const platform::Rect row = platform::SubItemRect(QuoteListView, 1, 0).value();
    // The keyboard gives no tap position, so the menu opens at half the row's height; the expected
    // value uses the same integer division.
    EXPECT_EQ(menus[0].y, (row.top + row.bottom) / 2);
    // The tap's menu of the list: "Grafico", "Imposta Alert...", "Dettagli", "Elimina".
    EXPECT_EQ(menus[0].items.size(), 4u);
}

TEST_F(ShellTest, AHeaderClickSortsTheShownRowsAndAgainReversesThem) {
    // The file order is C, A, B, and the name "alfa" is in lower case. The first check below
    // therefore proves a sort by name that ignores case: by byte value "alfa" would come after
    // "BETA" and "GAMMA".
    ShowMySecurities("11C=GAMMA\n11A=alfa\n11B=BETA\n");
    // One line carries three quotes: last price 3 for 11A, 1 for 11B and 2 for 11C. Ascending by
    // price that is 11B, 11C, 11A, and descending 11A, 11C, 11B; neither matches the order by
    // name.
    QuoteLineParser("a11Ar3a11Br1a11Cr2");
    auto codes = [] {
        std::string shown;
        for (int row = 0; row < platform::RowCount(QuoteListView); ++row) {
            shown += InstrumentAtRow(row)->Code();
            shown += ' ';
        }
        return shown;
    };
    EXPECT_EQ(codes(), "11A 11B 11C ");  // by name
    platform::null::ClickHeader(QuoteListView, kLastColumn);
    EXPECT_EQ(codes(), "11B 11C 11A ");
    EXPECT_EQ(platform::null::SortMarkOf(QuoteListView).column, kLastColumn);
    EXPECT_EQ(platform::SubItemText(QuoteListView, 0, kLastColumn), u"1");  // texts kept
    // The lookup by code must follow the sorted rows; with the old row number a quote for 11A
    // would land on another instrument's row.
    EXPECT_EQ(RowOfCode("11A"), 2);
    platform::null::ClickHeader(QuoteListView, kLastColumn);
    EXPECT_EQ(codes(), "11A 11C 11B ");
    EXPECT_TRUE(platform::null::SortMarkOf(QuoteListView).descending);
    // A different column starts ascending again, although the previous one was left descending.
    platform::null::ClickHeader(QuoteListView, kNameColumn);
    EXPECT_EQ(codes(), "11A 11B 11C ");
    // The table and its file keep their own order.
    EXPECT_STREQ(static_cast<Instrument*>(CurrentTable.ObjectAt(0))->Code(), "11A");
    // A refill shows the table's order again.
    platform::null::ClickHeader(QuoteListView, kPercentColumn);
    // The refill comes while a sort by another column is active, so both the row order and the
    // sort mark (column -1 for none) have to be dropped by it.
    RefillQuoteList(kMySecuritiesTitle);
    EXPECT_EQ(codes(), "11A 11B 11C ");
    EXPECT_EQ(platform::null::SortMarkOf(QuoteListView).column, -1);
}

TEST_F(ShellTest, ColumnWidthsTheUserSetsStayAcrossRefillsAndStarts) {
    // A settings file of the test's own: other tests run beside this one.
    const std::filesystem::path before = platform::RegistryFile();
    platform::SetRegistryFile(platform::MapDeviceFileName("My Documents\\settings.ini"));
    // The destructor runs at the end of the test body, before TearDown. The file is put back first
    // and the widths are forgotten second, so nothing read afterwards comes from this test's
    // settings.
    struct Restore {
        std::filesystem::path file;
        ~Restore() {
            platform::SetRegistryFile(file);
            ResetColumnWidths();
        }
    } restore{before};
    RefillQuoteList(kMySecuritiesTitle);
    auto width = [](int column) { return platform::GetColumn(QuoteListView, column)->width; };
    const int last = width(kLastColumn);
    const int trend = width(kTrendColumn);
    // The trend column holds a picture beside its text: its width, too, comes back exactly.
    platform::null::DragColumnWidth(QuoteListView, kLastColumn, last + 31);
    platform::null::DragColumnWidth(QuoteListView, kTrendColumn, trend + 5);
    // Two refills, because a few pixels added or lost each time the columns are rebuilt could pass
    // once but would add up. The title differs from the first table's, so the widths belong to the
    // columns and not to one table.
    for (int refill = 0; refill < 2; ++refill) {
        RefillQuoteList("S&P/MIB");
        EXPECT_EQ(width(kLastColumn), last + 31);
        EXPECT_EQ(width(kTrendColumn), trend + 5);
    }
    // The next start reads them from the settings.
    ResetColumnWidths();
    RefillQuoteList("S&P/MIB");
    EXPECT_EQ(width(kLastColumn), last + 31);
    EXPECT_EQ(width(kTrendColumn), trend + 5);
    // A column the user never dragged keeps its computed width, measured from a sample text.
    EXPECT_EQ(width(kPercentColumn), platform::ColumnWidthForText(QuoteListView, u"+10,00"));
}

// A running shell showing My Securities of one instrument in a live session (as a login leaves
// the feed's clock) with the connection named info.
class LiveShellTest : public RunningShell {
protected:
    // The session is made by setting globals only; no server is connected. The tick is taken last
    // so that the silence count starts at zero, and info must fit ConnectionInfoText, as strcpy
    // checks no length.
    void ShowConnectedMySecurities(const char* info) {
        ShowMySecurities("11A=ALFA\n");
        IsConnected = true;
        LastFeedTick = platform::GetTickCount();
        std::strcpy(ConnectionInfoText, info);
    }
};

TEST_F(LiveShellTest, TheStripsTextEndsBeforeTheLogoCutWithDotsWhenTheWindowIsNarrow) {
    ShowConnectedMySecurities("Mercato simulato di una citta dal nome lungo");
    const std::u16string whole = u"Connesso a Mercato simulato di una citta dal nome lungo";
    // The text has 55 characters. It must appear in full at 900 and be cut at 240, and at both
    // widths it has to end no further right than the logo's left edge.
    for (const int width : {900, 240}) {
        ASSERT_TRUE(platform::null::ResizeByUser(MainWindow, width, 400));
        std::u16string text;
        int textLeft = 0;
        // -1 marks that no image has been met yet. Only the first text and the first image painted
        // are taken.
        int logoLeft = -1;
        for (const auto& op : platform::null::PaintWindow(MainWindow)) {
            if (op.kind == platform::null::PaintOp::Kind::Text && text.empty()) {
                text = op.text;
                textLeft = op.origin.x;
            } else if (op.kind == platform::null::PaintOp::Kind::Blit && logoLeft < 0) {
                logoLeft = op.origin.x;
            }
        }
        ASSERT_GE(logoLeft, 0) << width;
        // The null painter counts the same width for each character, so the text's right edge is
        // simply its start plus its length times kCharWidth.
        EXPECT_LE(textLeft + static_cast<int>(text.size()) * platform::null::kCharWidth, logoLeft)
            << width;
        if (width == 900) {
            EXPECT_EQ(text, whole);
        } else {
            // Requires at least one character of the real text before the dots; the last check
            // then shows that this part is the unchanged beginning of the full text.
            ASSERT_GT(text.size(), 3u);
            EXPECT_EQ(text.substr(text.size() - 3), u"...");
            EXPECT_EQ(whole.substr(0, text.size() - 3), text.substr(0, text.size() - 3));
        }
    }
}

// Follows one price through silence, recovery, a lost session and a new one. Staleness shows in
// three places that must agree: the strip's text, the price colour and the extra last row of the
// details view.
TEST_F(LiveShellTest, ASilentOrLostFeedGreysThePricesAndSaysSoUntilTheNextQuote) {
    ShowConnectedMySecurities("Server A");
    CurrentFeedView().ShowQuoteLine("a11Ar5", -1);
    auto stripText = [] {
        for (const auto& op : platform::null::PaintWindow(MainWindow)) {
            if (op.kind == platform::null::PaintOp::Kind::Text) {
                return op.text;
            }
        }
        return std::u16string();
    };
    // Paints the list and returns the first cell of the last-price column, which is the cell of
    // the only instrument. An empty cell comes back if none was drawn.
    auto lastCell = [] {
        for (const auto& cell : platform::null::PaintReportList(QuoteListView).cells) {
            if (cell.subItem == kLastColumn) {
                return cell;
            }
        }
        return platform::null::DrawnCell{};
    };
    EXPECT_EQ(stripText(), u"Connesso a Server A");
    EXPECT_EQ(lastCell().textColour, 0x000000u);

    // Silent beyond the first probe: a timer tick repaints the strip and greys the prices.
    platform::AdvanceTickCountForTesting(kSilenceProbeMs + 1000);
    platform::null::TakeInvalidations(MainWindow);
    platform::SendMessage(MainWindow, platform::WM_TIMER, kFadeTimer, 0);
    EXPECT_FALSE(platform::null::TakeInvalidations(MainWindow).empty());
    EXPECT_EQ(stripText(), u"Nessun dato da 16 s");
    EXPECT_EQ(lastCell().textColour, kStaleTextColour);

    // The next quote makes them live again.
    LastFeedTick = platform::GetTickCount();
    CurrentFeedView().ShowQuoteLine("a11Ar6", -1);
    EXPECT_EQ(lastCell().textColour, 0x000000u);
    EXPECT_EQ(stripText(), u"Connesso a Server A");

    // A lost session: "Disconnesso" without anyone asking for the strip.
    IsConnected = false;
    platform::null::TakeInvalidations(MainWindow);
    platform::SendMessage(MainWindow, platform::WM_TIMER, kFadeTimer, 0);
    EXPECT_FALSE(platform::null::TakeInvalidations(MainWindow).empty());
    EXPECT_EQ(stripText(), u"Disconnesso");
    EXPECT_EQ(lastCell().textColour, kStaleTextColour);
    // The price that came just before flashes no more: grey on the list's background.
    EXPECT_EQ(lastCell().textBackground, ListBackground);

    // The details view shown while stale tells when the last quote came; the next quote takes
    // it away.
    ShowDetails(InstrumentAtRow(0));
    const int rows = platform::RowCount(DetailsList);
    // The details must hold more than the added row, so that the last row can be told apart from
    // the instrument's own data.
    ASSERT_GT(rows, 1);
    EXPECT_EQ(platform::SubItemText(DetailsList, rows - 1, 0), kUpdatedLabel);
    // A session made again (as a reconnection does, with a fresh silence count) is not live data
    // until its first quote: a server that takes every login and drops it shows stale prices.
    IsConnected = true;
    LastFeedTick = platform::GetTickCount();
    platform::SendMessage(MainWindow, platform::WM_TIMER, kFadeTimer, 0);
    EXPECT_EQ(lastCell().textColour, kStaleTextColour);
    EXPECT_EQ(platform::SubItemText(DetailsList, rows - 1, 0), kUpdatedLabel);
    CurrentFeedView().ShowQuoteLine("a11Ar7", -1);
    EXPECT_EQ(lastCell().textColour, 0x000000u);
    // Only the row with the time of the last quote goes; the other rows of the details stay.
    EXPECT_EQ(platform::RowCount(DetailsList), rows - 1);
}

}  // namespace
