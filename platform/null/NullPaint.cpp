// The null back-end of painting: recording surfaces, invalidations kept for the test.
#include "platform/null/NullPaint.h"

#include <map>
#include <utility>

#include "platform/PaintBackend.h"

namespace platform {

namespace {

// Drawing calls become PaintOp records, kept per window beside its invalidated areas and its
// client size. BeginPaint gives the front end a RecordingSurface, which appends to the window's
// entry in the shared map, and the Take functions later move the logs out. PaintWindow ties this
// together by sending WM_PAINT and collecting what the procedure drew.
struct WindowPaint {
    std::vector<null::PaintOp> ops;
    std::vector<null::Invalidation> invalidations;
    Size client{240, 268};
};

// UI thread only, as all painting.
std::map<std::uint64_t, WindowPaint>& Windows() {
    static std::map<std::uint64_t, WindowPaint> windows;
    return windows;
}

// Drops the records of windows that are gone.
void Forget() {
    // BeginPaint and Invalidate call this before they touch the map; until then the logs of a
    // closed window can still be taken.
    std::erase_if(Windows(),
                  [](const auto& entry) { return !IsWindow(WindowHandle{entry.first}); });
}

class RecordingSurface final : public PaintSurface {
public:
    explicit RecordingSurface(WindowHandle window) : window_(window) {}

    void DrawText(Point origin, std::u16string_view text, Colour textColour,
                  const Colour* background, const Rect* clip) override {
        null::PaintOp op;
        op.kind = null::PaintOp::Kind::Text;
        op.origin = origin;
        op.text = std::u16string(text);
        op.colour = textColour;
        // A null pointer leaves the optional empty, which keeps "no background" apart from colour
        // 0.
        if (background != nullptr) {
            op.background = *background;
        }
        if (clip != nullptr) {
            op.clip = *clip;
        }
        Record(std::move(op));
    }

    Size MeasureText(std::u16string_view text) const override {
        // Counts UTF-16 units: five give 30 × 13, and a surrogate pair counts as two.
        return {static_cast<int>(text.size()) * null::kCharWidth, null::kCharHeight};
    }

    void Fill(const Rect& rect, Colour colour) override {
        null::PaintOp op;
        op.kind = null::PaintOp::Kind::Fill;
        op.rect = rect;
        op.colour = colour;
        Record(std::move(op));
    }

    void Blit(Point origin, const ImageView& image) override {
        null::PaintOp op;
        op.kind = null::PaintOp::Kind::Blit;
        op.origin = origin;
        op.size = {image.width, image.height};
        // A bottom-up image stores its top row last: at 4 wide and 3 high, that row starts at
        // pixel (3 - 1) * 4 = 8. The image must have at least one pixel.
        const std::size_t top = image.bottomUp ? static_cast<std::size_t>(image.height - 1) *
                                                     static_cast<std::size_t>(image.width)
                                               : 0;
        op.firstPixel = image.pixels[top];
        Record(std::move(op));
    }

private:
    void Record(null::PaintOp op) {
        // A surface can outlive its window; without this test, operator[] would create a new entry
        // for the dead handle.
        if (IsWindow(window_)) {
            Windows()[window_.value].ops.push_back(std::move(op));
        }
    }

    WindowHandle window_;
};

class NullPaintBackend final : public PaintBackend {
public:
    bool IsUiThread() const override { return true; }

    std::unique_ptr<PaintSurface> BeginPaint(WindowHandle window, Rect* clientArea) override {
        Forget();
        // The first use of a window creates its entry, which supplies the default client size.
        const Size size = Windows()[window.value].client;
        *clientArea = Rect{0, 0, size.width, size.height};
        return std::make_unique<RecordingSurface>(window);
    }

    void EndPaint(WindowHandle) override {}

    void Invalidate(WindowHandle window, const Rect* rect, bool erase) override {
        Forget();
        null::Invalidation invalidation;
        if (rect != nullptr) {
            invalidation.rect = *rect;
        }
        invalidation.erase = erase;
        Windows()[window.value].invalidations.push_back(invalidation);
    }
};

}  // namespace

std::unique_ptr<PaintBackend> CreatePaintBackend() {
    return std::make_unique<NullPaintBackend>();
}

namespace null {

void SetClientSize(WindowHandle window, Size size) {
    if (IsWindow(window)) {
        // Takes effect at the next BeginPaint; no message is sent and nothing is invalidated.
        Windows()[window.value].client = size;
    }
}

std::vector<PaintOp> PaintWindow(WindowHandle window) {
    if (!IsWindow(window)) {
        return {};
    }
    SendMessage(window, WM_PAINT, 0, 0);
    // Done after the message, so areas the procedure invalidates while painting are discarded as
    // well.
    TakeInvalidations(window);
    return TakePaintOps(window);
}

std::vector<PaintOp> TakePaintOps(WindowHandle window) {
    auto it = Windows().find(window.value);
    return it == Windows().end() ? std::vector<PaintOp>{} : std::exchange(it->second.ops, {});
}

std::vector<Invalidation> TakeInvalidations(WindowHandle window) {
    auto it = Windows().find(window.value);
    return it == Windows().end() ? std::vector<Invalidation>{}
                                 : std::exchange(it->second.invalidations, {});
}

std::unique_ptr<PaintSurface> MakeRecordingSurface(WindowHandle window) {
    return std::make_unique<RecordingSurface>(window);
}

}  // namespace null

}  // namespace platform
