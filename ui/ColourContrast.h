// How well two colours stand apart on screen: the contrast ratio of their relative luminances, as
// the web's accessibility guidelines define it (1 for equal colours, 21 for black on white). The
// window uses it to choose a colour that reads on the palette: 4.5 suits text, 3 large shapes.
#pragma once

#include <QColor>

// The contrast ratio of a and b, from 1 to 21; their alpha is ignored. Never fails.
double ContrastRatio(const QColor& a, const QColor& b);

// What text needs against its background, and what stale (grey) text keeps: a little more, for
// the antialiased strokes of a grey.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kStaleContrast = 4.6;

// Black or white, whichever has the higher contrast with background (at least 4.58). Never
// fails.
QColor ReadableOn(const QColor& background);

// The colour of stale text over background: text moved towards background as far as a contrast
// of kStaleContrast allows, never below it (black or white where text itself reads worse): grey in
// a light, a dark and a high-contrast palette alike. Never fails.
QColor StaleTextColour(const QColor& text, const QColor& background);
