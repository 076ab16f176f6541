// What the session shows: the effects of the login, the reconnection and the exit on the window,
// declared here so that the session never reaches into the presentation layer, and defined there
// (ui/). Progress texts go to the MainWindow as WM_SET_STATUS (core/MainWindow.h). UI thread only.
#pragma once

#include <string_view>

#include "platform/MessageBox.h"
#include "platform/Window.h"

// Whether a table or My Securities has been shown since the start (ViewMode is no longer -1): the
// splash is gone, later logins run without progress texts and the handshake asks for no exchange
// list. (ui/ApplicationShell.cpp)
bool FirstTableShown();

// Hides the StatusLabel, then shows a modal message box and returns its answer (0 when no box
// can be shown). (ui/ApplicationShell.cpp)
int ShowMessageBox(platform::WindowHandle owner, std::u16string_view text,
                   std::u16string_view caption, platform::MessageBoxStyle style);

// Opens an 8-bit http or https address of at most 1024 characters in the desktop's browser
// (owner is not needed there). Returns false, starting nothing, for a missing, longer or other
// address, or when the desktop could not start a browser. (ui/WebViews.cpp)
bool OpenInBrowser(platform::WindowHandle owner, const char* address);

// The window of a session that has just come up: for a new session (a login or a direct data
// session) "Aggiungi titolo...", "News" and "Lista Alert" enabled and the QuoteListView shown; for
// both that and a resumed one (the reconnection) the StatusLabel hidden and the status strip
// repainted. (ui/Commands.cpp)
void ShowSessionUp(bool newSession);

// The exit: the WebView destroyed (its handle cleared). Nothing without one. (ui/WebViews.cpp)
void CloseWebView();

// The MainWindow's teardown: the MenuBar and the QuoteListView destroyed. (ui/ApplicationShell.cpp)
void DestroyShellControls();
