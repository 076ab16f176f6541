// What the session shows: the effects of the login, the reconnection and the exit on the window,
// as an interface that the session declares and the window implements, so that the session never
// reaches into the layer above it. The session speaks in its own terms: progress texts, messages
// and a question with their captions, an address for the browser, the state of the connection.
// UI thread only.
#pragma once

#include <string_view>

#include "platform/Log.h"

// The longest progress text handed to ShowStatus, its terminator included: texts are cut to
// kStatusTextArea - 1 characters (a server's reply of any length may be one).
inline constexpr int kStatusTextArea = 1024;

// The icon of a message box.
enum class MessageKind { kInformation, kWarning, kError, kQuestion };

class SessionView {
public:
    virtual ~SessionView() = default;

    // Whether a table or My Securities has been shown since the start: the splash is gone, later
    // logins run without progress texts and the handshake asks for no exchange list.
    virtual bool FirstTableShown() = 0;

    // A progress text of the login (at most kStatusTextArea - 1 characters), shown over the
    // splash.
    virtual void ShowStatus(std::u16string_view text) = 0;

    // A modal message box over the window (the progress text hidden first), with an OK button and
    // the icon of kind; returns when it is closed.
    virtual void ShowMessage(std::u16string_view text, std::u16string_view caption,
                             MessageKind kind) = 0;

    // A modal question with "Sì" and "No" (the question icon); true for "Sì", false for "No", a
    // closed box or without a window.
    virtual bool AskYesNo(std::u16string_view text, std::u16string_view caption) = 0;

    // Opens an 8-bit http or https address in the desktop's browser. False, starting nothing,
    // when it can't (not such an address, or no browser started).
    virtual bool OpenPageInBrowser(const char* address) = 0;

    // A modal box with text and, under it, address as a read-only text the user can select and
    // copy (the browser could not open it); returns when it is closed. Nothing without a window.
    virtual void ShowAddressToCopy(std::u16string_view text, std::u16string_view caption,
                                   std::u16string_view address) = 0;

    // A login begins: the quote list hidden and the progress text shown. / It has ended: the
    // progress text hidden.
    virtual void ShowLoginStarted() = 0;
    virtual void ShowLoginEnded() = 0;

    // The wait cursor while a login or reconnection runs (true), back to normal (false).
    virtual void ShowBusy(bool busy) = 0;

    // A session has just come up: for a new one (a login or a direct data session) "Aggiungi
    // titolo...", "News" and "Lista Alert" enabled and the quote list shown; for that and a
    // resumed one (the reconnection) the progress text hidden and the status line shown anew.
    virtual void ShowSessionUp(bool newSession) = 0;

    // The connection's state changed (connected, lost, a reconnection's wait counting down): the
    // status line and the stale prices follow (ConnectionInfoText, IsConnected, ReconnectWaiting
    // and ReconnectWaitText; while the splash is up the wait may show as the progress text).
    virtual void ShowConnectionState() = 0;

    // The exit: the web page closed. Nothing without one.
    virtual void CloseWebView() = 0;

    // The exit: the window hidden, which runs no exit sequence again.
    virtual void HideWindow() = 0;
};

// The view the session's effects go to: the one SetSessionView installed (the window installs its
// own), else a blank view: no table shown, no text or box, every question answered "No", no
// browser, nothing to hide.
SessionView& CurrentSessionView();

// Installs view (kept, not owned, until the next call); nullptr brings the blank view back.
void SetSessionView(SessionView* view);

// A login the user asked for runs (DoLogin sets it for its length): its progress texts are shown
// also after the first table. False at start.
extern bool LoginProgressShown;

// A progress text of the login or the bring-up (8-bit, in the program's code page): written to the
// log at level (a text that names the tunnel's session id goes there only at Debug), and shown
// (converted, cut to kStatusTextArea - 1 characters) only while no table has been shown or
// LoginProgressShown holds; other logins and reconnections run silently. Never fails.
void ShowLoginStatus(std::string_view text, platform::LogLevel level = platform::LogLevel::Info);
