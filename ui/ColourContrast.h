// How well two colours stand apart on screen: the contrast ratio of their relative luminances, as
// the web's accessibility guidelines define it (1 for equal colours, 21 for black on white). The
// window uses it to choose a colour that reads on the palette: 4.5 suits text, 3 large shapes.
#pragma once

class QColor;

// The contrast ratio of a and b, from 1 to 21; their alpha is ignored. Never fails.
double ContrastRatio(const QColor& a, const QColor& b);
