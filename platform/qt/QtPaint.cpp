// The Qt back-end of painting: surfaces over a QPainter; BeginPaint works while the window's
// widget is in its paint event; InvalidateRect schedules an update of the widget.
#include "platform/qt/QtPaint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWidget>
#include <map>

#include "platform/PaintBackend.h"
#include "platform/qt/QtReportList.h"
#include "platform/qt/QtWindowBackend.h"

namespace platform {

namespace {

QColor ToQColor(Colour c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}
// Right and bottom are exclusive in Rect, so the size is passed rather than the corners: left 10
// and right 50 give a width of 40, whose last column is 49.
QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Borrows the painter: whoever makes the surface must keep the painter alive as long as the
// surface is used.
class PainterSurface final : public PaintSurface {
public:
    explicit PainterSurface(QPainter* painter) : painter_(painter) {}

    // The origin is the top left corner of the text. A null background leaves what is behind the
    // text, and a null clip adds no limit.
    void DrawText(Point origin, std::u16string_view text, Colour textColour,
                  const Colour* background, const Rect* clip) override {
        const QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        const QFontMetrics metrics = painter_->fontMetrics();
        // The clip and pen set below are undone by restore(), so that they don't leak into the
        // next drawing call.
        painter_->save();
        if (clip != nullptr) {
            // Intersecting can only narrow a clip that is already set, never widen it.
            painter_->setClipRect(ToQRect(*clip), Qt::IntersectClip);
        }
        if (background != nullptr) {
            painter_->fillRect(origin.x, origin.y, metrics.horizontalAdvance(s), metrics.height(),
                               ToQColor(*background));
        }
        painter_->setPen(ToQColor(textColour));
        // Qt places text by its baseline, hence the ascent: with y = 10 and an ascent of 12, the
        // baseline is at 22.
        painter_->drawText(origin.x, origin.y + metrics.ascent(), s);
        painter_->restore();
    }

    // Uses the same metrics as DrawText, so the size matches the background box filled there.
    Size MeasureText(std::u16string_view text) const override {
        const QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        const QFontMetrics metrics = painter_->fontMetrics();
        return {metrics.horizontalAdvance(s), metrics.height()};
    }

    void Fill(const Rect& rect, Colour colour) override {
        painter_->fillRect(ToQRect(rect), ToQColor(colour));
    }

    void Blit(Point origin, const ImageView& image) override {
        // The pixels are 0x00RRGGBB words, which is QImage's RGB32 layout.
        const auto* bytes = reinterpret_cast<const uchar*>(image.pixels.data());
        // Rows are packed without padding: 3 pixels take 12 bytes. The QImage below only refers to
        // the pixels, so they must stay valid until it has been drawn and hold width times height
        // words.
        const qsizetype stride = static_cast<qsizetype>(image.width) * 4;
        QImage view(bytes, image.width, image.height, stride, QImage::Format_RGB32);
        // Bottom-up images store the last row first; the vertical flip makes a turned copy, while
        // others are drawn straight from the caller's pixels.
        painter_->drawImage(origin.x, origin.y, image.bottomUp ? view.mirrored(false, true) : view);
    }

private:
    QPainter* painter_;
};

class QtPaintBackend final : public PaintBackend {
public:
    bool IsUiThread() const override {
        QCoreApplication* app = QCoreApplication::instance();
        return app != nullptr && QThread::currentThread() == app->thread();
    }

    // Returns null, leaving clientArea untouched, when there is no widget, outside its paint
    // event, or when the window already has a painter because EndPaint hasn't been called.
    std::unique_ptr<PaintSurface> BeginPaint(WindowHandle window, Rect* clientArea) override {
        QWidget* widget = qt::WidgetOf(window);
        // A widget can be painted on only inside its paint event.
        if (widget == nullptr || !widget->testAttribute(Qt::WA_WState_InPaintEvent) ||
            painters_.count(window.value) != 0) {
            return nullptr;
        }
        auto painter = std::make_unique<QPainter>(widget);
        if (!painter->isActive()) {
            return nullptr;
        }
        const QRect r = widget->rect();
        *clientArea = Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        // The surface keeps a plain pointer to the painter. Moving the unique_ptr into the map
        // doesn't move the painter itself, so the pointer holds until EndPaint.
        auto surface = std::make_unique<PainterSurface>(painter.get());
        painters_[window.value] = std::move(painter);
        return surface;
    }

    // Destroying the painter ends the painting, which must happen before the paint event returns.
    // A window without a painter is ignored.
    void EndPaint(WindowHandle window) override { painters_.erase(window.value); }

    void Invalidate(WindowHandle window, const Rect* rect, bool) override {
        // Qt paints the background of the region anew in every case: erasing is implied. A
        // report list's window is covered by its view, which repaints the region itself.
        if (qt::InvalidateReportView(window, rect)) {
            return;
        }
        if (QWidget* widget = qt::WidgetOf(window)) {
            if (rect != nullptr) {
                // update() only schedules a paint event, and Qt merges several requests into one.
                widget->update(ToQRect(*rect));
            } else {
                widget->update();
            }
        }
    }

private:
    // The open painters by window handle, at most one each, from BeginPaint to EndPaint.
    std::map<std::uint64_t, std::unique_ptr<QPainter>> painters_;
};

}  // namespace

// Widgets need a QApplication; with a plain QCoreApplication, or none, there is no painting
// back-end and the result is null.
std::unique_ptr<PaintBackend> CreatePaintBackend() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    return std::make_unique<QtPaintBackend>();
}

namespace qt {

std::unique_ptr<PaintSurface> MakePainterSurface(QPainter* painter) {
    return std::make_unique<PainterSurface>(painter);
}

}  // namespace qt

}  // namespace platform
