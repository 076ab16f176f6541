// Commands and views: the MainWindow's menu commands and custom messages.
#include "ui/Commands.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

#include "core/NumberText.h"
#include "feed/FeedDispatcher.h"
#include "feed/FrameFeedLines.h"
#include "feed/Subscriptions.h"
#include "net/HttpTunnel.h"
#include "net/TcpConnection.h"
#include "platform/CodePage.h"
#include "platform/Cursor.h"
#include "platform/HtmlView.h"
#include "platform/Log.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "platform/TickCount.h"
#include "session/DataSession.h"
#include "session/ExitSequence.h"
#include "session/LoginSequence.h"
#include "session/ReconnectSchedule.h"
#include "session/SettingsStore.h"
#include "ui/ApplicationShell.h"
#include "ui/DetailsView.h"
#include "ui/InstrumentSearch.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"
#include "ui/WebViews.h"

namespace {

using platform::LParam;
using platform::LResult;
using platform::Message;
using platform::WindowHandle;
using platform::WParam;

// A missing menu is passed over, so the menu functions below can run before the menus exist.
void EnableIn(platform::MenuHandle menu, std::uint32_t command, bool enabled) {
    if (menu) {
        platform::EnableMenuItem(
            menu, command,
            platform::MF_BYCOMMAND | (enabled ? platform::MF_ENABLED : platform::MF_GRAYED));
    }
}

// Enables the whole range, the last id included. An item that has to stay greyed, such as the
// table on show, must therefore be disabled after this has run.
void EnableTableItems() {
    for (std::int32_t id = kTableCommandBase; id <= LastTableCommand; ++id) {
        EnableIn(TablesMenu, static_cast<std::uint32_t>(id), true);
    }
}

// The QuoteListView in front of the other views.
void BringListForward() {
    // OnDeleteSelected acts only while this value is set, so Delete does nothing behind the
    // details or a web page.
    ViewSelector = kViewList;
    ShowDetails(nullptr);
    if (WebView) {
        platform::ShowWindow(WebView, false);
    }
    if (QuoteListView) {
        platform::ShowWindow(QuoteListView, true);
        platform::InvalidateRect(QuoteListView, nullptr, false);
        platform::SetFocus(QuoteListView);
    }
}

// Needs a session. With a WebView the page is opened by a posted message, after the menu command
// has returned; without one the address goes to the external browser, and a failure there is
// reported with the last socket error number.
void OnNews(WindowHandle window) {
    if (!IsConnected) {
        ShowMessageBox(window, u"Occorre prima effettuare il login.", u"Informazioni",
                       platform::MB_OK | platform::MB_ICONINFORMATION);
    } else if (WebView) {
        platform::PostMessage(window, WM_SHOW_NEWS, 0, 0);
    } else if (!OpenInBrowser(window, NewsUrl)) {
        const std::string text = "Errore " + std::to_string(platform::GetSocketLastError());
        ShowMessageBox(window, ToWide(text), u"Errore", platform::MB_OK);
    }
}

void OnMySecurities(WindowHandle window) {
    // With My Securities already current the rows are kept and only the view is brought back. In
    // both cases the posted message leads to ShowTableView, which picks the menu pattern from
    // ViewMode.
    if (ViewMode != 0) {
        LoadMySecurities();
        RefillQuoteList(kMySecuritiesTitle);
    }
    platform::PostMessage(window, WM_SHOW_TABLE, 0, 0);
}

// Two notices share this message, told apart by wParam: received bytes are framed into lines and
// passed to the dispatcher, and a lost connection leads to a reconnection. Other values are
// ignored.
void OnFeedData(WParam wParam) {
    if (wParam == kFeedDataNotice) {
        // In tunnel mode the bytes are in the buffer of the tunnel's inner connection.
        TcpConnection* source = DataConnection;
        // The tunnel may already be gone when the notice is handled; source is then null and
        // nothing is framed.
        if (UseTunnel) {
            source = DataTunnel != nullptr ? DataTunnel->innerConnection.get() : nullptr;
        }
        if (source != nullptr) {
            FrameFeedLines(source->Buffer(), MakeDispatcherSink(&MainWindow));
        }
    } else if (wParam == kFeedLossNotice) {
        // A loss during the exit, or with no session up, starts no reconnection. The message is
        // posted because OnReconnect blocks through a whole login, which should not run inside the
        // handling of this notice.
        if (!IsLeaving && IsConnected) {
            platform::Log(platform::LogLevel::Info, "session: lost; reconnecting");
            platform::PostMessage(MainWindow, WM_RECONNECT, 0, 0);
        }
    }
}

// lParam is a pointer to a zero-terminated narrow text, which has to stay alive until this message
// has been handled.
void OnSetStatus(LParam lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    if (text == nullptr) {
        return;
    }
    // A server's reply of any length may arrive here; the label shows its first 1023 characters.
    char16_t wide[kStatusTextArea];
    // The bounded search never reads past the part that can be shown, however long the text is.
    const std::size_t length = ::strnlen(text, kStatusTextArea - 1);
    const int count =
        platform::MultiByteToWide(std::string_view(text, length), wide, kStatusTextArea);
    // A negative count would turn into a huge length in the cast, so it is raised to 0 and gives
    // an empty text.
    SetStatusText(std::u16string_view(wide, static_cast<std::size_t>(std::max(count, 0))));
}

// No reconnection waits any more: a login or a reconnection runs now.
void StopReconnectWait() {
    // With no wait pending there is no timer to stop and no strip text to change, so callers can
    // run this unconditionally.
    if (ReconnectWaiting) {
        CancelReconnectWait();
        if (MainWindow) {
            platform::KillTimer(MainWindow, kReconnectTimer);
        }
        InvalidateStatusStrip();
    }
}

void OnDoLogin() {
    // SessionBusy is shared with OnReconnect, so a login and a reconnection never run inside one
    // another. The failure box below handles messages while it is open, and a WM_DO_LOGIN or
    // WM_RECONNECT arriving then is dropped.
    if (SessionBusy) {
        return;
    }
    // "Login..." tries at once, whatever reconnection was waiting.
    StopReconnectWait();
    SessionBusy = true;
    if (QuoteListView) {
        platform::ShowWindow(QuoteListView, false);
    }
    if (StatusLabel) {
        platform::ShowWindow(StatusLabel, true);
    }
    platform::ShowWaitCursor();
    // The old session is closed before the new login, so the sequence does not start on top of a
    // live one.
    CloseSession();
    const LoginResult result = RunLoginSequence();
    platform::HideWaitCursor();
    if (result == kLoginFailed) {
        ShowMessageBox(MainWindow, u"Login fallito", u"Errore",
                       platform::MB_OK | platform::MB_ICONERROR);
        // A failed login leaves no half-open data connection behind. No retry is scheduled here,
        // unlike in OnReconnect: the user has been told and can choose "Login..." again.
        if (DataConnection != nullptr) {
            DataConnection->Close();
        }
        IsConnected = false;
    } else if (result == kLoggedIn) {
        // A moment for the data server to settle its side of the session.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EnterConnectedState(true);
    }
    if (StatusLabel) {
        platform::ShowWindow(StatusLabel, false);
    }
    SessionBusy = false;
}

// A lost session is closed, the strip says so, and the login runs again; a failed attempt is
// followed by the next one after the schedule's wait, which the status line counts down.
void OnReconnect() {
    // The message may have been posted before a login started or the exit began, so both are
    // tested on arrival and not only where it was posted.
    if (SessionBusy || IsLeaving) {
        return;
    }
    StopReconnectWait();
    SessionBusy = true;
    platform::ShowWaitCursor();
    if (CloseSession()) {
        std::strcpy(ConnectionInfoText, "(?)");
        InvalidateStatusStrip();
    }
    const LoginResult result = RunLoginSequence();
    platform::HideWaitCursor();
    // A failure here shows no box, since the attempts go on unattended: the next wait is
    // scheduled, and the timer runs until ReconnectTick or StopReconnectWait kills it.
    if (result == kLoginFailed) {
        const std::uint32_t wait = ScheduleReconnect(platform::GetTickCount());
        platform::Log(platform::LogLevel::Info,
                      "reconnection: attempt " + std::to_string(ReconnectFailures) +
                          " failed; the next in " + std::to_string((wait + 999) / 1000) + " s");
        platform::SetTimer(MainWindow, kReconnectTimer, kReconnectTickMs);
        // The first countdown text appears at once instead of one tick later.
        ShowReconnectWait();
    } else if (result == kLoggedIn) {
        // The sleep blocks the UI thread, so messages wait in the queue until the session has been
        // entered.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EnterConnectedState(false);
    } else if (StatusLabel) {
        // Any other result schedules no further attempt; only the progress label is taken away.
        platform::ShowWindow(StatusLabel, false);
    }
    SessionBusy = false;
}

// "Login...": the remembered credentials into the dialog, and what was confirmed back into the
// settings before the login starts.
void OnLogin(WindowHandle window) {
    // One key serves both steps: LoadCredentials opens it, and SaveCredentials writes through it
    // once the dialog is confirmed.
    RegistryKey key;
    if (ViewSelector == kViewWeb) {
        ViewSelector = kViewNone;
        if (WebView) {
            platform::HtmlClear(WebView);
            platform::ShowWindow(WebView, false);
        }
    }
    LoadCredentials(key);
    if (!key.IsOpen()) {
        // The dialog opens empty and nothing will be kept: the user is told why.
        const std::u16string problem = SettingsFileProblemText();
        if (!problem.empty()) {
            ShowMessageBox(MainWindow ? MainWindow : window, problem, u"Impostazioni",
                           platform::MB_OK | platform::MB_ICONWARNING);
        }
    }
    // Cancelling leaves the stored credentials and the running session untouched. On confirmation
    // the login is posted, so it starts after the dialog has closed and this command has returned.
    if (RunLoginDialog(MainWindow ? MainWindow : window) == platform::IDOK) {
        SaveCredentials(key);
        platform::PostMessage(MainWindow ? MainWindow : window, WM_DO_LOGIN, 0, 0);
    }
}

// "Guida": with a session up the quotes stop while the help is read; before any login the menu
// stays as it is and nothing reaches a server.
void OnHelp() {
    if (IsConnected) {
        UnsubscribeAll();
        EnableToolsCommand(kCommandNews, true);
        EnableToolsCommand(kCommandAlertList, true);
        // The table items become selectable again, which gives the user a way back from the help
        // page to the quotes.
        ApplyMenuPatternA();
    }
    ShowWaitPage(HelpUrl);
}

// lParam is the Instrument to show, passed as a bare pointer, so the Instrument must still exist
// when the message is handled. The list and the WebView are hidden first, leaving the details view
// alone in the window.
void OnShowDetails(LParam lParam) {
    ViewSelector = kViewDetails;
    if (QuoteListView) {
        platform::ShowWindow(QuoteListView, false);
    }
    if (WebView) {
        platform::ShowWindow(WebView, false);
    }
    EnableToolsCommand(kCommandAlertList, true);
    ApplyMenuPatternA();
    ShowDetails(reinterpret_cast<Instrument*>(lParam));
    // Subscribing comes last, once the new view is in place, as it does in ShowTableCommand and
    // ShowTableView.
    Subscribe(true);
}

}  // namespace

