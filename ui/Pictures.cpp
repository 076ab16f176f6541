// The splash and the logo, drawn as vectors in their own units and scaled onto the target.
#include "ui/Pictures.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>

#include "ui/ColourContrast.h"

namespace {

// The program's colours, as its icon (resources/icons/make-icons.py) has them.
constexpr QColor kNavy{30, 58, 110};
constexpr QColor kBlue{60, 110, 180};
constexpr QColor kLightBlue{214, 228, 244};
constexpr QColor kGreen{40, 160, 64};
constexpr QColor kIconGreen{91, 212, 110};
constexpr QColor kLightGreen{210, 238, 214};
constexpr QColor kWhite{255, 255, 255};

QString Name() {
    return QStringLiteral("Lirnato");
}

// The chart of the splash, in its units: the price walk over the plot, the volume under it.
constexpr std::array<int, 31> kWalk = {0,  3,  1,  5,  9,  7,  12, 10, 15, 14, 19,
                                       17, 22, 26, 23, 28, 32, 29, 35, 38, 36, 42,
                                       45, 41, 48, 52, 50, 57, 61, 58, 64};
constexpr qreal kPlotLeft = 16;
constexpr qreal kPlotTop = 72;
constexpr qreal kPlotRight = 216;
constexpr qreal kPlotBottom = 170;
constexpr qreal kVolumeBase = 190;
constexpr qreal kBandHeight = 56;

// The icon's drawing, on its 256-unit canvas.
constexpr std::array<QPointF, 6> kIconWalk = {
    {{52, 178}, {84, 146}, {110, 160}, {144, 114}, {170, 128}, {202, 76}}};
constexpr std::array<QPointF, 6> kIconVolume = {
    {{60, 14}, {84, 22}, {108, 12}, {132, 26}, {156, 16}, {180, 30}}};

QColor WithAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// The largest rectangle of size's aspect inside target, centred.
QRectF Fitted(const QSizeF& size, const QRectF& target) {
    const qreal scale = std::min(target.width() / size.width(), target.height() / size.height());
    const QSizeF fitted = size * scale;
    return QRectF(target.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted);
}

QFont NameFont(qreal pixelSize) {
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    return font;
}

QPointF WalkPoint(std::size_t i) {
    const qreal x = kPlotLeft + static_cast<qreal>(i) * (kPlotRight - kPlotLeft) /
                                    static_cast<qreal>(kWalk.size() - 1);
    return {x, kPlotBottom - 8 - kWalk[i]};
}

// The splash in its own units (kSplashSize), on a painter already scaled to them.
void DrawSplash(QPainter& p, const QPalette& palette) {
    const QColor ink = palette.color(QPalette::WindowText);
    const qreal width = kSplashSize.width();

    // The name on the navy band.
    p.fillRect(QRectF(0, 0, width, kBandHeight), kNavy);
    p.fillRect(QRectF(0, kBandHeight, width, 3), kBlue);
    QFont font = NameFont(30);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(Name());
    if (textWidth > width - 24) {
        font.setPixelSize(std::max(1, static_cast<int>(30 * (width - 24) / textWidth)));
    }
    p.setFont(font);
    p.setPen(kWhite);
    p.drawText(QRectF(0, 0, width, kBandHeight), Qt::AlignCenter, Name());

    // The grid, faint in the window's own ink.
    p.setPen(QPen(WithAlpha(ink, 0.16), 1));
    for (qreal x = kPlotLeft; x <= kPlotRight; x += 25) {
        p.drawLine(QPointF(x + 0.5, kPlotTop), QPointF(x + 0.5, kPlotBottom));
    }
    for (qreal y = kPlotTop; y <= kPlotBottom; y += 14) {
        p.drawLine(QPointF(kPlotLeft, y + 0.5), QPointF(kPlotRight + 1, y + 0.5));
    }

    // The volume bars, every third one strong.
    for (std::size_t i = 0; i < kWalk.size(); ++i) {
        const qreal x = WalkPoint(i).x();
        const qreal bar = 6 + (kWalk[i] * 7) % 17;
        p.fillRect(QRectF(x - 2, kVolumeBase - bar, 5, bar),
                   i % 3 != 0 ? WithAlpha(kBlue, 0.35) : kBlue);
    }

    // The price walk over its area.
    QPolygonF line;
    for (std::size_t i = 0; i < kWalk.size(); ++i) {
        line << WalkPoint(i);
    }
    QPolygonF area = line;
    area << QPointF(kPlotRight, kPlotBottom) << QPointF(kPlotLeft, kPlotBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(WithAlpha(kGreen, 0.22));
    p.drawPolygon(area);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);

    // The axes.
    p.setPen(QPen(WithAlpha(ink, 0.6), 1));
    p.drawLine(QPointF(kPlotLeft, kPlotBottom + 0.5), QPointF(kPlotRight + 1, kPlotBottom + 0.5));
    p.drawLine(QPointF(kPlotLeft, kVolumeBase + 0.5), QPointF(kPlotRight + 1, kVolumeBase + 0.5));
}

// The program's mark (its icon) on a painter scaled to the icon's 256 units.
void DrawMark(QPainter& p) {
    QLinearGradient tile(QPointF(0, 16), QPointF(0, 240));
    tile.setColorAt(0, kBlue);
    tile.setColorAt(1, kNavy);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(16, 16, 224, 224), 44, 44);

