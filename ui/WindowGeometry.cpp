// The main window's geometry between runs: read, fitted to the screens there are now, written.
#include "ui/WindowGeometry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "session/SettingsStore.h"

namespace {

constexpr std::u16string_view kLeftValue = u"WindowLeft";
constexpr std::u16string_view kTopValue = u"WindowTop";
constexpr std::u16string_view kWidthValue = u"WindowWidth";
constexpr std::u16string_view kHeightValue = u"WindowHeight";
constexpr std::u16string_view kMaximizedValue = u"WindowMaximized";
constexpr int kLargestSide = 16384;
constexpr int kFarthestPlace = 1 << 20;
constexpr int kMissing = INT32_MIN;
// The width of a window manager's border, as room kept for it beside a restored window.
constexpr int kFrameBorder = 4;

QList<QRect> AvailableScreens() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.append(screen->availableGeometry());
    }
    return areas;
}

}  // namespace

std::optional<SavedGeometry> LoadWindowGeometry() {
    RegistryKey key;
    if (!key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath)) {
        return std::nullopt;
    }
    const int width = key.ReadNumber(kWidthValue, 0);
    const int height = key.ReadNumber(kHeightValue, 0);
    if (width < kMinimumWindowWidth || width > kLargestSide || height < kMinimumWindowHeight ||
        height > kLargestSide) {
        return std::nullopt;
    }
    const int left = key.ReadNumber(kLeftValue, kMissing);
    const int top = key.ReadNumber(kTopValue, kMissing);
    if (left == kMissing || top == kMissing ||
        std::abs(static_cast<long long>(left)) > kFarthestPlace ||
        std::abs(static_cast<long long>(top)) > kFarthestPlace) {
        return std::nullopt;
    }
    return SavedGeometry{QRect(left, top, width, height), key.ReadNumber(kMaximizedValue, 0) != 0};
}

bool SaveWindowGeometry(const SavedGeometry& geometry) {
    if (geometry.frame.isEmpty()) {
        return false;
    }
    RegistryKey key;
    if (!key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath)) {
        return false;
    }
    RegistryWrites writes;
    writes.Number(kLeftValue, geometry.frame.left());
    writes.Number(kTopValue, geometry.frame.top());
    writes.Number(kWidthValue, geometry.frame.width());
    writes.Number(kHeightValue, geometry.frame.height());
    writes.Number(kMaximizedValue, geometry.maximized ? 1 : 0);
    return key.Write(writes);
}

std::optional<QRect> FittedToScreens(const QRect& area, const QList<QRect>& availableScreens,
                                     QMargins frame) {
    // The screen that shows most of the window takes it.
    const QRect* best = nullptr;
    long long bestShown = 0;
    for (const QRect& screen : availableScreens) {
        const QRect shown = screen.intersected(area);
        const long long size = shown.isEmpty() ? 0 : 1LL * shown.width() * shown.height();
        if (size > bestShown) {
            bestShown = size;
            best = &screen;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    // Room for the window manager's frame: its borders and the title bar stay on screen.
    const QRect room = best->marginsRemoved(frame);
    QRect fitted = area;
    fitted.setWidth(std::min(area.width(), std::max(room.width(), kMinimumWindowWidth)));
    fitted.setHeight(std::min(area.height(), std::max(room.height(), kMinimumWindowHeight)));
    fitted.moveLeft(std::clamp(fitted.left(), room.left(),
                               std::max(room.left(), room.right() + 1 - fitted.width())));
    fitted.moveTop(std::clamp(fitted.top(), room.top(),
                              std::max(room.top(), room.bottom() + 1 - fitted.height())));
    return fitted;
}

QSize DefaultWindowSize(const QWidget& window) {
    const QFontMetrics metrics(window.font());
    QSize size(110 * metrics.averageCharWidth(), 38 * metrics.lineSpacing());
    size = size.expandedTo(QSize(kMinimumWindowWidth, kMinimumWindowHeight));
    if (const QScreen* screen = window.screen()) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    return size;
}

void RestoreWindowGeometry(QWidget& window) {
    window.resize(DefaultWindowSize(window));
    const std::optional<SavedGeometry> saved = LoadWindowGeometry();
    if (!saved) {
        return;
    }
    // The frame the window manager will give it, known only once it is shown: a title bar of
    // about two lines of the desktop font and thin borders.
    const QMargins frame(kFrameBorder, 2 * QFontMetrics(window.font()).height(), kFrameBorder,
                         kFrameBorder);
    if (const std::optional<QRect> fitted =
            FittedToScreens(saved->frame, AvailableScreens(), frame)) {
        window.setGeometry(*fitted);
    }
    if (saved->maximized) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
}

void RememberWindowGeometry(const QWidget& window) {
    const bool maximized = window.isMaximized();
    const QRect frame =
        maximized || window.isFullScreen() ? window.normalGeometry() : window.geometry();
    SaveWindowGeometry({frame, maximized});
}
