// The application shell: InitInstance, the message loop, the MainWindow's routing, layout and
// painting, its place and size kept in the settings between runs, and the StatusLabel.
#include "ui/ApplicationShell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/NumberText.h"
#include "feed/FeedDispatcher.h"
#include "feed/Subscriptions.h"
#include "net/TcpConnection.h"
#include "platform/Accelerators.h"
#include "platform/AtomicFile.h"
#include "platform/Documents.h"
#include "platform/HtmlView.h"
#include "platform/Paint.h"
#include "platform/ProgramVersion.h"
#include "platform/Registry.h"
#include "platform/ReportList.h"
#include "platform/SingleInstance.h"
#include "platform/TickCount.h"
#include "resources/Resources.h"
#include "session/DataSession.h"
#include "session/ExitSequence.h"
#include "session/LoginSequence.h"
#include "session/NetworkBringUp.h"
#include "session/ReconnectSchedule.h"
#include "session/SettingsStore.h"
#include "ui/AlertSetup.h"
#include "ui/ChangeHighlighting.h"
#include "ui/ColumnWidths.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"
#include "ui/DibImage.h"
#include "ui/InstrumentSearch.h"
#include "ui/QuoteListView.h"
#include "ui/ShellViews.h"
#include "ui/Tables.h"

platform::WindowHandle MenuBar;
platform::MenuHandle ToolsMenu;
platform::MenuHandle TablesMenu;
platform::WindowHandle QuoteListView;
platform::WindowHandle StatusLabel;
platform::WindowHandle WebView;
std::int32_t ViewMode = -1;
std::int32_t ViewSelector = kViewList;
std::int32_t LastTableCommand = kTableCommandBase;

namespace {

using platform::LParam;
using platform::LResult;
using platform::Message;
using platform::Rect;
using platform::WindowHandle;
using platform::WParam;

// The logo bitmap's size when it could not be loaded: the status strip keeps its layout.
constexpr int kLogoWidth = 79;
constexpr int kLogoHeight = 12;
// The pocket shell's menu bar, when there is none to measure.
constexpr int kDefaultMenuBarHeight = 26;
// A grey that reads on the white (4.9 : 1); the pocket screen's lighter 0x909090 does not.
constexpr platform::Colour kStripTextColour = 0x707070;

int LogoWidth() {
    return LogoImage.IsEmpty() ? kLogoWidth : LogoImage.Width();
}
int LogoHeight() {
    return LogoImage.IsEmpty() ? kLogoHeight : LogoImage.Height();
}

// The height of the menu bar along the bottom of the client area.
int MenuBarHeight() {
    platform::ScreenRect bar;
    if (MenuBar && platform::GetMenuBarRect(MenuBar, &bar) && bar.bottom > bar.top) {
        return bar.bottom - bar.top;
    }
    return kDefaultMenuBarHeight;
}

// The client area above the menu bar: what the device's client area was (its bar lay outside).
Rect UsableClientArea() {
    Rect client;
    if (!platform::GetClientRect(MainWindow, &client)) {
        return {};
    }
    client.bottom = std::max(client.top, client.bottom - MenuBarHeight());
    return client;
}

// The MainWindow's place and size on the screen (its client area), kept in the settings between
// runs. A stored size smaller than the pocket screen's or absurdly large is not used.
constexpr std::u16string_view kWindowLeftValue = u"WindowLeft";
constexpr std::u16string_view kWindowTopValue = u"WindowTop";
constexpr std::u16string_view kWindowWidthValue = u"WindowWidth";
constexpr std::u16string_view kWindowHeightValue = u"WindowHeight";
constexpr int kLargestWindowSide = 16384;
constexpr int kFarthestWindowPlace = 1 << 20;

// The main window comes back where and as big as the user left it: the remembered place and size
// go into the window's creation values when the settings hold a usable one; else the window
// system chooses.
void LoadWindowGeometry(platform::WindowSpec* window) {
    RegistryKey key;
    if (!key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath)) {
        return;
    }
    const int width = key.ReadNumber(kWindowWidthValue, 0);
    const int height = key.ReadNumber(kWindowHeightValue, 0);
    if (width < platform::kDefaultWindowWidth || width > kLargestWindowSide ||
        height < platform::kDefaultWindowHeight || height > kLargestWindowSide) {
        return;
    }
    window->width = width;
    window->height = height;
    const int left = key.ReadNumber(kWindowLeftValue, platform::kUseDefault);
    const int top = key.ReadNumber(kWindowTopValue, platform::kUseDefault);
    // The window system places a window that no screen would show.
    if (std::abs(static_cast<long long>(left)) <= kFarthestWindowPlace &&
        std::abs(static_cast<long long>(top)) <= kFarthestWindowPlace) {
        window->x = left;
        window->y = top;
    }
}

