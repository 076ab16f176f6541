// The program's pictures, drawn with QPainter instead of loaded as bitmaps, so that they are crisp
// at any scale and follow the palette: the splash (the name on a navy band over a rising price
// chart with its volume) and the logo of the status bar (the program's mark and its name). Parts
// that lie on the window (the chart's grid, axes and background) take the palette's Window and
// WindowText colours, so a dark palette gets no white box; the band, the chart's line and the
// mark keep the program's own colours, which read on every palette.
#pragma once

#include <QPalette>
#include <QPixmap>
#include <QRectF>
#include <QSize>

class QPainter;

// The splash's own size in logical pixels; it is drawn at any other size keeping this aspect.
inline constexpr QSize kSplashSize{232, 225};

// Draws the splash into target, as large as fits keeping its aspect, centred; the background is
// left as it is. Draws nothing into an empty target.
void PaintSplash(QPainter& painter, const QRectF& target, const QPalette& palette);

// The splash in a transparent pixmap of logical size (device pixels: logical × devicePixelRatio,
// the ratio set on the pixmap). A null pixmap for an empty size or a ratio that is not positive.
QPixmap SplashPixmap(QSize logical, qreal devicePixelRatio, const QPalette& palette);

// The logo's logical size for a height: the mark, square, then the name in a font of that height.
// An empty size for a height that is not positive.
QSize LogoSize(int height);

// Draws the logo into target: the mark, a square of the target's height at its left (the
// program's icon from the resource ":/icons/lirnato-<pixels>.png" when one has exactly the pixels
// the painter's device needs, else drawn), then the name, in the program's navy where that reads
// on the palette's Window colour and in WindowText where it does not. Draws nothing into an empty
// target.
void PaintLogo(QPainter& painter, const QRectF& target, const QPalette& palette);

// The logo in a transparent pixmap, as SplashPixmap.
QPixmap LogoPixmap(QSize logical, qreal devicePixelRatio, const QPalette& palette);
