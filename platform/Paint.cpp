// The painting front end: the paint context's state and argument checks, BeginPaint, EndPaint
// and InvalidateRect over the back-end that the program links.
#include "platform/Paint.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/PaintBackend.h"

namespace platform {

namespace {

// The high byte must be zero, which also rules out kInvalidColour (0xFFFFFFFF): it can never be
// stored, so a setter returning it always means failure.
bool IsColour(Colour colour) {
    return (colour & 0xFF000000u) == 0;
}

}  // namespace

// Callers come here before they check for the UI thread, so any thread may arrive and the lock
// keeps two of them from creating a back-end each. The pointer stays owned here; callers must not
// delete it.
PaintBackend* ThePaintBackend() {
    // Made once: its native side follows the window system's, which may start and end often.
    static std::unique_ptr<PaintBackend> backend;
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    // A null result is not remembered as final: the next call tries to create the back-end again.
    if (!backend) {
        backend = CreatePaintBackend();
    }
    return backend.get();
}

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that are apart give crossed edges: {0,0,10,10} and {20,5,30,15} make
    // {20,5,10,10}, which becomes all zero so that it compares equal to Rect{}. Touching edges
    // count as empty too.
    return r.IsEmpty() ? Rect{} : r;
}

PaintContext::PaintContext(std::unique_ptr<PaintSurface> surface, Rect clientArea)
    : surface_(std::move(surface)), clientArea_(clientArea) {}

// Defined here because the header only forward-declares PaintSurface, and destroying surface_
// needs the complete type.
PaintContext::~PaintContext() = default;

Colour PaintContext::SetTextColour(Colour colour) {
    if (!IsColour(colour)) {
        return kInvalidColour;
    }
    return std::exchange(textColour_, colour);
}

Colour PaintContext::SetBackgroundColour(Colour colour) {
    if (!IsColour(colour)) {
        return kInvalidColour;
    }
    return std::exchange(backgroundColour_, colour);
}

BackgroundMode PaintContext::SetBackgroundMode(BackgroundMode mode) {
    return std::exchange(mode_, mode);
}

bool PaintContext::TextOut(Point origin, std::u16string_view text, unsigned options,
                           const Rect* rect) {
    // Checked before any drawing, since both options dereference or pass on rect below.
    if ((options & (kTextOpaque | kTextClipped)) != 0 && rect == nullptr) {
        return false;
    }
    if (!surface_) {
        return false;
    }
    // An empty rectangle skips only the fill; the text is still drawn, and with kTextClipped the
    // empty rectangle is still handed on as the clip.
    if ((options & kTextOpaque) != 0 && !rect->IsEmpty()) {
        surface_->Fill(*rect, backgroundColour_);
    }
    // With an opaque rectangle the cells are filled already.
    const bool cells = (options & kTextOpaque) == 0 && mode_ == BackgroundMode::Opaque;
    const Rect* clip = (options & kTextClipped) != 0 ? rect : nullptr;
    // Empty text with kTextOpaque is a plain rectangle fill and still succeeds.
    if (!text.empty()) {
        surface_->DrawText(origin, text, textColour_, cells ? &backgroundColour_ : nullptr, clip);
    }
    return true;
}

Size PaintContext::TextExtent(std::u16string_view text) const {
    return surface_ ? surface_->MeasureText(text) : Size{};
}

bool PaintContext::FillRect(const Rect& rect, Colour colour) {
    if (!IsColour(colour) || !surface_) {
        return false;
    }
    // An empty rectangle is a success that draws nothing, unlike a bad colour.
    if (!rect.IsEmpty()) {
        surface_->Fill(rect, colour);
    }
    return true;
}

bool PaintContext::Blit(Point origin, const ImageView& image) {
    if (image.width <= 0 || image.height <= 0 || !surface_) {
        return false;
    }
    // Widened before multiplying, because 65536 × 65536 would overflow int. The sign check above
    // must come first, or a negative size would turn into a huge one.
    const auto needed =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.pixels.size() < needed) {
        return false;
    }
    surface_->Blit(origin, image);
    return true;
}

std::unique_ptr<PaintContext> BeginPaint(WindowHandle window) {
    PaintBackend* backend = ThePaintBackend();
    if (backend == nullptr || !backend->IsUiThread() || !IsWindow(window)) {
        return nullptr;
    }
    Rect client;
    std::unique_ptr<PaintSurface> surface = backend->BeginPaint(window, &client);
    if (!surface) {
        return nullptr;
    }
    return std::make_unique<PaintContext>(std::move(surface), client);
}

void EndPaint(WindowHandle window, std::unique_ptr<PaintContext> context) {
    if (!context) {
        return;
    }
    context.reset();  // the surface goes before the back-end hears the end
    // The window may have been destroyed while it was being painted; the context is released all
    // the same, but the back-end is not told.
    if (PaintBackend* backend = ThePaintBackend(); backend != nullptr && IsWindow(window)) {
        backend->EndPaint(window);
    }
}

bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase) {
    PaintBackend* backend = ThePaintBackend();
    if (backend == nullptr || !backend->IsUiThread() || !IsWindow(window)) {
        return false;
    }
    // A null rect goes through unchanged, so the back-end has to take it as the whole client area.
    backend->Invalidate(window, rect, erase);
    return true;
}

}  // namespace platform
