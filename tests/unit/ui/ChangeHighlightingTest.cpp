// Change highlighting on the null back-end: the fade tables, the custom-draw answers as the list
// paints a changed price, and the fading step over the visible rows.
#include "ui/ChangeHighlighting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/QuoteLineParser.h"
#include "platform/ReportList.h"
#include "platform/Window.h"
#include "platform/null/NullPaint.h"
#include "platform/null/NullReportList.h"
#include "platform/null/NullWindowBackend.h"
#include "tests/support/QuoteListScene.h"
#include "ui/ApplicationShell.h"
#include "ui/DibImage.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

namespace {

using namespace platform;

constexpr int kPageRows = 3;

// A main window whose WM_NOTIFY from the quote list is answered as the shell answers it, with the
// quote list in it: rows A1, B2, C3, D4, E5, three of them on a page.
class ChangeHighlightingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenQuoteListWindow(0, false));
        null::SetRowsPerPage(QuoteListView, kPageRows);
        ASSERT_NO_FATAL_FAILURE(
            FillQuoteList({"A1=Alfa", "B2=Beta", "C3=Gamma", "D4=Delta", "E5=Epsilon"}));
        null::TakeInvalidations(QuoteListView);
    }

    void TearDown() override { CloseQuoteList(); }

    static Instrument& Row(int row) { return *InstrumentAtRow(row); }

    // The cell as the list drew it in the paint; fails the test when it was not drawn.
    static null::DrawnCell Cell(const null::ListPaint& paint, int row, int subItem) {
        for (const null::DrawnCell& cell : paint.cells) {
            if (cell.row == row && cell.subItem == subItem) {
                return cell;
            }
        }
        ADD_FAILURE() << "cell " << row << "," << subItem << " not drawn";
        return {};
    }
    static bool Drawn(const null::ListPaint& paint, int row, int subItem) {
        return std::any_of(paint.cells.begin(), paint.cells.end(), [&](const null::DrawnCell& c) {
            return c.row == row && c.subItem == subItem;
        });
    }
    static std::vector<null::PaintOp> Blits() {
        std::vector<null::PaintOp> blits;
        for (const null::PaintOp& op : null::TakePaintOps(QuoteListView)) {
            if (op.kind == null::PaintOp::Kind::Blit) {
                blits.push_back(op);
            }
        }
        return blits;
    }
    static void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            FadeTick();
        }
    }
};

TEST(FadeTables, StepsRunFromTheBackgroundToTheHighlightTruncatingEachComponent) {
    struct Case {
        Colour background;
        const FadeTable& table;
        int step;
        Colour expected;
    };
    ListBackground = kWhite;
    BuildFadeTables();
    const Colour fallOnWhite[] = {kWhite,
                                  MakeColour(255, 250, 250),
                                  MakeColour(255, 246, 246),
                                  MakeColour(255, 241, 241),
                                  MakeColour(255, 175, 175),  // 255 - 159 / 2 = 175.5
                                  MakeColour(255, 100, 100),
                                  kFallColour};
    const int steps[] = {0, 1, 2, 3, 18, 35, 36};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(FallFade[static_cast<std::size_t>(steps[i])], fallOnWhite[i]) << steps[i];
    }

    // On black every component rises; 48 / 36 and 208 / 36 are cut, not rounded.
    ListBackground = MakeColour(0, 0, 0);
    BuildFadeTables();
    EXPECT_EQ(RiseFade[1], MakeColour(1, 5, 1));
    EXPECT_EQ(RiseFade[35], MakeColour(46, 202, 46));
    EXPECT_EQ(NeutralFade[27], MakeColour(156, 156, 156));

    // Whatever the background, the ends are exact.
    for (Colour background : {kWhite, kCream, MakeColour(0, 0, 0), MakeColour(17, 200, 96)}) {
        ListBackground = background;
        BuildFadeTables();
        const Case ends[] = {{background, FallFade, 0, background},
                             {background, RiseFade, 0, background},
                             {background, NeutralFade, 0, background},
                             {background, FallFade, 36, kFallColour},
                             {background, RiseFade, 36, kRiseColour},
                             {background, NeutralFade, 36, kNeutralColour}};
        for (const Case& c : ends) {
            EXPECT_EQ(c.table[static_cast<std::size_t>(c.step)], c.expected)
                << std::hex << c.background << " step " << std::dec << c.step;
        }
    }

    // No list to read the background from: white stands in.
    ListBackground = kInvalidColour;
    BuildFadeTables();
    EXPECT_EQ(ListBackground, kWhite);
    EXPECT_EQ(FallFade[1], MakeColour(255, 250, 250));

    ResetChangeHighlighting();
}