namespace {

// The server's messages not shown yet, oldest first, and whether a box is open for one.
std::deque<std::u16string> PendingServerMessages;
// An open message box runs its own message loop, so a further WM_SHOW_SERVER_MESSAGE can enter
// ShowServerMessages again. This flag turns that nested call away, and the outer loop shows the
// new text.
bool ServerMessageShowing = false;

}  // namespace

void QueueServerMessage(std::u16string_view text) {
    // The text is copied, so the caller's buffer may go once this returns. Without a MainWindow
    // the message stays queued until a later one triggers the showing.
    PendingServerMessages.emplace_back(text);
    if (MainWindow) {
        platform::PostMessage(MainWindow, WM_SHOW_SERVER_MESSAGE, 0, 0);
    }
}

void ShowServerMessages() {
    // One box at a time: the messages that arrive while it is open follow it.
    if (ServerMessageShowing) {
        return;
    }
    ServerMessageShowing = true;
    // The queue is tested again after every box, which picks up what arrived while it was open.
    while (!PendingServerMessages.empty()) {
        // The entry is taken off the queue before the box opens, because the queue can change
        // while the box is up.
        const std::u16string text = std::move(PendingServerMessages.front());
        PendingServerMessages.pop_front();
        // The box is opened directly and not through ShowMessageBox, so a visible StatusLabel
        // stays as it is.
        platform::MessageBox(platform::kNoWindow, text, u"Attenzione !",
                             platform::MB_OK | platform::MB_ICONWARNING |
                                 platform::MB_SETFOREGROUND | platform::MB_TOPMOST);
    }
    ServerMessageShowing = false;
}

