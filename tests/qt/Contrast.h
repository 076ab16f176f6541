// Readability of what the screen shows: WCAG's relative luminance and contrast ratio, and the
// contrast of a text with its background measured in a picture, as the look tests use them; the
// desktop palettes they run under (light, Fusion's dark, high contrast); and a widget as the
// screen shows it once the event loop has run.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>


namespace simtest {

inline double Channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double Luminance(QRgb colour) {
    return 0.2126 * Channel(qRed(colour)) + 0.7152 * Channel(qGreen(colour)) +
           0.0722 * Channel(qBlue(colour));
}

inline double Ratio(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text with its background inside area of shot: the background is the colour
// most pixels have, the text the pixel farthest from it (the strokes' core, past the
// antialiasing). 1 when the area shows one colour only.
inline double TextContrast(const QImage& shot, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[shot.pixel(x, y) | 0xFF000000u];
        }
    }
    if (counts.empty()) {
        return 1;
    }
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    double best = 1;
    for (const auto& [colour, count] : counts) {
        best = std::max(best, Ratio(colour, background));
    }
    return best;
}

struct DesktopPalette {
    const char* name;
    QPalette (*make)();
};

inline QPalette LightPalette() {
    return QApplication::style()->standardPalette();
}

inline QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x1D, 0x5D, 0xAA));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

inline QPalette HighContrastPalette() {
    QPalette p(Qt::white, Qt::black, Qt::white, Qt::white, Qt::white, Qt::white, Qt::white,
               Qt::black, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, Qt::yellow);
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// The palettes, for INSTANTIATE_TEST_SUITE_P(..., ValuesIn(kDesktopPalettes), PaletteName).
inline const DesktopPalette kDesktopPalettes[] = {
    {"chiaro", LightPalette}, {"scuro", DarkPalette}, {"contrasto", HighContrastPalette}};
inline std::string PaletteName(const ::testing::TestParamInfo<DesktopPalette>& shown) {
    return shown.param.name;
}

// What the screen shows of widget once the loop has handled what was pending for about 100 ms:
// read back from its window's backing store, never rendered afresh.
inline QImage OnScreen(QWidget* widget, int settleMs = 100) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < settleMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    const qreal ratio = widget->devicePixelRatioF();
    const QImage whole = QGuiApplication::primaryScreen()
                             ->grabWindow(widget->window()->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    return whole.copy(QRect(at * ratio, widget->size() * ratio));
}

}  // namespace simtest
