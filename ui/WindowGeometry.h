// The main window's place, size and maximised state, kept in the settings between runs
// ("WindowLeft", "WindowTop", "WindowWidth", "WindowHeight" in device-independent pixels, so that a
// new scale changes nothing, and "WindowMaximized"), and the size a first start gets.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

// The smallest window the program is laid out for.
inline constexpr int kMinimumWindowWidth = 240;
inline constexpr int kMinimumWindowHeight = 320;

// What the settings remember of the window.
struct SavedGeometry {
    QRect frame;  // the client area's place and size on the desktop
    bool maximized = false;
};

// The remembered geometry; nothing when the settings hold none, or a size below the minimum or
// beyond 16384 pixels.
std::optional<SavedGeometry> LoadWindowGeometry();

// Writes the geometry; false (the settings unchanged) when they can't be written.
bool SaveWindowGeometry(const SavedGeometry& geometry);

// Where a remembered client area may go on screens whose available areas are given: the whole
// window, the window manager's frame around the area (frame) included, inside the screen that
// shows most of the area, moved in and shrunk to fit when it reaches past its edges (so the title
// bar stays reachable). Nothing when no screen shows any of it; the window manager places the
// window then.
std::optional<QRect> FittedToScreens(const QRect& area, const QList<QRect>& availableScreens,
                                     QMargins frame);

// The first start's size for a window showing font's text: about 110 average characters by 38
// lines (room for the list and the details beside it), at least the minimum, at most the
// available area of the screen.
QSize DefaultWindowSize(const QWidget& window);

// Puts window where the settings remember it (maximised when it was), inside a screen that shows
// it; without a usable memory, at DefaultWindowSize where the window manager puts it.
void RestoreWindowGeometry(QWidget& window);

// Remembers window's place and size (its normal geometry while maximised) and the maximised
// state.
void RememberWindowGeometry(const QWidget& window);
