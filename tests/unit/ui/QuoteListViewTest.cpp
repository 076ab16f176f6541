// The quote list on the null back-end: refills from the CurrentTable, rows by
// code, the visible rows, and the cells the quote parser may write.
#include "ui/QuoteListView.h"

#include <gtest/gtest.h>

#include "UiFixture.h"

namespace {

using namespace platform;

// Adds nothing to the fixture; it gives these tests a suite name of their own, while ShowTable,
// MainWindow and timerTicks reach them through the base.
class QuoteListViewTest : public uitest::UiFixture {};

TEST_F(QuoteListViewTest, RefillBuildsTheFourColumnsAndOneRowPerInstrumentInTableOrder) {
    // B1 stands before A1 on purpose: a refill that sorted by code or name would swap the rows and
    // fail the checks below.
    ShowTable({"B1=SECONDA BANCA", "A1=PRIMA SPA"}, "S&P/MIB");
    ASSERT_EQ(ColumnCount(QuoteListView), 4);
    // Widths from the list's font: each column holds its widest expected text.
    const struct {
        ColumnFormat format;
        int width;
        std::u16string header;
    } expected[] = {
        {ColumnFormat::Left, ColumnWidthForText(QuoteListView, u"Banca Pop. Di Sondrio"),
         u"S&P/MIB"},
        {ColumnFormat::Right, ColumnWidthForText(QuoteListView, u"+10,00"), u"%"},
        {ColumnFormat::Centre, ColumnWidthForText(QuoteListView, u" ") + 9, u" "},
        {ColumnFormat::Right, ColumnWidthForText(QuoteListView, u"10.000,000"), u"Last"}};
    for (int c = 0; c < 4; ++c) {
        // The column comes back as an optional, so its presence is asserted before it is
        // dereferenced.
        const std::optional<ColumnInfo> column = GetColumn(QuoteListView, c);
        ASSERT_TRUE(column);
        EXPECT_EQ(column->format, expected[c].format) << c;
        EXPECT_EQ(column->width, expected[c].width) << c;
        EXPECT_EQ(column->header, expected[c].header) << c;
    }
    ASSERT_EQ(RowCount(QuoteListView), 2);
    // The table's capitals are not shown as they are: "SECONDA BANCA" becomes "Seconda Banca", and
    // the code B1 is left out of the cell.
    EXPECT_EQ(SubItemText(QuoteListView, 0, 0), u"Seconda Banca");
    EXPECT_EQ(SubItemText(QuoteListView, 1, 0), u"Prima Spa");
    // Pointers are compared, so a row must lead to the very Instrument the table holds, not to an
    // equal one. Rows past either end give nullptr.
    EXPECT_EQ(InstrumentAtRow(0), CurrentTable.ObjectAt(0));
    EXPECT_EQ(InstrumentAtRow(1), CurrentTable.ObjectAt(1));
    EXPECT_EQ(InstrumentAtRow(2), nullptr);
    EXPECT_EQ(InstrumentAtRow(-1), nullptr);
    for (int c = 1; c < 4; ++c) {
        EXPECT_EQ(SubItemText(QuoteListView, 0, c), u"") << c;
    }
}

TEST_F(QuoteListViewTest, RefillReplacesTitleDropsCellTextsAndRestartsBothTimers) {
    ShowTable({"A=One", "B=Two"}, "Old");
    // These texts are written so that the blank last cell of row 0 at the end of the test proves
    // something: "12,3" must not survive the refills.
    ASSERT_TRUE(SetQuoteCellText(0, kLastColumn, u"12,3"));
    ASSERT_TRUE(SetQuoteCellText(1, kPercentColumn, u"+1,00"));

    // Halfway through a watchdog period the refill starts both timers afresh.
    AdvanceTickCountForTesting(1500);
    ShowTable({}, "I Miei Titoli");
    EXPECT_EQ(ColumnCount(QuoteListView), 4);
    EXPECT_EQ(RowCount(QuoteListView), 0);
    EXPECT_EQ(GetColumn(QuoteListView, 0)->header, u"I Miei Titoli");

    // Counting starts again here, after the refill. Had the 2000 ms timer kept its 1500 elapsed
    // ms, it would fall due after 500 more and the first step of 1000 would already show a tick.
    timerTicks[0] = timerTicks[1] = 0;
    AdvanceTickCountForTesting(1000);
    null::PumpMessages();
    EXPECT_EQ(timerTicks[0], 0);  // 1000 ms into a fresh 2000 ms period
    EXPECT_EQ(timerTicks[1], 1);
    AdvanceTickCountForTesting(1000);
    null::PumpMessages();
    EXPECT_EQ(timerTicks[0], 1);

    ShowTable({"C=Three"}, "New");
    EXPECT_EQ(SubItemText(QuoteListView, 0, 0), u"Three");
    EXPECT_EQ(SubItemText(QuoteListView, 0, kLastColumn), u"");
}

TEST_F(QuoteListViewTest, RowOfCodeMatchesCodesExactly) {
    ShowTable({"abc=Lower", "ABC=Upper", "X1=Other", "ABC=Twin"});
    // A row without an Instrument is passed over.
    InsertRow(QuoteListView, 0, u"empty", 0);
    const struct {
        const char* code;
        int row;
    } cases[] = {{"ABC", 2}, {"abc", 1}, {"Abc", -1}, {"X1", 3}, {"X", -1}, {"X12", -1}, {"", -1}};
    // "X" and "X12" guard against prefix matches with "X1", and the empty code must not match the
    // row that has no Instrument.
    for (const auto& c : cases) {
        EXPECT_EQ(RowOfCode(c.code), c.row) << c.code;
    }
}

TEST_F(QuoteListViewTest, VisibleRowsAreTheFullyShownOnes) {
    const struct {
        int rows;
        int perPage;
        int scroll;
        // The range is half-open: 10 rows a page scrolled by 7 give {7, 17}. A scroll of 30 over
        // 25 rows stops at 25 - 10 = 15, hence {15, 25}.
        RowRange range;
    } cases[] = {
        {0, 10, 0, {0, 0}},   {3, 10, 0, {0, 3}},     {25, 10, 0, {0, 10}},
        {25, 10, 7, {7, 17}}, {25, 10, 30, {15, 25}}, {25, 0, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> items;
        for (int i = 0; i < c.rows; ++i) {
            items.push_back("C" + std::to_string(i) + "=N" + std::to_string(i));
        }
        ShowTable(items);
        null::SetRowsPerPage(QuoteListView, c.perPage);
        ScrollRows(QuoteListView, c.scroll);
        EXPECT_EQ(VisibleRowRange(), c.range) << c.rows << " " << c.perPage << " " << c.scroll;
        // Scrolling is relative, so the list goes back to the top before the next case; -100
        // exceeds the furthest position reached here, 15.
        ScrollRows(QuoteListView, -100);
    }
}

TEST_F(QuoteListViewTest, APartlyShownBottomRowIsNotVisible) {
    // Header 20 pixels, then five rows of 16 and a sixth cut off.
    WindowHandle list = CreateReportList(MainWindow, 4711, true);
    // The height is 109 pixels: less the header, 89 remain, which is five whole rows and 9 pixels
    // of the sixth.
    ASSERT_TRUE(MoveReportList(list, 0, 0, 240, 20 + 5 * 16 + 9, false));
    ASSERT_EQ(RowsPerPage(list), 5);
    // The refill and the range both work on this global, so it must point to the new list before
    // the table is shown.
    QuoteListView = list;
    std::vector<std::string> items;
    // Eight rows exceed the page of five, so the page height and not the row count sets the end of
    // the range.
    for (int i = 0; i < 8; ++i) {
        items.push_back("C" + std::to_string(i) + "=N");
    }
    ShowTable(items);
    EXPECT_EQ(VisibleRowRange(), (RowRange{0, 5}));
}

TEST_F(QuoteListViewTest, CellsOfColumnsOneToThreeOnly) {
    ShowTable({"A=One"});
    EXPECT_TRUE(SetQuoteCellText(0, kPercentColumn, u"+1,20"));
    EXPECT_TRUE(SetQuoteCellText(0, kTrendColumn, u"+"));
    EXPECT_TRUE(SetQuoteCellText(0, kLastColumn, u"12,3"));
    EXPECT_EQ(SubItemText(QuoteListView, 0, kTrendColumn), u"+");
    // The name column and a column past the last are refused, as is row 1 of a one-row list; the
    // final check shows that the refused write left the name alone.
    EXPECT_FALSE(SetQuoteCellText(0, kNameColumn, u"renamed"));
    EXPECT_FALSE(SetQuoteCellText(0, 4, u"x"));
    EXPECT_FALSE(SetQuoteCellText(1, kLastColumn, u"x"));
    EXPECT_EQ(SubItemText(QuoteListView, 0, kNameColumn), u"One");
}

TEST_F(QuoteListViewTest, WithoutAListNothingIsFoundAndNothingIsWritten) {
    ShowTable({"A=One"});
    // Only the handle is cleared. The table still holds "A", so the failures below come from the
    // missing list and not from an empty table.
    QuoteListView = kNoWindow;
    EXPECT_EQ(RowOfCode("A"), -1);
    EXPECT_EQ(InstrumentAtRow(0), nullptr);
    EXPECT_EQ(VisibleRowRange(), (RowRange{0, 0}));
    EXPECT_FALSE(SetQuoteCellText(0, kLastColumn, u"1"));
    RefillQuoteList("T");  // only the timers
}

}  // namespace
