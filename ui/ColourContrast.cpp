// The contrast ratio of two colours, and the text colours chosen by it.
#include "ui/ColourContrast.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace {

double Channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * Channel(rgb.red()) + 0.7152 * Channel(rgb.green()) +
           0.0722 * Channel(rgb.blue());
}

QColor Blend(const QColor& from, const QColor& to, double share) {
    auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& background) {
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

QColor StaleTextColour(const QColor& text, const QColor& background) {
    const QColor start =
        ContrastRatio(text, background) >= kStaleContrast ? text : ReadableOn(background);
    // From half way towards the background back to the text itself, the first that still reads.
    for (int step = 10; step > 0; --step) {
        const QColor grey = Blend(start, background, step * 0.05);
        if (ContrastRatio(grey, background) >= kStaleContrast) {
            return grey;
        }
    }
    return start;
}
