// The quote list as the screen shows it (the window's backing store after the event loop ran):
// changed prices flash in their trend's colour and fade back to the view's Base in 36 steps,
// only the rows in view fade and only their two cells are repainted, the trend pictures, a new
// palette's fade, and pictures drawn sharp at twice the scale.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPalette>
#include <QRegion>
#include <QScrollBar>

#include "tests/qt/Contrast.h"
#include "tests/qt/QuoteListFixture.h"
#include "ui/ColourContrast.h"
#include "ui/QuoteDelegate.h"
#include "ui/QuoteSortModel.h"

namespace {

using quotetest::Items;
using quotetest::Pump;
using Model = QuoteTableModel;

// A Base other than the default, so that its use is seen.
const QColor kCream(255, 250, 220);

QRgb Rgb(FadeColour c) {
    return qRgb(c.red, c.green, c.blue);
}

// Records the regions the viewport paints.
class PaintRecorder final : public QObject {
public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
    QRegion painted;
};

class QuoteListPaintTest : public quotetest::QuoteListFixture {
protected:
    void Open(const Items& items, int height = 200) {
        ShowTable(items);
        OpenWindow(300, height);
        SetBase(kCream);
        // The test steps the fade itself.
        model->StopFadeTimer();
    }
    void SetBase(const QColor& base) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, base);
        view->setPalette(palette);
    }
    QRect Cell(int row, int column) const {
        return view->visualRect(view->model()->index(row, column));
    }
    // A pixel of the "Last" cell of a view row, left of its right-aligned text.
    QRgb LastPixel(const QImage& shot, int row) const {
        const QRect cell = Cell(row, Model::kLastColumn);
        return shot.pixel(cell.left() + 2, cell.bottom() - 2);
    }
    // How many pixels of the trend cell of a view row are exactly colour.
    int TrendPixels(const QImage& shot, int row, QRgb colour) const {
        const QRect cell = Cell(row, Model::kTrendColumn);
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                count += (shot.pixel(x, y) | 0xFF000000u) == colour ? 1 : 0;
            }
        }
        return count;
    }
    QImage Shot() const { return simtest::OnScreen(view->viewport()); }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            emit model->FadeTickDue();
        }
    }
};

TEST_F(QuoteListPaintTest, ChangedPricesFlashInTheirTrendsColourThenFadeToTheBase) {
    Open({"A1=Alfa", "B2=Beta", "C3=Gamma", "D4=Omega"});
    model->ApplyQuoteLine("aA1t5BaB2r12CaC3s7aD4u3", -1, nullptr);
    QImage shot = Shot();
    EXPECT_EQ(LastPixel(shot, 0), Rgb(kFallColour));
    EXPECT_EQ(LastPixel(shot, 1), Rgb(kRiseColour));
    EXPECT_EQ(LastPixel(shot, 2), Rgb(kNeutralColour));
    EXPECT_EQ(LastPixel(shot, 3), Rgb(kNeutralColour));  // no direction flashes grey too
    // The other cells keep the Base behind their text.
    const QRect percent = Cell(0, Model::kPercentColumn);
    EXPECT_EQ(shot.pixel(percent.left() + 2, percent.bottom() - 2), kCream.rgb());

    // Each row's trend picture: green up, red down, a grey equals sign, nothing without one.
    const QRgb grey = StaleTextColour(view->palette().color(QPalette::Text), kCream).rgb();
    EXPECT_GE(TrendPixels(shot, 0, Rgb(kFallColour)), 4);
    EXPECT_EQ(TrendPixels(shot, 0, Rgb(kRiseColour)), 0);
    EXPECT_GE(TrendPixels(shot, 1, Rgb(kRiseColour)), 4);
    EXPECT_EQ(TrendPixels(shot, 1, Rgb(kFallColour)), 0);
    EXPECT_GE(TrendPixels(shot, 2, grey), 4);
    const QRect blank = Cell(3, Model::kTrendColumn);
    EXPECT_EQ(TrendPixels(shot, 3, kCream.rgb()), blank.width() * blank.height());

    const FadeTables onCream = BuildFadeTables({255, 250, 220});
    Ticks(18);
    shot = Shot();
    EXPECT_EQ(LastPixel(shot, 0), Rgb(onCream.fall[18]));
    EXPECT_EQ(LastPixel(shot, 1), Rgb(onCream.rise[18]));
    EXPECT_EQ(LastPixel(shot, 2), Rgb(onCream.neutral[18]));

    // A new palette: the rest of the fade runs to its Base.
    const QColor mint(220, 255, 235);
    SetBase(mint);
    shot = Shot();
    EXPECT_EQ(LastPixel(shot, 0), Rgb(BuildFadeTables({220, 255, 235}).fall[18]));

    Ticks(18);
    shot = Shot();
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(LastPixel(shot, row), mint.rgb()) << row;
    }
    // The pictures stay after the fade; a new price flashes again at full colour.
    EXPECT_GE(TrendPixels(shot, 0, Rgb(kFallColour)), 4);
    model->ApplyQuoteLine("aA1t5A", -1, nullptr);
    EXPECT_EQ(LastPixel(Shot(), 0), Rgb(kFallColour));
}

