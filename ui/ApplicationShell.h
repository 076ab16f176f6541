// The application shell: the program's entry point, InitInstance, the one top-level window
// (MainWindow, class LIRNATO) with its message routing, layout and painting, and the white
// StatusLabel (class LABELBIANCA) over the splash. Holds the shell state that the other
// presentation files read and write, and the program's data-server TcpConnection. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

class HttpTunnel;
class TcpConnection;

// Window classes and the StatusLabel's child id.
inline constexpr std::u16string_view kMainWindowClass = u"LIRNATO";
inline constexpr std::u16string_view kStatusLabelClass = u"LABELBIANCA";
inline constexpr int kStatusLabelId = 10005;

// Timers of the MainWindow: 1 the watchdog and subscription tick, 2 one fading step.
inline constexpr platform::TimerId kWatchdogTimer = 1;
inline constexpr platform::TimerId kFadeTimer = 2;
inline constexpr std::uint32_t kWatchdogPeriodMs = 2000;
inline constexpr std::uint32_t kFadePeriodMs = 100;

// ViewSelector values.
inline constexpr std::int32_t kViewNone = -1;
inline constexpr std::int32_t kViewList = 0;
inline constexpr std::int32_t kViewDetails = 1;
inline constexpr std::int32_t kViewWeb = 2;

// Height of the band at the bottom of the client area in which the logo and the connection text
// are painted.
inline constexpr int kStatusStripHeight = 50;

// --- Shell state (start values in brackets; InitInstance puts them back).
extern platform::WindowHandle MainWindow;     // (none) the top-level window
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
extern bool IsConnected;  // (false) a data-server session is up
extern bool SessionBusy;  // (false) a login or reconnection sequence is running
extern bool IsLeaving;    // (false) the exit sequence has begun
// (9000) command id of the last table item of the TablesMenu.
extern std::int32_t LastTableCommand;
// (empty) shown after "Connesso a" in the status strip; at most 127 characters.
inline constexpr int kConnectionInfoSize = 128;
extern char ConnectionInfoText[kConnectionInfoSize];
// ("Vers. 1.2.3 Build 44") the version shown in the StatusLabel at start.
extern std::u16string VersionText;
// (empty) the dotted program version, sent in the handshake.
inline constexpr int kVersionNumberSize = 64;
extern char VersionNumberText[kVersionNumberSize];

// The program's TcpConnection: made by WM_CREATE (not connected), deleted by WM_DESTROY; nullptr
// outside that span.
extern TcpConnection* DataConnection;

// The program's HttpTunnel, for a profile that reaches the data server through HTTP: made by
// WM_CREATE next to the DataConnection (no host, no loop), stopped and deleted by WM_DESTROY;
// nullptr outside that span.
extern HttpTunnel* DataTunnel;

// Refuses a second instance (bringing the first forward), registers the two window classes,
// creates the subscription sets, starts the socket layer and creates the MainWindow at the pocket
// screen's size; the shell state gets its start values first. show false leaves the window
// hidden. Returns 1 to run the loop, 0 (nothing left open but the socket layer) when another
// instance runs, a class can't be registered or the window can't be made.
int InitInstance(bool show);

// The program's entry point after the options: InitInstance, then the message loop with
// accelerator table 3 on the MainWindow, then the socket layer is shut down. Returns the quit
// code, or 0 when InitInstance refused.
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

// Hides the StatusLabel, then shows a modal message box and returns its answer (0 when no box
// can be shown).
int ShowMessageBox(platform::WindowHandle owner, std::u16string_view text,
                   std::u16string_view caption, platform::MessageBoxStyle style);

// A data-server session made directly, with the steps of the login's data-server phase and its
// success path: connects the DataConnection to address ("host:port"), sends "B<ticket>\r\n" and
// reads the greeting (at most timeoutMs), which must begin with "welcome "; then LastFeedTick =
// now, SubscribeTickCount = 0, IsConnected set, the tables of an earlier session released,
// "Aggiungi titolo...", "News" and "Lista Alert" enabled, the QuoteListView shown and the receive
// thread started with ReceiveThreadMain. Returns false, with IsConnected clear, the connection
// closed and nothing started, when there is no DataConnection, address or ticket is missing or
// too long (255 and 2047 characters), the connection fails, or no welcome arrives in time.
bool StartDataSession(const char* address, const char* ticket, int timeoutMs = 10000);
