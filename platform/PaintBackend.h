// The private interface between the painting front end (platform/Paint.cpp, and the report
// list's custom draw) and its back-ends (platform/qt/QtPaint.cpp, platform/null/NullPaint.cpp).
// Only back-ends and platform/ include this header. Each back-end library defines
// CreatePaintBackend.
#pragma once

#include <memory>
#include <string_view>

#include "platform/Paint.h"

namespace platform {

// The native drawing of one context. Colours have been checked; coordinates are the context's.
class PaintSurface {
public:
    virtual ~PaintSurface() = default;

    // Text with its top-left corner at origin; background: the colour that fills the cells behind
    // the characters, or null for none; clip: the rectangle the text stays in, or null.
    virtual void DrawText(Point origin, std::u16string_view text, Colour textColour,
                          const Colour* background, const Rect* clip) = 0;
    virtual Size MeasureText(std::u16string_view text) const = 0;
    virtual void Fill(const Rect& rect, Colour colour) = 0;
    // The image has been checked: positive size, enough pixels.
    virtual void Blit(Point origin, const ImageView& image) = 0;
};

class PaintBackend {
public:
    virtual ~PaintBackend() = default;

    // True on the thread that owns the windows.
    virtual bool IsUiThread() const = 0;

    // A surface on the window's client area for its WM_PAINT, with that area in clientArea;
    // nullptr when the window can't be painted now.
    virtual std::unique_ptr<PaintSurface> BeginPaint(WindowHandle window, Rect* clientArea) = 0;
    virtual void EndPaint(WindowHandle window) = 0;
    virtual void Invalidate(WindowHandle window, const Rect* rect, bool erase) = 0;
};

// Defined by the back-end library; nullptr when it can't run (Qt: no QApplication).
std::unique_ptr<PaintBackend> CreatePaintBackend();

// The front end's one back-end, created on first use; nullptr when none can run.
PaintBackend* ThePaintBackend();

}  // namespace platform
