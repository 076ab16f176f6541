// The program's bitmaps reach a window's pixels on the Qt back-end, offscreen: the splash at the
// window's corner and a trend picture at its point, read back from a grab of the widget.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "platform/Paint.h"
#include "platform/Window.h"
#include "platform/qt/QtWindowBackend.h"
#include "ui/DibImage.h"

namespace {

using namespace platform;

TEST(QtDibImage, ImagesDrawnInWmPaintReachTheWindowsPixels) {
    ASSERT_TRUE(LoadProgramImages());
    bool drawn = false;
    ASSERT_TRUE(RegisterWindowClass(
        u"DIBPAINT", [&drawn](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
            if (m == WM_PAINT) {
                auto dc = BeginPaint(w);
                if (dc) {
                    drawn = SplashImage.DrawAt(*dc, {0, 0}, false) &&
                            UpImage.DrawAt(*dc, {240, 10}, false) &&
                            DownImage.DrawAt(*dc, {240, 30}, false);
                }
                EndPaint(w, std::move(dc));
                return 0;
            }
            return DefaultWindowProcedure(w, m, wp, lp);
        }));
    WindowSpec spec;
    spec.className = u"DIBPAINT";
    spec.width = 260;
    spec.height = 240;
    spec.style = WindowStyle::Visible;
    WindowHandle window = CreateWindow(spec);
    ASSERT_TRUE(window);
    const QImage shot = qt::WidgetOf(window)->grab().toImage();
    EXPECT_TRUE(drawn);
    EXPECT_EQ(shot.pixel(0, 0), qRgb(30, 58, 110));             // the splash's top band
    EXPECT_EQ(shot.pixel(0, 224), qRgb(255, 255, 255));         // its bottom row, not flipped
    EXPECT_EQ(shot.pixel(240 + 4, 10 + 1), qRgb(40, 160, 64));  // the up arrow's tip
    EXPECT_EQ(shot.pixel(240 + 4, 30 + 6), qRgb(208, 48, 48));  // the down arrow's tip
    EXPECT_EQ(shot.pixel(240 + 4, 30 + 1), qRgb(208, 48, 48));  // the down arrow's stem
    DestroyWindow(window);
    ReleaseProgramImages();
    EXPECT_TRUE(ShutdownWindowSystem());
}

}  // namespace