void ResetServerMessages() {
    PendingServerMessages.clear();
    ServerMessageShowing = false;
}

std::u16string ReconnectWaitText() {
    const std::uint32_t left = ReconnectRemainingMs(platform::GetTickCount());
    // Rounding up keeps the countdown from reaching 0 while time is left: 1 ms shows 1 s, 1001 ms
    // shows 2 s.
    const std::uint32_t seconds = (left + 999) / 1000;
    return u"Riconnessione tra " + std::u16string(ToWide(std::to_string(seconds))) + u" s...";
}

void ShowReconnectWait() {
    if (ViewMode == -1) {
        // Still on the splash: the progress label says it.
        SetStatusText(ReconnectWaitText());
    } else {
        InvalidateStatusStrip();
    }
}

void ReconnectTick() {
    // A timer that outlives its wait, or runs on into the exit, stops itself here.
    if (!ReconnectWaiting || IsLeaving) {
        CancelReconnectWait();
        platform::KillTimer(MainWindow, kReconnectTimer);
        return;
    }
    // The wait is ended and the timer killed before the message is posted, so one wait leads to
    // one attempt and later ticks do not post another.
    if (ReconnectRemainingMs(platform::GetTickCount()) == 0) {
        CancelReconnectWait();
        platform::KillTimer(MainWindow, kReconnectTimer);
        platform::PostMessage(MainWindow, WM_RECONNECT, 0, 0);
        return;
    }
    ShowReconnectWait();
}

