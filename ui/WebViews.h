// Web views: the chart, news, alert-list and help pages shown in the MainWindow's WebView (a
// loading text at once, then the page's address), and opening an address in the desktop's
// browser. Touches the shell's ViewSelector and views, the menu, the subscriptions ("YS-*") and
// the details view. UI thread only.
#pragma once

#include "platform/Window.h"

// The chart page of an instrument: code its webCode, name its display name (8-bit texts).
void ShowChartPage(const char* code, const char* name);

// The news page at NewsUrl (WM_SHOW_NEWS).
void ShowNewsPage();

// The list of the user's alerts at the alert server (command "Lista Alert").
void ShowAlertListPage();

// The wait page, then the (8-bit) address; the help page of command "Guida". Sends nothing to the
// server and leaves the menu alone.
void ShowWaitPage(const char* address);

// Opens an 8-bit address in the desktop's browser; true when the browser was started.
bool OpenInBrowser(platform::WindowHandle owner, const char* address);
