// The quote list's texts as the screen shows them, under a light, Fusion's dark and a
// high-contrast desktop palette: every cell's text, on its plain background, in a price's flash
// colour, on the selected row half way through the fade and greyed as stale, has a WCAG contrast
// of at least 4.5 with what is behind it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "tests/qt/Contrast.h"
#include "tests/qt/QuoteListFixture.h"

namespace {

using simtest::DesktopPalette;
using Model = QuoteTableModel;

class QuoteListContrastTest : public quotetest::QuoteListFixture,
                              public ::testing::WithParamInterface<DesktopPalette> {
protected:
    void SetUp() override {
        QuoteListFixture::SetUp();
        style_ = QApplication::style()->name();
        palette_ = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(GetParam().make());
        ShowTable({"A1=Alfa Banca", "B2=Beta Spa", "C3=Gamma", "D4=Delta"});
        OpenWindow(300, 200);
        model->StopFadeTimer();
        // Falling, rising, unchanged prices and changes of either sign: every row has its texts.
        model->ApplyQuoteLine("aA1t5BaB2r12CaC3s7aD4u3aA1p1aB2q2aC3p3aD4q4", -1, nullptr);
    }

    void TearDown() override {
        CloseWindow();
        QApplication::setStyle(QStyleFactory::create(style_));
        QApplication::setPalette(palette_);
        QuoteListFixture::TearDown();
    }

    // Every text cell of the four rows reads against its background.
    void ExpectReadableCells(const char* what) {
        const QImage shot = simtest::OnScreen(view->viewport());
        for (int row = 0; row < 4; ++row) {
            for (int column : {Model::kNameColumn, Model::kPercentColumn, Model::kLastColumn}) {
                const QModelIndex cell = view->model()->index(row, column);
                ASSERT_FALSE(cell.data().toString().isEmpty()) << row << column;
                EXPECT_GE(simtest::TextContrast(shot, view->visualRect(cell)), 4.5)
                    << what << ": row " << row << ", column " << column;
            }
        }
    }

    QString style_;
    QPalette palette_;
};

TEST_P(QuoteListContrastTest, EveryCellsTextReadsAgainstItsBackground) {
    ExpectReadableCells("flash");
    // The selected row of the focused list, half way through the fade.
    window->activateWindow();
    view->setFocus();
    view->selectRow(1);
    for (int i = 0; i < 18; ++i) {
        emit model->FadeTickDue();
    }
    ExpectReadableCells("selected, fading");
    // Stale prices, the connection lost while they still fade.
    model->SetStale(true);
    ExpectReadableCells("stale");
}

INSTANTIATE_TEST_SUITE_P(Palettes, QuoteListContrastTest,
                         ::testing::ValuesIn(simtest::kDesktopPalettes), simtest::PaletteName);

}  // namespace