TEST_F(ChangeHighlightingTest, ANewLastPriceFlashesItsCellInTheTrendsColourAndShowsItsPicture) {
    struct Case {
        const char* line;
        char trend;
        Colour flash;
    };
    const Case cases[] = {{"aB2t5B", '-', kFallColour},
                          {"aB2r12C", '+', kRiseColour},
                          {"aB2s7", '=', kNeutralColour},
                          {"aB2u3", ' ', kNeutralColour}};  // no direction flashes grey too
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QuoteLineParser(c.line);
        ASSERT_EQ(Row(1).trend, c.trend);
        null::TakePaintOps(QuoteListView);
        const null::ListPaint paint = null::PaintReportList(QuoteListView);

        EXPECT_EQ(Cell(paint, 1, kLastColumn).textBackground, c.flash);
        EXPECT_EQ(Cell(paint, 1, kLastColumn).text, SubItemText(QuoteListView, 1, kLastColumn));
        for (int sub : {kNameColumn, kPercentColumn}) {
            EXPECT_EQ(Cell(paint, 1, sub).textBackground, kCream) << sub;
        }
        // Rows without a price have the background under "Last" too; text colours stay black.
        EXPECT_EQ(Cell(paint, 0, kLastColumn).textBackground, kCream);
        EXPECT_EQ(Cell(paint, 1, kLastColumn).textColour, 0x000000u);

        // The trend character is never drawn: each visible row gets its picture instead, at the
        // cell's left and two pixels down.
        for (int row = 0; row < kPageRows; ++row) {
            EXPECT_FALSE(Drawn(paint, row, kTrendColumn)) << row;
        }
        const std::vector<null::PaintOp> blits = Blits();
        ASSERT_EQ(blits.size(), static_cast<std::size_t>(kPageRows));
        const Rect trendCell = SubItemRect(QuoteListView, 1, kTrendColumn).value();
        EXPECT_EQ(blits[1].origin, (Point{trendCell.left, trendCell.top + 2}));
        EXPECT_EQ(blits[1].size, (Size{9, 8}));
    }
}

TEST_F(ChangeHighlightingTest, AFallingPriceFadesBackToTheBackgroundInThirtySixTicks) {
    QuoteLineParser("aA1t5B");
    Ticks(18);
    EXPECT_EQ(Row(0).fadeStep, 18);
    EXPECT_EQ(Cell(null::PaintReportList(QuoteListView), 0, kLastColumn).textBackground,
              FallFade[18]);
    EXPECT_NE(FallFade[18], kFallColour);
    EXPECT_NE(FallFade[18], kCream);

    Ticks(18);
    EXPECT_EQ(Row(0).fadeStep, 0);
    EXPECT_EQ(Cell(null::PaintReportList(QuoteListView), 0, kLastColumn).textBackground, kCream);
    Ticks(5);
    EXPECT_EQ(Row(0).fadeStep, 0);

    // A new price starts the flash again at full colour.
    QuoteLineParser("aA1t5A");
    EXPECT_EQ(Cell(null::PaintReportList(QuoteListView), 0, kLastColumn).textBackground,
              kFallColour);
}