void EnableToolsCommand(std::uint32_t command, bool enabled) {
    EnableIn(ToolsMenu, command, enabled);
}

void EnableTablesCommand(std::uint32_t command, bool enabled) {
    EnableIn(TablesMenu, command, enabled);
}

// The pattern for everything but My Securities: that item can be chosen, and adding a security is
// off because additions belong to that list. All table items are enabled, so a caller showing a
// table greys its item afterwards.
void ApplyMenuPatternA() {
    if (!TablesMenu) {
        return;
    }
    EnableTablesCommand(kCommandMySecurities, true);
    EnableTablesCommand(kCommandAddSecurity, false);
    EnableTableItems();
}

// The reverse of ApplyMenuPatternA, for when My Securities is on show: its own item is greyed and
// adding a security is allowed.
void ApplyMenuPatternB() {
    if (!TablesMenu) {
        return;
    }
    EnableTablesCommand(kCommandMySecurities, false);
    EnableTablesCommand(kCommandAddSecurity, true);
    EnableTableItems();
}

// A table that can't be selected returns false before the list, the view or the menus are touched.
bool ShowTableCommand(int n) {
    if (!SelectTable(n)) {
        return false;
    }
    RefillQuoteList(TableList.KeyAt(n) != nullptr ? TableList.KeyAt(n) : "");
    BringListForward();
    EnableToolsCommand(kCommandNews, true);
    EnableToolsCommand(kCommandAlertList, true);
    ApplyMenuPatternA();
    // This must follow ApplyMenuPatternA, which enables every table item; in the other order the
    // table on show could be chosen again.
    EnableTablesCommand(static_cast<std::uint32_t>(kTableCommandBase + n), false);
    Subscribe(true);
    return true;
}

// Brings the list back with the rows it already holds, without refilling it, and sets the menus to
// match ViewMode.
void ShowTableView() {
    BringListForward();
    EnableToolsCommand(kCommandNews, true);
    EnableToolsCommand(kCommandAlertList, true);
    if (ViewMode == 0) {
        ApplyMenuPatternB();
    } else {
        ApplyMenuPatternA();
        // For a table ViewMode is itself the command id, so 9003 greys the item of table 3. At -1
        // nothing has been shown yet and no item is greyed.
        if (ViewMode > 0) {
            EnableTablesCommand(static_cast<std::uint32_t>(ViewMode), false);
        }
    }
    Subscribe(true);
}