TEST_F(QuoteListPaintTest, TheFlashsPaletteAndTheFlashItselfFollowThePreferencesAtOnce) {
    Open({"A1=Alfa", "B2=Beta"});
    model->ApplyQuoteLine("aA1t5BaB2r12C", -1, nullptr);
    // The colour-blind palette: orange falling, sky blue rising, on the next paint.
    view->Delegate().SetFlash(kColourBlindFlash, true);
    view->viewport()->update();
    QImage shot = Shot();
    EXPECT_EQ(LastPixel(shot, 0), Rgb(kColourBlindFlash.fall));
    EXPECT_EQ(LastPixel(shot, 1), Rgb(kColourBlindFlash.rise));
    // No flash: the price's cell keeps the Base while its fade runs, and the trend picture stays.
    view->Delegate().SetFlash(kClassicFlash, false);
    view->viewport()->update();
    shot = Shot();
    EXPECT_EQ(LastPixel(shot, 0), kCream.rgb());
    EXPECT_GE(TrendPixels(shot, 0, Rgb(kFallColour)), 4);
    view->Delegate().SetFlash(kClassicFlash, true);
    view->viewport()->update();
    EXPECT_EQ(LastPixel(Shot(), 0), Rgb(kFallColour));
}

TEST_F(QuoteListPaintTest, OnlyRowsInViewFadeAndOnlyTheirTwoCellsAreRepainted) {
    Items items;
    for (int i = 0; i < 20; ++i) {
        items.push_back("C" + std::to_string(i) + "=N" + std::to_string(1000 + i));
    }
    Open(items, 160);
    const RowRange visible = view->VisibleRows();
    ASSERT_LT(visible.end, 15);
    model->ApplyQuoteLine("aC0r1aC2r1aC15r1", -1, nullptr);
    Shot();

    PaintRecorder recorder;
    view->viewport()->installEventFilter(&recorder);
    Ticks(1);
    Shot();
    view->viewport()->removeEventFilter(&recorder);
    QRegion expected;
    for (int row : {0, 2}) {
        expected += Cell(row, Model::kTrendColumn);
        expected += Cell(row, Model::kLastColumn);
    }
    EXPECT_EQ(recorder.painted, expected);

    // Row 15 out of view kept its step; scrolled into view it goes on from there.
    Ticks(9);
    Instrument* far = model->InstrumentAt(model->RowOfCode("C15"));
    EXPECT_EQ(far->fadeStep, kFadeSteps);
    EXPECT_EQ(model->InstrumentAt(0)->fadeStep, kFadeSteps - 10);
    view->verticalScrollBar()->setValue(12);
    Pump(5);
    Ticks(10);
    EXPECT_EQ(far->fadeStep, kFadeSteps - 10);
    EXPECT_EQ(model->InstrumentAt(0)->fadeStep, kFadeSteps - 10);
    EXPECT_EQ(LastPixel(Shot(), 15), Rgb(BuildFadeTables({255, 250, 220}).rise[26]));
}

// At twice the scale the pictures are drawn anew, not blown up: about four times the pixels of
// full colour, but edges no wider than at the plain scale.
TEST_F(QuoteListPaintTest, TrendPicturesAreSharpAtTwiceTheScale) {
    Open({"A1=Alfa", "B2=Beta"});
    model->ApplyQuoteLine("aA1r5aB2t4", -1, nullptr);
    Ticks(kFadeSteps);
    auto measure = [this](qreal ratio, int* full, int* edge) {
        QImage shot(view->viewport()->size() * ratio, QImage::Format_RGB32);
        shot.setDevicePixelRatio(ratio);
        shot.fill(Qt::black);
        view->viewport()->render(&shot);
        const QRect cell = Cell(0, Model::kTrendColumn);
        const QRect area(cell.topLeft() * ratio, cell.size() * ratio);
        *full = 0;
        *edge = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = shot.pixel(x, y) | 0xFF000000u;
                *full += pixel == Rgb(kRiseColour) ? 1 : 0;
                *edge += pixel != Rgb(kRiseColour) && pixel != kCream.rgb() ? 1 : 0;
            }
        }
    };
    int full1 = 0, edge1 = 0, full2 = 0, edge2 = 0;
    measure(1, &full1, &edge1);
    measure(2, &full2, &edge2);
    ASSERT_GT(full1, 4);
    EXPECT_GE(full2, 3 * full1);
    EXPECT_LE(edge2, 3 * std::max(edge1, 1));
}

}  // namespace
