// What the session shows: the effects of the login, the reconnection and the exit on the window,
// as an interface that the session declares and the presentation layer implements
// (ui/ShellViews.cpp), so that the session never reaches into the layer above it. Progress texts
// go to the MainWindow as WM_SET_STATUS (core/MainWindow.h). UI thread only.
#pragma once

#include <string_view>

#include "platform/MessageBox.h"
#include "platform/Window.h"

class SessionView {
public:
    virtual ~SessionView() = default;

    // Whether a table or My Securities has been shown since the start: the splash is gone, later
    // logins run without progress texts and the handshake asks for no exchange list.
    virtual bool FirstTableShown() = 0;

    // Hides the StatusLabel, then shows a modal message box and returns its answer (0 when no
    // box can be shown).
    virtual int ShowMessage(platform::WindowHandle owner, std::u16string_view text,
                            std::u16string_view caption, platform::MessageBoxStyle style) = 0;

    // Opens an 8-bit http or https address in the desktop's browser. False, starting nothing,
    // when it can't (see OpenInBrowser of the web views).
    virtual bool OpenPageInBrowser(platform::WindowHandle owner, const char* address) = 0;

    // A session has just come up: for a new one (a login or a direct data session) "Aggiungi
    // titolo...", "News" and "Lista Alert" enabled and the quote list shown; for that and a
    // resumed one (the reconnection) the StatusLabel hidden and the status strip repainted.
    virtual void ShowSessionUp(bool newSession) = 0;

    // The exit: the WebView destroyed. Nothing without one.
    virtual void CloseWebView() = 0;

    // The MainWindow's teardown: the menu bar and the quote list destroyed.
    virtual void DestroyShellControls() = 0;
};

// The view the session's effects go to: the one SetSessionView installed (the shell installs its
// own whenever its state is reset), else a blank view: no table shown, no box (answer 0), no
// browser, nothing to show or destroy.
SessionView& CurrentSessionView();

// Installs view (kept, not owned, until the next call); nullptr brings the blank view back.
void SetSessionView(SessionView* view);