    p.setPen(QPen(WithAlpha(kWhite, 0.14), 3));
    for (const qreal y : {84.0, 124.0, 164.0}) {
        p.drawLine(QPointF(40, y), QPointF(216, y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(WithAlpha(kLightBlue, 0.55));
    for (const QPointF& bar : kIconVolume) {
        p.drawRoundedRect(QRectF(bar.x(), 212 - bar.y(), 16, bar.y()), 3, 3);
    }
    QPolygonF line;
    for (const QPointF& point : kIconWalk) {
        line << point;
    }
    QPolygonF area = line;
    area << QPointF(kIconWalk.back().x(), 196) << QPointF(kIconWalk.front().x(), 196);
    p.setBrush(WithAlpha(kLightGreen, 0.28));
    p.drawPolygon(area);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kIconGreen, 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);
    p.setPen(QPen(kIconGreen, 8));
    p.setBrush(kWhite);
    p.drawEllipse(kIconWalk.back(), 17, 17);
}

qreal NameGap(qreal height) {
    return std::max<qreal>(2, height / 3);
}

qreal NamePixelSize(qreal height) {
    return height * 0.8;
}

// Paints into a transparent pixmap of logical size at ratio; null for an empty size or ratio.
template <typename Paint>
QPixmap PaintedPixmap(QSize logical, qreal ratio, Paint paint) {
    if (logical.isEmpty() || !(ratio > 0)) {
        return {};
    }
    QPixmap pixmap(QSize(static_cast<int>(std::ceil(logical.width() * ratio)),
                         static_cast<int>(std::ceil(logical.height() * ratio))));
    if (pixmap.isNull()) {
        return {};
    }
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(logical)));
    return pixmap;
}

}  // namespace

void PaintSplash(QPainter& painter, const QRectF& target, const QPalette& palette) {
    if (target.isEmpty()) {
        return;
    }
    const QRectF place = Fitted(QSizeF(kSplashSize), target);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(place, Qt::IntersectClip);
    painter.translate(place.topLeft());
    painter.scale(place.width() / kSplashSize.width(), place.height() / kSplashSize.height());
    DrawSplash(painter, palette);
    painter.restore();
}

QPixmap SplashPixmap(QSize logical, qreal devicePixelRatio, const QPalette& palette) {
    return PaintedPixmap(logical, devicePixelRatio,
                         [&](QPainter& p, const QRectF& r) { PaintSplash(p, r, palette); });
}

QSize LogoSize(int height) {
    if (height <= 0) {
        return {};
    }
    const qreal name = QFontMetricsF(NameFont(NamePixelSize(height))).horizontalAdvance(Name());
    return QSize(static_cast<int>(std::ceil(height + NameGap(height) + name)), height);
}

void PaintLogo(QPainter& painter, const QRectF& target, const QPalette& palette) {
    if (target.isEmpty()) {
        return;
    }
    const qreal height = target.height();
    const QRectF mark(target.topLeft(), QSizeF(height, height));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(target, Qt::IntersectClip);

    // The committed icon when it has exactly the pixels it is painted at (it is hinted for its
    // size); drawn otherwise, never a bitmap scaled.
    // The transform to the painter's pixels holds their ratio to logical ones too.
    const QTransform toDevice = painter.deviceTransform();
    const bool plain =
        toDevice.type() <= QTransform::TxScale && qFuzzyCompare(toDevice.m11(), toDevice.m22());
    const qreal scale = toDevice.m11();
    const qreal pixels = height * scale;
    const int wanted = static_cast<int>(std::lround(pixels));
    QPixmap icon;
    if (plain && std::abs(pixels - wanted) < 0.01) {
        const QString name = QStringLiteral(":/icons/lirnato-%1.png").arg(wanted);
        if (QFile::exists(name) && icon.load(name) && icon.width() == wanted &&
            icon.height() == wanted) {
            icon.setDevicePixelRatio(scale);
        } else {
            icon = QPixmap();
        }
    }
    if (!icon.isNull()) {
        painter.drawPixmap(mark.topLeft(), icon);
    } else {
        painter.save();
        painter.translate(mark.topLeft());
        painter.scale(height / 256, height / 256);
        DrawMark(painter);
        painter.restore();
    }

    const QColor window = palette.color(QPalette::Window);
    painter.setPen(ContrastRatio(kNavy, window) >= 4.5 ? kNavy
                                                       : palette.color(QPalette::WindowText));
    painter.setFont(NameFont(NamePixelSize(height)));
    const qreal left = mark.right() + NameGap(height);
    painter.drawText(QRectF(left, target.top(), target.right() - left, height),
                     Qt::AlignLeft | Qt::AlignVCenter, Name());
    painter.restore();
}

QPixmap LogoPixmap(QSize logical, qreal devicePixelRatio, const QPalette& palette) {
    return PaintedPixmap(logical, devicePixelRatio,
                         [&](QPainter& p, const QRectF& r) { PaintLogo(p, r, palette); });
}