void SaveWindowGeometry(WindowHandle window) {
    Rect area;
    if (!platform::GetWindowRect(window, &area) || area.IsEmpty()) {
        return;
    }
    RegistryKey key;
    if (!key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath)) {
        return;
    }
    RegistryWrites writes;
    writes.Number(kWindowLeftValue, area.left);
    writes.Number(kWindowTopValue, area.top);
    writes.Number(kWindowWidthValue, area.Width());
    writes.Number(kWindowHeightValue, area.Height());
    key.Write(writes);
}

void PlaceStatusLabel(const Rect& usable) {
    int lineHeight = 16;
    if (auto context = platform::GetDC(MainWindow)) {
        lineHeight = std::max(1, context->TextExtent(u"Hqt").height);
        platform::ReleaseDC(MainWindow, std::move(context));
    }
    const int top = usable.bottom - 2 * lineHeight - MenuBarHeight() - 3;
    platform::MoveWindow(StatusLabel, 16, std::max(0, top), std::max(0, usable.right - 36),
                         std::max(0, 2 * lineHeight - 2), true);
}

// The version texts from the program file's version record; without one both keep their start
// values.
void FormatVersionTexts() {
    platform::FileVersion version;
    if (!platform::ReadProgramVersion(&version)) {
        return;
    }
    char text[kVersionNumberSize];
    std::snprintf(text, sizeof text, "Ver. %u.%u.%u Build %u", unsigned{version.major},
                  unsigned{version.minor}, unsigned{version.patch}, unsigned{version.build});
    VersionText = ToWide(text);
    std::snprintf(VersionNumberText, kVersionNumberSize, "%u.%u.%u.%u", unsigned{version.major},
                  unsigned{version.minor}, unsigned{version.patch}, unsigned{version.build});
}

// What the status strip showed when it was last painted.
std::u16string PaintedStripText;

// How long the feed has been silent, in ms (unsigned, so that the tick count's wrap does no harm).
std::uint32_t FeedSilenceMs() {
    return platform::GetTickCount() - LastFeedTick.load();
}

