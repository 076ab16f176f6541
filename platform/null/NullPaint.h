// The null back-end's painting: nothing reaches a screen; every drawing operation is recorded
// per window for the test to read, and invalidated areas are kept until the test takes them.
// Text is measured with a fixed cell of kCharWidth × kCharHeight pixels per character.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Paint.h"

namespace platform {
class PaintSurface;
}

namespace platform::null {

inline constexpr int kCharWidth = 6;
inline constexpr int kCharHeight = 13;

struct PaintOp {
    enum class Kind { Text, Fill, Blit };
    Kind kind = Kind::Fill;
    Point origin;                      // Text, Blit
    Rect rect;                         // Fill
    std::u16string text;               // Text
    Colour colour = 0;                 // Text: the text colour; Fill: the colour
    std::optional<Colour> background;  // Text: the colour behind the characters, if any
    std::optional<Rect> clip;          // Text
    Size size;                         // Blit: the image's size
    std::uint32_t firstPixel = 0;      // Blit: the top-left pixel as shown
};

struct Invalidation {
    std::optional<Rect> rect;  // none: the whole client area
    bool erase = false;
    friend bool operator==(const Invalidation&, const Invalidation&) = default;
};

// The client size contexts of the window report (240 × 268 until set).
void SetClientSize(WindowHandle window, Size size);

// Sends WM_PAINT to the window and returns what was drawn on it since the last take (the
// invalidations are taken too). Empty for a bad handle.
std::vector<PaintOp> PaintWindow(WindowHandle window);

// What was drawn on the window since the last take, and forgets it.
std::vector<PaintOp> TakePaintOps(WindowHandle window);

// The areas invalidated since the last take, in order, and forgets them.
std::vector<Invalidation> TakeInvalidations(WindowHandle window);

// A surface that records into the window's log; for the null report list's custom draw.
std::unique_ptr<PaintSurface> MakeRecordingSurface(WindowHandle window);

}  // namespace platform::null
