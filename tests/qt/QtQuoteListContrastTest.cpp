// The quote list's texts as the screen shows them (the window's backing store after the event
// loop ran, never rendered afresh), under a light, Fusion's dark and a high-contrast desktop
// palette: every cell's text, on its plain background, in a price's flash colour, on the selected
// row and greyed as stale, has a WCAG contrast of at least 4.5 with what is behind it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "feed/QuoteLineParser.h"
#include "platform/Paint.h"
#include "platform/ReportList.h"
#include "platform/qt/QtWindowBackend.h"
#include "tests/qt/Contrast.h"
#include "tests/support/QuoteListScene.h"
#include "ui/ChangeHighlighting.h"
#include "ui/QuoteListView.h"

namespace {

using namespace platform;
using simtest::DesktopPalette;

class QtQuoteListContrastTest : public ::testing::TestWithParam<DesktopPalette> {
protected:
    void SetUp() override {
        style_ = QApplication::style()->name();
        palette_ = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(GetParam().make());
        ASSERT_NO_FATAL_FAILURE(OpenQuoteListWindow(220, true));
        ASSERT_NO_FATAL_FAILURE(
            FillQuoteList({"A1=Alfa Banca", "B2=Beta Spa", "C3=Gamma", "D4=Delta"}));
        // Falling, rising, unchanged prices and changes of either sign: every row has its texts.
        QuoteLineParser("aA1t5BaB2r12CaC3s7aD4u3aA1p1aB2q2aC3p3aD4q4");
    }

    void TearDown() override {
        CloseQuoteList();
        QApplication::setStyle(QStyleFactory::create(style_));
        QApplication::setPalette(palette_);
    }

    // Every text cell of the four rows reads against its background.
    static void ExpectReadableCells(const char* what) {
        const QImage shot = simtest::ListOnScreen(QuoteListView);
        for (int row = 0; row < RowCount(QuoteListView); ++row) {
            for (int column : {kNameColumn, kPercentColumn, kLastColumn}) {
                ASSERT_FALSE(SubItemText(QuoteListView, row, column).empty()) << row << column;
                const Rect r = SubItemRect(QuoteListView, row, column).value();
                EXPECT_GE(simtest::TextContrast(shot, QRect(r.left, r.top, r.Width(), r.Height())),
                          4.5)
                    << what << ": row " << row << ", column " << column;
            }
        }
    }

    QString style_;
    QPalette palette_;
};

TEST_P(QtQuoteListContrastTest, EveryCellsTextReadsAgainstItsBackground) {
    // Fresh prices in their flash colours, the plain cells on the list's background.
    ExpectReadableCells("flash");
    // The selected row of the focused list, halfway through the fade.
    qt::WidgetOf(QuoteListView)->window()->activateWindow();
    SetFocus(QuoteListView);
    SelectRow(QuoteListView, 1);
    for (int i = 0; i < 18; ++i) {
        FadeTick();
    }
    ExpectReadableCells("selected, fading");
    // Stale prices, the connection lost while they still fade.
    StaleData = true;
    InvalidateRect(QuoteListView, nullptr, false);
    ExpectReadableCells("stale");
}

INSTANTIATE_TEST_SUITE_P(Palettes, QtQuoteListContrastTest,
                         ::testing::ValuesIn(simtest::kDesktopPalettes), simtest::PaletteName);

}  // namespace