TEST_F(ChangeHighlightingTest, FadeTickStepsOnlyVisibleFadingRowsAndRepaintsTheirTwoCells) {
    // Rows 0 and 2 fade, row 1 is still, row 4 fades out of view.
    QuoteLineParser("aA1r1aC3r1aE5r1");
    Row(2).fadeStep = 1;
    FadeTick();
    EXPECT_EQ(Row(0).fadeStep, kFadeSteps - 1);
    EXPECT_EQ(Row(1).fadeStep, 0);
    EXPECT_EQ(Row(2).fadeStep, 0);
    EXPECT_EQ(Row(4).fadeStep, kFadeSteps);
    auto cell = [](int row, int sub) {
        return null::Invalidation{SubItemRect(QuoteListView, row, sub).value(), false};
    };
    EXPECT_EQ(null::TakeInvalidations(QuoteListView),
              (std::vector<null::Invalidation>{cell(0, kTrendColumn), cell(0, kLastColumn),
                                               cell(2, kTrendColumn), cell(2, kLastColumn)}));
    FadeTick();
    EXPECT_EQ(null::TakeInvalidations(QuoteListView),
              (std::vector<null::Invalidation>{cell(0, kTrendColumn), cell(0, kLastColumn)}));

    // Scrolled into view, row 4 goes on from where it was; row 0, now out of view, stops.
    ASSERT_TRUE(ScrollRows(QuoteListView, 2));
    FadeTick();
    EXPECT_EQ(Row(4).fadeStep, kFadeSteps - 1);
    EXPECT_EQ(Row(0).fadeStep, kFadeSteps - 2);

    // Without a list there is nothing to fade.
    const WindowHandle list = QuoteListView;
    QuoteListView = kNoWindow;
    FadeTick();
    QuoteListView = list;
    EXPECT_EQ(Row(4).fadeStep, kFadeSteps - 1);
}

TEST_F(ChangeHighlightingTest, RowsWithoutAnInstrumentKeepTheListsColoursAndTheirTrendText) {
    ASSERT_EQ(InsertRow(QuoteListView, 0, u"vuota", 0), 0);
    SetQuoteCellText(0, kTrendColumn, u"+");
    null::TakePaintOps(QuoteListView);
    const null::ListPaint paint = null::PaintReportList(QuoteListView);
    EXPECT_EQ(Cell(paint, 0, kTrendColumn).text, u"+");
    EXPECT_EQ(Cell(paint, 0, kLastColumn).textBackground, kCream);
    EXPECT_EQ(Blits().size(), static_cast<std::size_t>(kPageRows - 1));
}

// The answers by stage, straight from the routine: the control's stage asks for the items, the
// item and sub-item stages for the cells, the trend cell is skipped once drawn, and stages the
// highlighting has no part in are left to the list. Colours are set only on a row's stages.
TEST_F(ChangeHighlightingTest, AnswersAndColoursByDrawingStage) {
    Instrument& instrument = Row(0);
    instrument.trend = '+';
    instrument.fadeStep = 99;  // out of the table: the full colour, not a read past it
    const ItemValue value = reinterpret_cast<ItemValue>(&instrument);
    constexpr Colour kUntouched = 0x123456;
    struct Case {
        std::uint32_t stage;
        ItemValue itemValue;
        int subItem;
        LResult answer;
        Colour background;
    };
    const Case cases[] = {
        {CDDS_PREPAINT, 0, 0, CDRF_NOTIFYITEMDRAW, kUntouched},
        {CDDS_POSTPAINT, 0, 0, CDRF_DODEFAULT, kUntouched},
        {0x4 /* erased */, value, 0, CDRF_DODEFAULT, kUntouched},
        {CDDS_ITEMPREPAINT, value, 0, CDRF_NOTIFYSUBITEMDRAW, kCream},
        {CDDS_ITEMPREPAINT | CDDS_SUBITEM, value, kNameColumn, CDRF_NOTIFYSUBITEMDRAW, kCream},
        {CDDS_ITEMPREPAINT | CDDS_SUBITEM, value, kTrendColumn, CDRF_SKIPDEFAULT, kCream},
        {CDDS_ITEMPREPAINT | CDDS_SUBITEM, value, kLastColumn, CDRF_NOTIFYSUBITEMDRAW, kRiseColour},
        {CDDS_ITEMPOSTPAINT, value, 0, CDRF_NOTIFYSUBITEMDRAW, kCream},
        {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0, kTrendColumn, CDRF_NOTIFYSUBITEMDRAW, kUntouched},
        {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0, kLastColumn, CDRF_NOTIFYSUBITEMDRAW, kUntouched},
    };
    for (const Case& c : cases) {
        CustomDrawNotify notify;
        notify.drawStage = c.stage;
        notify.itemValue = c.itemValue;
        notify.subItem = c.subItem;
        notify.textBackground = kUntouched;
        notify.rect = Rect{153, 20, 162, 36};
        // No context: the trend cell is still skipped, with nothing drawn.
        EXPECT_EQ(PaintQuoteCell(notify), c.answer) << std::hex << c.stage << " " << c.subItem;
        EXPECT_EQ(notify.textBackground, c.background) << std::hex << c.stage << " " << c.subItem;
    }
}

}  // namespace
