// The shell's FeedView and SessionView: each effect handed to the presentation file that owns it.
#include "ui/ShellViews.h"

#include "feed/FeedView.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/ReportList.h"
#include "platform/TickCount.h"
#include "resources/ResourceIds.h"
#include "session/ReconnectSchedule.h"
#include "session/SessionView.h"
#include "ui/ApplicationShell.h"
#include "ui/ChangeHighlighting.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"
#include "ui/WebViews.h"

namespace {

using platform::WindowHandle;

// Bridge from the feed code to the shell. The class adds no fields: what its methods remember sits
// in the shell's globals, such as ViewMode, StaleData and LastQuoteTick.
class ShellFeedView final : public FeedView {
public:
    // The arrival is stamped for every line handed in, even one whose code no row shows, since the
    // parser reports nothing back. RefreshLiveState comes last, so it runs with the new tick set
    // and LostSinceQuote already cleared.
    void ShowQuoteLine(const char* line, int length) override {
        ::QuoteLineParser(line, length);
        LastQuoteTick = platform::GetTickCount();
        LostSinceQuote = false;
        if (StaleData) {
            RefreshLiveState();  // live again at the first quote
        }
    }
    RowRange VisibleRows() override { return ::VisibleRowRange(); }
    Instrument* RowInstrument(int row) override { return ::InstrumentAtRow(row); }
    Instrument* ShownDetailsInstrument() override { return DetailsInstrument; }

    void ShowStartMarker(WindowHandle mainWindow) override {
        // The session answered its handshake: a later loss starts the reconnections afresh.
        ResetReconnectSchedule();
        // -1 means that no table has been loaded yet. LoadMySecurities sets ViewMode to 0, so the
        // next start marker takes the other branch and keeps the table and its rows; a second pass
        // here would append the table items to the menu again.
        if (ViewMode == -1) {
            ListBackground = platform::ReportListBackground(QuoteListView);
            BuildFadeTables();
            BuildTablesMenu();
            // Position 1 counts from zero, so this is the second entry of ToolsMenu, not a command
            // id.
            platform::EnableMenuItem(ToolsMenu, 1, platform::MF_BYPOSITION | platform::MF_ENABLED);
            ViewSelector = kViewList;
            // The load must precede the refill, which makes its rows from the CurrentTable.
            LoadMySecurities();
            RefillQuoteList(kMySecuritiesTitle);
        } else {
            platform::SetTimer(mainWindow, kWatchdogTimer, kWatchdogPeriodMs);
        }
    }

    void ShowConnectionInfo() override { ::InvalidateStatusStrip(); }

    void ShowServerMessage(std::u16string_view text) override { QueueServerMessage(text); }
};

class ShellSessionView final : public SessionView {
public:
    bool FirstTableShown() override { return ViewMode != -1; }

    int ShowMessage(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                    platform::MessageBoxStyle style) override {
        return ::ShowMessageBox(owner, text, caption, style);
    }

    bool OpenPageInBrowser(WindowHandle owner, const char* address) override {
        return ::OpenInBrowser(owner, address);
    }

    void ShowSessionUp(bool newSession) override {
        // When the session is not a new one, the commands and the list keep their state; only the
        // status label and strip are touched.
        if (newSession) {
            EnableTablesCommand(kCommandAddSecurity, true);
            EnableToolsCommand(kCommandNews, true);
            EnableToolsCommand(kCommandAlertList, true);
            if (QuoteListView) {
                platform::ShowWindow(QuoteListView, true);
            }
        }
        if (StatusLabel) {
            platform::ShowWindow(StatusLabel, false);
        }
        ::InvalidateStatusStrip();
    }

    void CloseWebView() override {
        if (WebView) {
            platform::DestroyWindow(WebView);
            // Clearing the handle makes a second call do nothing and lets ShowPageInWebView see
            // that there is no view.
            WebView = platform::kNoWindow;
        }
    }

    void DestroyShellControls() override {
        if (MenuBar) {
            platform::DestroyWindow(MenuBar);
        }
        if (QuoteListView) {
            platform::DestroyWindow(QuoteListView);
        }
    }
};

// Both objects last until the program ends, because InstallShellViews hands out their addresses.
ShellFeedView FeedViewOfShell;
ShellSessionView SessionViewOfShell;

}  // namespace

void InstallShellViews() {
    SetFeedView(&FeedViewOfShell);
    SetSessionView(&SessionViewOfShell);
}
