// Painting on the Qt back-end, offscreen: a context exists only inside the widget's paint event,
// and InvalidateRect schedules an update of the window's widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <vector>

#include "platform/Paint.h"
#include "platform/PaintBackend.h"
#include "platform/qt/QtPaint.h"
#include "platform/qt/QtWindowBackend.h"

namespace {

using namespace platform;

TEST(QtPaint, ContextOnlyInsideThePaintEventAndUpdatesScheduled) {
    ASSERT_TRUE(RegisterWindowClass(u"QTPAINT", DefaultWindowProcedure));
    WindowSpec spec;
    spec.className = u"QTPAINT";
    spec.width = 50;
    spec.height = 30;
    WindowHandle window = CreateWindow(spec);
    ASSERT_TRUE(window);
    EXPECT_EQ(BeginPaint(window), nullptr);  // not in a paint event
    const Rect cell{1, 2, 10, 12};
    EXPECT_TRUE(InvalidateRect(window, &cell, false));
    EXPECT_TRUE(InvalidateRect(window, nullptr, true));
    DestroyWindow(window);
    EXPECT_FALSE(InvalidateRect(window, nullptr, true));
    EXPECT_TRUE(ShutdownWindowSystem());
}

// What a painter surface draws, read back from an image.
TEST(QtPaint, PainterSurfaceFillsTextsAndBlits) {
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        PaintContext dc(qt::MakePainterSurface(&painter), Rect{0, 0, 40, 30});
        EXPECT_TRUE(dc.FillRect({0, 0, 10, 10}, MakeColour(255, 0, 0)));
        dc.SetBackgroundColour(0xFFFFFF);
        Rect clip{0, 12, 40, 30};
        EXPECT_TRUE(dc.TextOut({0, 12}, u"", kTextOpaque, &clip));
        EXPECT_GT(dc.TextExtent(u"Hqt").height, 0);
        // 2 × 2 stored bottom-up: blue bottom row, green top row.
        const std::vector<std::uint32_t> pixels{0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00};
        EXPECT_TRUE(dc.Blit({20, 20}, {2, 2, pixels, true}));
    }
    EXPECT_EQ(target.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(20, 20), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(21, 21), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(30, 15), qRgb(255, 255, 255));  // the opaque rectangle
}

}  // namespace