namespace {

// Delete: in My Securities with the list shown, the selected row's "Elimina", question and all;
// anywhere else, or with no row selected, nothing.
void OnDeleteSelected(WindowHandle window) {
    if (ViewMode != 0 || ViewSelector != kViewList || !QuoteListView) {
        return;
    }
    const int row = platform::SelectedRow(QuoteListView);
    // A negative row means no selection, and a row may also carry no Instrument; either way
    // nothing is deleted.
    if (Instrument* instrument = row >= 0 ? InstrumentAtRow(row) : nullptr) {
        DeleteFromMySecurities(window, instrument);
    }
}

}  // namespace

LResult HandleCommand(WindowHandle window, WParam wParam, LParam lParam) {
    // The command id is the low word only. The high word tells a menu choice from an accelerator
    // key, so without the mask a shortcut would not match its command.
    const auto id = static_cast<std::uint32_t>(wParam & 0xFFFFu);
    // The table items are tested ahead of the switch because their number is known only at run
    // time. The upper bound is compared in 64 bits so that the unsigned id and the signed
    // LastTableCommand compare by value. The command counts as handled even if the table can't be
    // selected.
    if (id >= static_cast<std::uint32_t>(kTableCommandBase) &&
        static_cast<std::int64_t>(id) <= LastTableCommand) {
        ShowTableCommand(static_cast<int>(id) - kTableCommandBase);
        return 0;
    }
    switch (id) {
        case kCommandClose:
            // Both messages are sent, not posted, so the deactivation is fully handled before the
            // close. The window may be gone after the second one, and nothing uses it from there
            // on.
            platform::SendMessage(window, platform::WM_ACTIVATE, platform::WA_INACTIVE,
                                  static_cast<LParam>(window.value));
            platform::SendMessage(window, platform::WM_CLOSE, 0, 0);
            return 0;
        case kCommandExit:
            ExitSequence();
            return 0;
        case kCommandLogin:
            OnLogin(window);
            return 0;
        case kCommandNews:
            OnNews(window);
            return 0;
        case kCommandAddSecurity:
            RunInstrumentSearch(window);
            return 0;
        case kCommandAlertList:
            ShowAlertListPage();
            return 0;
        case kCommandMySecurities:
            OnMySecurities(window);
            return 0;
        case kCommandHelp:
            OnHelp();
            return 0;
        case kCommandDeleteSelected:
            OnDeleteSelected(window);
            return 0;
        default:
            return platform::DefaultWindowProcedure(window, platform::WM_COMMAND, wParam, lParam);
    }
}

bool IsCustomMessage(Message message) {
    // The range test relies on the message numbers from WM_FEED_DATA to WM_SHOW_SERVER_MESSAGE
    // being consecutive. A new message has to lie within it, or be named here like WM_EXIT_APP,
    // and needs a case in HandleCustomMessage.
    return message == WM_EXIT_APP || (message >= WM_FEED_DATA && message <= WM_SHOW_SERVER_MESSAGE);
}

// Every message answers 0, so a sender learns nothing from the result, and a number without a case
// is silently ignored.
LResult HandleCustomMessage(WindowHandle window, Message message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_EXIT_APP:
            ExitSequence();
            break;
        case WM_FEED_DATA:
            OnFeedData(wParam);
            break;
        case WM_SET_STATUS:
            OnSetStatus(lParam);
            break;
        case WM_DO_LOGIN:
            OnDoLogin();
            break;
        case WM_SHOW_SEARCH_RESULTS:
            ShowSearchResults(window);
            break;
        case WM_SHOW_TABLE:
            ShowTableView();
            break;
        case WM_SHOW_DETAILS:
            OnShowDetails(lParam);
            break;
        case WM_SHOW_NEWS:
            ShowNewsPage();
            break;
        case WM_RECONNECT:
            OnReconnect();
            break;
        case WM_RELEASE_AND_QUIT:
            ReleaseAndQuit();
            break;
        case WM_SHOW_SERVER_MESSAGE:
            ShowServerMessages();
            break;
        default:
            break;
    }
    return 0;
}
