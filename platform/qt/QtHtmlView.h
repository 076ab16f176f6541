// What the Qt back-end's HTML viewer (platform/qt/QtHtmlView.cpp) offers beyond the platform
// interface: its widget and the fetch time-out, for tests; the system itself never sees them.
#pragma once

#include <chrono>

#include "platform/Window.h"

class QTextBrowser;

namespace platform::qt {

// The browser widget that fills a viewer, or nullptr when the window is not a viewer.
QTextBrowser* HtmlBrowserOf(WindowHandle view);

// Whether the page or an image of the view is still being fetched.
bool HtmlViewFetching(WindowHandle view);

// How long a page may take before the error page shows: 30 s unless set.
void SetHtmlFetchTimeout(std::chrono::milliseconds timeout);

}  // namespace platform::qt
