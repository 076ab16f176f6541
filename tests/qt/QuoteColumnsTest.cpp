// The quote list's columns in the main window: chosen from the header's menu, filled by the feed,
// flashing like "Last", subscribed as the visible rows are, and each list's columns and order
// kept across a restart of the window.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <algorithm>

#include "tests/qt/Contrast.h"
#include "tests/qt/MainWindowFixture.h"
#include "ui/FadeTables.h"
#include "ui/QuoteColumns.h"

namespace {

using windowtest::Pump;
using windowtest::Responder;

class QuoteColumnsTest : public windowtest::MainWindowFixture {
protected:
    // The header's menu at its first section, answered with act.
    void HeaderMenu(Responder::Act act) {
        responder->Then(std::move(act));
        QWidget* header = List().horizontalHeader()->viewport();
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->mapToGlobal(at));
        QApplication::sendEvent(header, &event);
        Pump();
    }

    QString Cell(const char* code, int column) const {
        return List().model()->index(RowOf(code), column).data().toString();
    }

    // The colour painted near the top left corner of code's cell of column.
    QRgb Painted(const char* code, int column) {
        const QModelIndex cell = List().model()->index(RowOf(code), column);
        List().scrollTo(cell);
        const QRect rect = List().visualRect(cell);
        const QImage shot = simtest::OnScreen(List().viewport(), 30);
        return shot.pixel(rect.topLeft() + QPoint(2, 2));
    }

    static bool Near(QRgb painted, FadeColour colour) {
        return std::abs(qRed(painted) - colour.red) <= 16 &&
               std::abs(qGreen(painted) - colour.green) <= 16 &&
               std::abs(qBlue(painted) - colour.blue) <= 16;
    }
};

TEST_F(QuoteColumnsTest, AColumnChosenInTheHeadersMenuIsSubscribedFilledAndFlashes) {
    StartSession("11Y=YPSILON\n11Z=ZETA\n");
    TakeSent();
    HeaderMenu(Responder::Choose(QStringLiteral("Migliore Acq.")));
    ASSERT_FALSE(responder->seen.empty());
    const std::vector<std::string>& items = responder->seen.back().items;
    EXPECT_EQ(items.size(), static_cast<std::size_t>(kQuoteColumnCount - 1));  // all but the name
    EXPECT_NE(std::find(items.begin(), items.end(), "Pr.Ufficiale"), items.end());
    EXPECT_EQ(List().ShownColumns(), (std::vector<int>{0, 1, 2, 3, kColumnBid}));
    EXPECT_EQ(List().model()->headerData(kColumnBid, Qt::Horizontal).toString(), "Acq");
    // The best prices come with the details' subscription only: the visible rows are asked for
    // again with it.
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"AS+11Y!,11Z!\r\n"}));

    // Filled by the feed, flashing grey for a first value, green for a higher one.
    Dispatch("a11Zf5Bg100");
    EXPECT_EQ(Cell("11Z", kColumnBid), "5,2");
    EXPECT_EQ(Cell("11Y", kColumnBid), "");
    EXPECT_TRUE(Near(Painted("11Z", kColumnBid), kNeutralColour));
    Dispatch("a11Zf6");
    EXPECT_EQ(Cell("11Z", kColumnBid), "6");
    EXPECT_TRUE(Near(Painted("11Z", kColumnBid), kRiseColour));
    Dispatch("a11Zf5");
    EXPECT_TRUE(Near(Painted("11Z", kColumnBid), kFallColour));
    // A column the row's subscription brings asks for nothing more; without the best prices the
    // rows go back to their own subscription.
    List().SetColumnShown(kColumnVolume, true);
    List().SetColumnShown(kColumnBid, false);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"AS+11Y?,11Z?\r\n"}));
    Dispatch("a11Zc1N");
    EXPECT_EQ(Cell("11Z", kColumnVolume), "1.000");
}

TEST_F(QuoteColumnsTest, EachListKeepsItsColumnsAndTheirOrderAcrossARestart) {
    StartSession();
    List().SetColumnShown(kColumnCode, true);
    List().SetColumnShown(kColumnVolume, true);
    QHeaderView* header = List().horizontalHeader();
    header->moveSection(header->visualIndex(kColumnCode), 1);  // what a drag does
    const std::vector<int> chosen{0, kColumnCode, 1, 2, 3, kColumnVolume};
    EXPECT_EQ(List().ShownColumns(), chosen);
    // Another list has its own: a new one the four of old.
    window->ShowTable(0);
    EXPECT_EQ(List().ShownColumns(), (std::vector<int>{0, 1, 2, 3}));
    List().SetColumnShown(kColumnTime, true);
    window->MySecurities();
    EXPECT_EQ(List().ShownColumns(), chosen);

    window.reset();
    ResetSystemState();
    window = std::make_unique<MainWindow>();
    SetDataLink(&link);
    window->resize(windowtest::kNarrowWindow);
    window->show();
    Pump();
    StartSession();
    EXPECT_EQ(List().ShownColumns(), chosen);
    EXPECT_FALSE(List().horizontalHeader()->isSectionHidden(kColumnCode));
    EXPECT_EQ(Cell("11Z", kColumnCode), "11Z");
    window->ShowTable(0);
    EXPECT_EQ(List().ShownColumns(), (std::vector<int>{0, 1, 2, 3, kColumnTime}));
}

}  // namespace
