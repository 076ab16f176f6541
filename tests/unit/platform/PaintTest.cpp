// Painting on the null back-end: the context's colours and modes as text output uses them, the
// checks of fills and blits, WM_PAINT with BeginPaint/EndPaint, and InvalidateRect.
#include "platform/Paint.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/null/NullPaint.h"

namespace {

using namespace platform;
using Kind = null::PaintOp::Kind;

// Lets a test draw through a real paint context and then inspect the log of operations the null
// back-end kept. PaintWindow leads to WM_PAINT, where the window procedure opens a context with
// BeginPaint, passes it to onPaint and gives it back with EndPaint. A test therefore sets onPaint
// first and checks the returned operations after.
class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterWindowClass(
            u"PAINTED", [this](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
                if (m == WM_PAINT) {
                    auto context = BeginPaint(w);
                    EXPECT_NE(context, nullptr);
                    if (context && onPaint) {
                        onPaint(*context);
                    }
                    // Ownership of the context moves to EndPaint, so nothing may draw through it
                    // afterwards.
                    EndPaint(w, std::move(context));
                    return 0;
                }
                return DefaultWindowProcedure(w, m, wp, lp);
            }));
        WindowSpec spec;
        spec.className = u"PAINTED";
        window = CreateWindow(spec);
        ASSERT_TRUE(window);
    }
    void TearDown() override { EXPECT_TRUE(ShutdownWindowSystem()); }

    std::function<void(PaintContext&)> onPaint;
    WindowHandle window;
};

TEST_F(PaintTest, TextOutFillsAsOptionsAndModeSay) {
    null::SetClientSize(window, {100, 40});
    onPaint = [](PaintContext& dc) {
        const Rect client = dc.ClientArea();
        EXPECT_EQ(client, (Rect{0, 0, 100, 40}));
        // The setters return the previous value, which shows the starting colours: white
        // background and black text.
        EXPECT_EQ(dc.SetBackgroundColour(0xFFFFFF), 0xFFFFFFu);
        EXPECT_EQ(dc.SetTextColour(0x909090), 0x000000u);
        EXPECT_EQ(dc.SetTextColour(kInvalidColour), kInvalidColour);  // refused, kept
        // kTextOpaque fills the whole rectangle before the text, so this one call logs two
        // operations.
        EXPECT_TRUE(dc.TextOut({0, 0}, u"Connesso", kTextOpaque | kTextClipped, &client));
        EXPECT_TRUE(dc.TextOut({5, 20}, u"plain"));  // opaque mode: cells filled
        dc.SetBackgroundMode(BackgroundMode::Transparent);
        EXPECT_TRUE(dc.TextOut({5, 30}, u"clear"));
        // Clipping needs a rectangle; without one the call is refused and logs nothing.
        EXPECT_FALSE(dc.TextOut({5, 30}, u"no rect", kTextClipped, nullptr));
        EXPECT_EQ(dc.TextExtent(u"Hqt"), (Size{3 * null::kCharWidth, null::kCharHeight}));
    };
    std::vector<null::PaintOp> ops = null::PaintWindow(window);
    // Fill and text from the first call, then one text from each of the two other accepted calls:
    // 2 + 1 + 1.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].kind, Kind::Fill);
    EXPECT_EQ(ops[0].colour, 0xFFFFFFu);
    EXPECT_EQ(ops[1].text, u"Connesso");
    EXPECT_EQ(ops[1].colour, 0x909090u);
    EXPECT_EQ(ops[1].background, std::nullopt);  // the rectangle was filled already
    EXPECT_EQ(ops[1].clip, (Rect{0, 0, 100, 40}));
    EXPECT_EQ(ops[2].background, 0xFFFFFFu);
    EXPECT_EQ(ops[2].clip, std::nullopt);
    EXPECT_EQ(ops[3].background, std::nullopt);
}

TEST_F(PaintTest, BlitChecksTheImage) {
    // 2 × 2, stored bottom-up: the top-left pixel shown is the first of the last row.
    const std::vector<std::uint32_t> pixels{1, 2, 3, 4};
    onPaint = [&](PaintContext& dc) {
        EXPECT_TRUE(dc.Blit({3, 4}, {2, 2, pixels, true}));
        // 2 × 3 needs six pixels and the buffer holds four.
        EXPECT_FALSE(dc.Blit({0, 0}, {2, 3, pixels, false}));  // too few pixels
        EXPECT_FALSE(dc.Blit({0, 0}, {0, 2, pixels, false}));
        // The value has a bit set above the 24 bits of a colour.
        EXPECT_FALSE(dc.FillRect({0, 0, 5, 5}, 0x01000000));
    };
    std::vector<null::PaintOp> ops = null::PaintWindow(window);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, Kind::Blit);
    EXPECT_EQ(ops[0].origin, (Point{3, 4}));
    EXPECT_EQ(ops[0].size, (Size{2, 2}));
    // The stored rows are {1, 2} and {3, 4}; bottom-up, the second is shown on top, so the first
    // pixel is 3.
    EXPECT_EQ(ops[0].firstPixel, 3u);
}

TEST_F(PaintTest, InvalidateRectIsKeptForTheWindow) {
    const Rect cell{10, 20, 30, 36};
    EXPECT_TRUE(InvalidateRect(window, &cell, false));
    EXPECT_TRUE(InvalidateRect(window, nullptr, true));
    // Requests are kept apart and in order, not merged, even though the second covers the whole
    // window and so includes the first.
    EXPECT_EQ(null::TakeInvalidations(window),
              (std::vector<null::Invalidation>{{cell, false}, {std::nullopt, true}}));
    EXPECT_TRUE(null::TakeInvalidations(window).empty());
    DestroyWindow(window);
    EXPECT_FALSE(InvalidateRect(window, nullptr, true));
    EXPECT_EQ(BeginPaint(window), nullptr);
}

}  // namespace
