// The application shell: the program's entry point, InitInstance, the one top-level window
// (MainWindow, class LIRNATO) with its message routing, layout and painting, and the white
// StatusLabel (class LABELBIANCA) over the splash. Holds the shell state that the other
// presentation files read and write. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/MainWindow.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

// Window classes and the StatusLabel's child id.
inline constexpr std::u16string_view kMainWindowClass = u"LIRNATO";
inline constexpr std::u16string_view kStatusLabelClass = u"LABELBIANCA";
inline constexpr int kStatusLabelId = 10005;

// ViewSelector values.
inline constexpr std::int32_t kViewNone = -1;
inline constexpr std::int32_t kViewList = 0;
inline constexpr std::int32_t kViewDetails = 1;
inline constexpr std::int32_t kViewWeb = 2;

// Height of the band at the bottom of the client area in which the logo and the connection text
// are painted.
inline constexpr int kStatusStripHeight = 50;

// --- Shell state (start values in brackets; ResetShellState puts them back, MainWindow
// (core/MainWindow.h) included).
extern platform::WindowHandle MenuBar;        // (none) the menu bar's window
extern platform::MenuHandle ToolsMenu;        // (none) the "Strumenti" drop-down
extern platform::MenuHandle TablesMenu;       // (none) "Tabelle", position 1 of the ToolsMenu
extern platform::WindowHandle QuoteListView;  // (none) report list, child id 1001
extern platform::WindowHandle StatusLabel;    // (none) the progress label, id 10005
extern platform::WindowHandle WebView;        // (none) the HTML viewer child
// (-1) -1 nothing shown yet; 0 My Securities; 9000 + n table n of the TableList.
extern std::int32_t ViewMode;
// (0) what fills the window: 0 the QuoteListView, 1 the details view, 2 the WebView, -1 none.
extern std::int32_t ViewSelector;
// (9000) command id of the last table item of the TablesMenu.
extern std::int32_t LastTableCommand;

// Puts every value of the shell state above back to its start value and installs the shell's
// views of the feed and the session (ui/ShellViews.h). The program's start and the tests; the
// windows and menus themselves are not destroyed.
void ResetShellState();

// Refuses a second instance (bringing the first's window to the front, un-minimised and active,
// and printing one line saying so on stderr), removes the temporary files that crashed saves left
// beside My Securities and the settings file, registers the two window classes, creates the
// subscription sets, starts the socket layer, reads the access servers (saying so in a box when
// the file holds too many) and creates the MainWindow at the pocket screen's size. The shell
// state, the data session's, the feed's, the subscriptions, the help address and the search and
// alert settings get their start values first; what main set before (the documents folder, the
// settings' overrides, AcceptRememberedLogin) stays. show false leaves the window hidden. Returns
// 1 to run the loop, 0 (nothing left open but the socket layer) when another instance runs, a
// class can't be registered or the window can't be made.
int InitInstance(bool show);

// The program's entry point after the options: the password's areas locked in memory
// (LockPasswordAreas), InitInstance, then the message loop with accelerator table 3 on the
// MainWindow, then the socket layer is shut down and the password's areas wiped and unlocked.
// Returns the quit code, or 0 when InitInstance refused.
int LirnatoMain();

// The MainWindow's and the StatusLabel's message procedures.
platform::LResult MainWindowProcedure(platform::WindowHandle window, platform::Message message,
                                      platform::WParam wParam, platform::LParam lParam);
platform::LResult StatusLabelProcedure(platform::WindowHandle window, platform::Message message,
                                       platform::WParam wParam, platform::LParam lParam);

// Places the QuoteListView, the WebView, the details view and the StatusLabel in the MainWindow's
// client area from the menu bar's rectangle (WM_CREATE and every WM_SIZE). Without a menu bar a
// band of the bar's usual height at the bottom is left free. Does nothing without a MainWindow.
void LayOutMainWindow();

// Sets the StatusLabel's text, shows it and repaints it at once. Nothing without a StatusLabel.
void SetStatusText(std::u16string_view text);

// Repaints the status strip (the bottom kStatusStripHeight of the client area) at once. Nothing
// without a MainWindow.
void InvalidateStatusStrip();

// The status strip's text now: "Connesso a " and the ConnectionInfoText while the feed is live,
// "Nessun dato da N s" (or "da N min") while it has been silent beyond kSilenceProbeMs,
// the reconnection's wait while one is due, "Disconnesso" otherwise.
std::u16string StatusStripText();

// Brings the screen in step with the connection: the quote list greyed (StaleData) while the
// session is lost (and until the next quote after it) or silent beyond kSilenceProbeMs, and the
// status strip repainted whenever its text changed. Every timer of the MainWindow and every
// quote line while stale call it.
void RefreshLiveState();

// Hides the StatusLabel, then shows a modal message box and returns its answer (0 when no box
// can be shown).
int ShowMessageBox(platform::WindowHandle owner, std::u16string_view text,
                   std::u16string_view caption, platform::MessageBoxStyle style);

// Every process-wide value of the program back to its start: the program file's version record
// (none), the number separators, the shell state (with its views installed) and those of the
// feed, the subscriptions, the data session (its link installed), the settings store, the session
// values, the network bring-up, the tables, the details view, the highlighting, the search and
// the alert settings. The program's
// start (main) and the tests run it; windows, menus and connection objects are neither made nor
// destroyed, so the windows must be gone before the Instruments their rows show are released.
void ResetProgramState();