// text as it fits in width pixels of context's font: whole, or cut with "..." after it (nothing
// when not even that fits), so that a narrow window's strip ends readably before the logo.
std::u16string FittedText(const platform::PaintContext& context, std::u16string_view text,
                          int width) {
    if (context.TextExtent(text).width <= width) {
        return std::u16string(text);
    }
    constexpr std::u16string_view kEllipsis = u"...";
    // The longest start of the text that fits with the ellipsis: widths grow with the length.
    std::size_t low = 0;
    std::size_t high = text.size();
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        const std::u16string candidate =
            std::u16string(text.substr(0, middle)) + std::u16string(kEllipsis);
        if (context.TextExtent(candidate).width <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    std::u16string fitted(text.substr(0, low));
    fitted += kEllipsis;
    return context.TextExtent(fitted).width <= width ? fitted : std::u16string();
}

void PaintMainWindow(WindowHandle window) {
    auto context = platform::BeginPaint(window);
    if (context == nullptr) {
        return;
    }
    if (ViewMode != -1 || IsConnected) {
        const Rect area = UsableClientArea();
        const platform::Point logo{area.right - LogoWidth() - area.left - 5,
                                   area.bottom - LogoHeight() - 30};
        LogoImage.DrawAt(*context, logo, false);
        const platform::Colour previous = context->SetTextColour(kStripTextColour);
        PaintedStripText = StatusStripText();
        context->TextOut({area.left + 5, logo.y},
                         FittedText(*context, PaintedStripText, logo.x - 5 - (area.left + 5)));
        if (previous != platform::kInvalidColour) {
            context->SetTextColour(previous);
        }
    } else {
        SplashImage.DrawAt(*context, {0, 0}, false);
    }
    platform::EndPaint(window, std::move(context));
}

LResult OnCreate(WindowHandle window) {
    MainWindow = window;
    InitListViewControls();

    const std::vector<platform::MenuItem> menu = LoadMenuResource(IDR_MAIN_MENU);
    const MenuBarRecord* record = LoadMenuBarRecord(IDR_MAIN_MENU);
    if (record != nullptr && menu.size() > static_cast<std::size_t>(record->dropDownIndex)) {
        platform::MenuHandle dropDown = platform::CreateMenuFromItems(
            menu[static_cast<std::size_t>(record->dropDownIndex)].items);
        WindowHandle bar = platform::CreateMenuBar(window, LoadResourceString(record->textString),
                                                   record->buttonCommand, dropDown);
        if (bar) {
            ToolsMenu = platform::MenuBarDropDown(bar, record->buttonCommand);
            TablesMenu = platform::GetSubMenu(ToolsMenu, 1);
            MenuBar = bar;
        } else if (dropDown) {
            platform::DestroyMenu(dropDown);
        }
    }
    platform::SetWindowAccelerators(window, LoadAcceleratorTable(IDR_ACCELERATORS));
    // A picture that can't be loaded stays empty and draws nothing; the program runs on.
    LoadProgramImages();

    QuoteListView = CreateReportList(window, kQuoteListId, true);

    FormatVersionTexts();
    platform::WindowSpec label;
    label.className = kStatusLabelClass;
    label.text = VersionText;
    label.x = 16;
    label.parent = window;
    label.id = kStatusLabelId;
    StatusLabel = platform::CreateWindow(label);

    platform::InitHtmlControl();
    platform::WindowSpec web;
    web.className = platform::kHtmlViewClass;
    web.style = platform::WindowStyle::Child | platform::WindowStyle::Visible;
    web.x = 0;
    web.y = 0;
    web.width = 0;
    web.height = 0;
    web.parent = window;
    WebView = platform::CreateWindow(web);
    if (WebView) {
        platform::ShowWindow(WebView, false);
    }
    if (QuoteListView) {
        platform::ShowWindow(QuoteListView, false);
    }
    Rect client;
    platform::GetClientRect(window, &client);
    const Rect usable = UsableClientArea();
    CreateDetailsView(window, usable);
    LayOutMainWindow();
    platform::ShowWindow(StatusLabel, true);

    CreateDataConnections();
    return 0;
}

LResult OnNotify(WindowHandle window, LParam lParam) {
    const auto* header = reinterpret_cast<const platform::NotifyHeader*>(lParam);
    if (header == nullptr) {
        return 0;
    }
    const bool shellList =
        header->id == kQuoteListId || header->id == kDetailsListId || header->id == kBookListId;
    if (shellList && header->code == platform::HDN_ENDTRACK) {
        const auto* column = reinterpret_cast<const platform::ColumnNotify*>(lParam);
        RememberColumnWidth(header->id, column->column, column->width);
        return 0;
    }
    if (shellList && header->code == platform::NM_RETURN) {
        // The keyboard's request for the menu: the row's Instrument in the list, the shown one
        // in the details view; placed at the row.
        const auto* key = reinterpret_cast<const platform::ClickNotify*>(lParam);
        Instrument* instrument = header->id == kQuoteListId ? InstrumentAtRow(key->row)
                                 : key->row >= 0            ? DetailsInstrument
                                                            : nullptr;
        if (instrument != nullptr) {
            ShowInstrumentMenu(window, header->sender, key->action, instrument);
        }
        return header->id == kQuoteListId ? 0 : 1;
    }
    if (header->id == kQuoteListId) {
        if (header->code == platform::LVN_COLUMNCLICK) {
            SortQuoteList(reinterpret_cast<const platform::ColumnNotify*>(lParam)->column);
            return 0;
        }
        if (header->code == platform::NM_CLICK) {
            const auto* click = reinterpret_cast<const platform::ClickNotify*>(lParam);
            const platform::HitTestResult hit =
                platform::SubItemHitTest(QuoteListView, click->action);
            if (hit.row >= 0) {
                if (Instrument* instrument = InstrumentAtRow(hit.row)) {
                    ShowInstrumentMenu(window, QuoteListView, click->action, instrument);
                }
            }
            return 0;
        }
        if (header->code == platform::NM_CUSTOMDRAW) {
            return PaintQuoteCell(*reinterpret_cast<platform::CustomDrawNotify*>(lParam));
        }
        return 0;
    }
    if (header->id == kDetailsListId || header->id == kBookListId) {
        return HandleDetailsNotify(window, lParam);
    }
    return 0;
}

}  // namespace

