// Change highlighting on the Qt back-end, offscreen: the flash colours of changed prices and the
// trend pictures as the screen shows them (the window's backing store after the event loop ran),
// and their fade to the background with nothing but the fading steps repainting.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <utility>

#include "core/Instrument.h"
#include "feed/QuoteLineParser.h"
#include "platform/Paint.h"
#include "platform/ReportList.h"
#include "platform/Window.h"
#include "platform/qt/QtWindowBackend.h"
#include "tests/qt/Contrast.h"
#include "tests/support/QuoteListScene.h"
#include "ui/ApplicationShell.h"
#include "ui/ChangeHighlighting.h"
#include "ui/DibImage.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

namespace {

using namespace platform;

QRgb ToQRgb(Colour c) {
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

class QtChangeHighlightingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenQuoteListWindow(220, true));
        ASSERT_NO_FATAL_FAILURE(FillQuoteList({"A1=Alfa", "B2=Beta", "C3=Gamma", "D4=Delta"}));
    }

    void TearDown() override { CloseQuoteList(); }

    static QImage Grab() { return simtest::ListOnScreen(QuoteListView); }
    // A pixel of the "Last" cell of a row left of its right-aligned text.
    static QRgb LastCellPixel(const QImage& image, int row) {
        const Rect r = SubItemRect(QuoteListView, row, kLastColumn).value();
        return image.pixel(r.left + 2, r.bottom - 2);
    }
    // A pixel of the trend picture of a row, (x, y) inside the picture.
    static QRgb TrendPixel(const QImage& image, int row, int x, int y) {
        const Rect r = SubItemRect(QuoteListView, row, kTrendColumn).value();
        return image.pixel(r.left + x, r.top + 2 + y);
    }
};

TEST_F(QtChangeHighlightingTest, ChangedPricesFlashInTheirTrendsColourThenFadeToTheBackground) {
    QuoteLineParser("aA1t5BaB2r12CaC3s7aD4u3");
    QImage image = Grab();
    EXPECT_EQ(LastCellPixel(image, 0), ToQRgb(kFallColour));
    EXPECT_EQ(LastCellPixel(image, 1), ToQRgb(kRiseColour));
    EXPECT_EQ(LastCellPixel(image, 2), ToQRgb(kNeutralColour));
    EXPECT_EQ(LastCellPixel(image, 3), ToQRgb(kNeutralColour));
    // The other cells keep the background behind their text.
    const Rect percent = SubItemRect(QuoteListView, 0, kPercentColumn).value();
    EXPECT_EQ(image.pixel(percent.left + 2, percent.bottom - 2), ToQRgb(kCream));

    // Each row's trend picture stands in its cell, where the list would have drawn the character.
    for (int row = 0; row < 4; ++row) {
        const DibImage& picture = row == 0   ? DownImage
                                  : row == 1 ? UpImage
                                  : row == 2 ? StableImage
                                             : BlankImage;
        for (auto [x, y] : {std::pair{4, 1}, std::pair{4, 6}, std::pair{1, 3}}) {
            EXPECT_EQ(TrendPixel(image, row, x, y), ToQRgb(picture.PixelAt(x, y)))
                << "row " << row << " at " << x << "," << y;
        }
    }
    EXPECT_NE(ToQRgb(UpImage.PixelAt(4, 1)), ToQRgb(DownImage.PixelAt(4, 1)));

    for (int i = 0; i < 18; ++i) {
        FadeTick();
    }
    image = Grab();
    EXPECT_EQ(LastCellPixel(image, 0), ToQRgb(FallFade[18]));
    EXPECT_EQ(LastCellPixel(image, 1), ToQRgb(RiseFade[18]));
    EXPECT_EQ(LastCellPixel(image, 2), ToQRgb(NeutralFade[18]));

    for (int i = 0; i < 18; ++i) {
        FadeTick();
    }
    image = Grab();
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(LastCellPixel(image, row), ToQRgb(kCream)) << row;
    }
    // The pictures stay after the fade.
    EXPECT_EQ(TrendPixel(image, 0, 4, 6), ToQRgb(DownImage.PixelAt(4, 6)));
}

}  // namespace
