// Web views: the pages of the WebView and the desktop browser.
#include "ui/WebViews.h"

#include "core/NumberText.h"
#include "platform/Browser.h"

void ShowChartPage(const char* code, const char* name) {
    (void)code;
    (void)name;
}

void ShowNewsPage() {}

void ShowAlertListPage() {}

void ShowWaitPage(const char* address) {
    (void)address;
}

bool OpenInBrowser(platform::WindowHandle owner, const char* address) {
    (void)owner;
    return address != nullptr && platform::OpenInDesktopBrowser(ToWide(address));
}