LResult MainWindowProcedure(WindowHandle window, Message message, WParam wParam, LParam lParam) {
    switch (message) {
        case platform::WM_CREATE:
            return OnCreate(window);
        case platform::WM_DESTROY:
            SaveWindowGeometry(window);
            TearDownMainWindow(window);
            return 0;
        case platform::WM_PAINT:
            PaintMainWindow(window);
            return 0;
        case platform::WM_SIZE:
            LayOutMainWindow();
            return 0;
        case platform::WM_WININICHANGE:
            // The pocket shell adjusts its input panel here; the desktop has nothing to adjust.
            return 0;
        case platform::WM_WINDOWPOSCHANGED: {
            const auto* position = reinterpret_cast<const platform::WindowPos*>(lParam);
            const std::uint32_t flags = position != nullptr ? position->flags : 0;
            if ((flags & platform::SWP_HIDEWINDOW) != 0 || (flags & 0x60000000u) == 0x60000000u) {
                ExitSequence();
                return 0;
            }
            return platform::DefaultWindowProcedure(window, message, wParam, lParam);
        }
        case platform::WM_NOTIFY:
            return OnNotify(window, lParam);
        case platform::WM_COMMAND:
            return HandleCommand(window, wParam, lParam);
        case platform::WM_TIMER:
            if (wParam == kWatchdogTimer) {
                WatchdogTick();
            } else if (wParam == kFadeTimer) {
                FadeTick();
            } else if (wParam == kReconnectTimer) {
                ReconnectTick();
            }
            RefreshLiveState();
            return 0;
        default:
            if (IsCustomMessage(message)) {
                return HandleCustomMessage(window, message, wParam, lParam);
            }
            return platform::DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

LResult StatusLabelProcedure(WindowHandle window, Message message, WParam wParam, LParam lParam) {
    switch (message) {
        case platform::WM_PAINT: {
            auto context = platform::BeginPaint(window);
            if (context != nullptr) {
                const Rect client = context->ClientArea();
                std::u16string text = platform::GetWindowText(window);
                text.resize(std::min<std::size_t>(text.size(), 256));
                context->SetBackgroundColour(0xFFFFFF);
                context->TextOut({0, 0}, text, platform::kTextOpaque | platform::kTextClipped,
                                 &client);
                platform::EndPaint(window, std::move(context));
            }
            return 0;
        }
        case platform::WM_ERASEBKGND:
            return 1;
        default:
            return platform::DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

void ResetShellState() {
    MainWindow = platform::kNoWindow;
    MenuBar = platform::kNoWindow;
    ToolsMenu = platform::kNoMenu;
    TablesMenu = platform::kNoMenu;
    QuoteListView = platform::kNoWindow;
    StatusLabel = platform::kNoWindow;
    WebView = platform::kNoWindow;
    ViewMode = -1;
    ViewSelector = kViewList;
    LastTableCommand = kTableCommandBase;
    InstallShellViews();
}

void ResetProgramState() {
    platform::ResetProgramVersion();
    ResetSeparators();
    ResetShellState();
    ResetServerMessages();
    ResetFeedState();
    ResetSubscriptions();
    ResetDataSession();
    ResetSettingsStore();
    ResetSessionValues();
    ResetNetworkBringUp();
    ResetReconnectSchedule();
    ResetTables();
    ResetDetailsView();
    ResetQuoteListView();
    ResetColumnWidths();
    ResetChangeHighlighting();
    ResetSearchSettings();
    ResetAlertSettings();
}

void LayOutMainWindow() {
    if (!MainWindow) {
        return;
    }
    const Rect usable = UsableClientArea();
    // The views end above the status strip: the logo's height and 35 pixels above the bar.
    const int viewHeight = std::max(0, usable.bottom - LogoHeight() - 35);
    if (WebView) {
        platform::MoveWindow(WebView, 0, 0, usable.right, viewHeight, true);
    }
    if (QuoteListView) {
        platform::MoveReportList(QuoteListView, 0, 0, usable.right, viewHeight, true);
    }
    PlaceDetailsView(usable);
    if (StatusLabel) {
        PlaceStatusLabel(usable);
    }
}

void SetStatusText(std::u16string_view text) {
    if (!StatusLabel) {
        return;
    }
    platform::SetWindowText(StatusLabel, text);
    platform::ShowWindow(StatusLabel, true);
    platform::InvalidateRect(StatusLabel, nullptr, true);
}

std::u16string StatusStripText() {
    if (IsConnected) {
        const std::uint32_t silence = FeedSilenceMs();
        if (silence > kSilenceProbeMs) {
            char text[64];
            if (silence < 120'000) {
                std::snprintf(text, sizeof text, "Nessun dato da %u s", silence / 1000);
            } else {
                std::snprintf(text, sizeof text, "Nessun dato da %u min", silence / 60'000);
            }
            return ToWide(text);
        }
        return std::u16string(u"Connesso a ") + ToWide(ConnectionInfoText);
    }
    if (ReconnectWaiting) {
        return ReconnectWaitText();
    }
    return u"Disconnesso";
}

void RefreshLiveState() {
    if (!IsConnected) {
        LostSinceQuote = true;
    }
    const bool stale = ViewMode != -1 && (LostSinceQuote || FeedSilenceMs() > kSilenceProbeMs);
    if (stale != StaleData) {
        StaleData = stale;
        if (QuoteListView) {
            platform::InvalidateRect(QuoteListView, nullptr, false);
        }
        ShowDetailsStaleness();
    }
    if ((ViewMode != -1 || IsConnected) && StatusStripText() != PaintedStripText) {
        InvalidateStatusStrip();
    }
}

void InvalidateStatusStrip() {
    if (!MainWindow) {
        return;
    }
    Rect band = UsableClientArea();
    band.top = std::max(0, band.bottom - kStatusStripHeight);
    platform::InvalidateRect(MainWindow, &band, true);
}

int ShowMessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                   platform::MessageBoxStyle style) {
    if (StatusLabel) {
        platform::ShowWindow(StatusLabel, false);
    }
    return platform::MessageBox(owner, text, caption, style);
}

int InitInstance(bool show) {
    const std::u16string_view className = LoadResourceString(IDS_CLASS);
    const std::u16string_view title = LoadResourceString(IDS_TITLE);
    // A second start asks the first to come forward (un-minimised and active) and ends, saying
    // so on the terminal it was started from.
    if (!platform::ClaimSingleInstance(className, [] {
            if (MainWindow) {
                platform::SetForegroundWindow(MainWindow);
            }
        })) {
        std::fputs("lirnato: already running; its window has been brought to the front\n", stderr);
        return 0;
    }
    // A save cut short by a crash leaves its temporary file beside My Securities or the settings;
    // with the instance claimed, no save of ours is running.
    platform::RemoveStaleTemporaryFiles(platform::MapDeviceFileName(MySecuritiesFile));
    platform::RemoveStaleTemporaryFiles(platform::RegistryFile());
    // The values a window's life starts from. What main has set before (the documents folder,
    // the settings' overrides, the remembered-login flag) stays.
    ResetShellState();
    ResetDataSession();
    ResetFeedState();
    ResetReconnectSchedule();
    ResetHelpUrl();
    ResetSearchSettings();
    ResetAlertSettings();
    if (!platform::RegisterWindowClass(className, MainWindowProcedure) ||
        !platform::RegisterWindowClass(kStatusLabelClass, StatusLabelProcedure)) {
        platform::UnregisterWindowClass(className);
        platform::ReleaseSingleInstance();
        return 0;
    }
    ResetSubscriptions();
    StartSocketLayer();
    // The access servers: "My Documents\LRN-Config.txt", else the two configured defaults.
    const bool allServers = LoadServerList();

    platform::WindowSpec spec;
    spec.className = className;
    spec.text = title;
    spec.style = show ? platform::WindowStyle::Visible : platform::WindowStyle::None;
    LoadWindowGeometry(&spec);
    WindowHandle window = platform::CreateWindow(spec);
    if (!window) {
        MainWindow = platform::kNoWindow;
        platform::UnregisterWindowClass(kStatusLabelClass);
        platform::UnregisterWindowClass(className);
        platform::ReleaseSingleInstance();
        return 0;
    }
    MainWindow = window;
    LoadLocaleSeparators();
    if (!allServers) {
        ShowMessageBox(MainWindow,
                       u"Il file LRN-Config.txt elenca troppi server: sono usati solo i primi "
                       u"1000.",
                       u"Errore di configurazione", platform::MB_OK | platform::MB_ICONWARNING);
    }
    return 1;
}

int LirnatoMain() {
    LockPasswordAreas();
    if (InitInstance(true) == 0) {
        UnlockPasswordAreas();
        return 0;
    }
    const int code = platform::RunMessageLoop();
    // The exit sequence ends the loop with the window hidden but alive; destroying it here stops
    // and joins the receive thread before the connection objects and the process go.
    if (platform::IsWindow(MainWindow)) {
        platform::DestroyWindow(MainWindow);
    }
    StopSocketLayer();
    ServerList.Clear();
    platform::ReleaseSingleInstance();
    UnlockPasswordAreas();
    return code;
}
