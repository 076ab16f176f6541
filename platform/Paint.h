// What windows paint with: colours in the device's 0x00BBGGRR form, points and rectangles, a paint
// context with text and background colours, text output and measuring, filled rectangles and
// 32-bit image blits; BeginPaint/EndPaint for a window's WM_PAINT and InvalidateRect to ask for
// one. The front end (platform/Paint.cpp) keeps the context's state and checks arguments; the
// back-end linked into the program (platform/qt/ or platform/null/) draws.
//
// UI thread only: every call off it fails.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/Window.h"

namespace platform {

// Red in the low byte, then green, then blue; the high byte is 0 for a colour.
using Colour = std::uint32_t;

constexpr Colour MakeColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<Colour>(red) | (static_cast<Colour>(green) << 8) |
           (static_cast<Colour>(blue) << 16);
}
constexpr std::uint8_t RedOf(Colour c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t GreenOf(Colour c) {
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t BlueOf(Colour c) {
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

// What the colour setters return when they fail.
inline constexpr Colour kInvalidColour = 0xFFFFFFFF;

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(Point, Point) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(Size, Size) = default;
};

// Right and bottom are outside the rectangle.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The overlap of two rectangles; empty (all zero) when they do not meet.
Rect Intersect(const Rect& a, const Rect& b);

// A 32-bit image: width × height pixels, each the bytes blue, green, red, reserved of a 32-bit
// device-independent bitmap (read as a little-endian word: 0x00RRGGBB), rows width pixels apart.
// bottomUp: the first row in pixels is the bottom one, as such bitmaps store them.
struct ImageView {
    int width = 0;
    int height = 0;
    std::span<const std::uint32_t> pixels;
    bool bottomUp = false;
};

// How text output fills the cells behind the characters when no opaque rectangle is asked for.
enum class BackgroundMode { Transparent = 1, Opaque = 2 };

// Options of TextOut, as the device numbers them.
inline constexpr unsigned kTextOpaque = 0x0002;   // fill the rectangle with the background colour
inline constexpr unsigned kTextClipped = 0x0004;  // clip the text to the rectangle

class PaintSurface;

// A place to draw: a window's client area during WM_PAINT, a list cell during custom draw. It
// starts with black text on a white background in opaque mode, as the device's contexts do.
class PaintContext {
public:
    PaintContext(std::unique_ptr<PaintSurface> surface, Rect clientArea);
    ~PaintContext();
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;

    // Each returns the previous colour; kInvalidColour (and no change) for a value with the high
    // byte set.
    Colour SetTextColour(Colour colour);
    Colour SetBackgroundColour(Colour colour);
    Colour TextColour() const { return textColour_; }
    Colour BackgroundColour() const { return backgroundColour_; }
    // Returns the previous mode.
    BackgroundMode SetBackgroundMode(BackgroundMode mode);

    // Draws text with its top-left corner at origin in the text colour. kTextOpaque fills rect
    // with the background colour first; kTextClipped keeps the text inside rect; without
    // kTextOpaque the cells behind the text are filled in opaque mode. Returns false, drawing
    // nothing, when an option needs rect and it is null.
    bool TextOut(Point origin, std::u16string_view text, unsigned options = 0,
                 const Rect* rect = nullptr);
    // The width and height that TextOut would cover with text.
    Size TextExtent(std::u16string_view text) const;
    // Fills rect with colour; false, drawing nothing, for an invalid colour.
    bool FillRect(const Rect& rect, Colour colour);
    // Copies the image with its top-left corner at origin, in its own size. Returns false,
    // drawing nothing, when the size is not positive or the pixels are fewer than it needs.
    bool Blit(Point origin, const ImageView& image);

    // The client rectangle of what is painted (a window's, or the list cell's).
    const Rect& ClientArea() const { return clientArea_; }

private:
    std::unique_ptr<PaintSurface> surface_;
    Rect clientArea_;
    Colour textColour_ = 0x000000;
    Colour backgroundColour_ = 0xFFFFFF;
    BackgroundMode mode_ = BackgroundMode::Opaque;
};

// Starts painting a window in its WM_PAINT: the context draws on the window's client area, and
// the region asked for by InvalidateRect counts as painted. Returns nullptr for a bad handle,
// off the UI thread, or when the back-end can't paint the window now (Qt: outside its WM_PAINT).
std::unique_ptr<PaintContext> BeginPaint(WindowHandle window);

// Ends painting; the context is released. Does nothing for a null context.
void EndPaint(WindowHandle window, std::unique_ptr<PaintContext> context);

// Asks for WM_PAINT of the part rect of the window's client area, or of all of it when rect is
// null; erase asks for the background to be erased first. Returns false for a bad handle or off
// the UI thread.
bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase);

}  // namespace platform
