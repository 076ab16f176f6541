// The report list on the null back-end: columns, rows and texts, geometry and scrolling, check
// boxes and selection, and the WM_NOTIFY traffic to the parent (taps and custom draw).
#include "platform/ReportList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/null/NullPaint.h"
#include "platform/null/NullReportList.h"

namespace {

using namespace platform;
using ::testing::ElementsAre;

class ReportListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterWindowClass(
            u"PARENT", [this](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
                if (m == WM_NOTIFY && onNotify) {
                    return onNotify(wp, reinterpret_cast<const NotifyHeader*>(lp));
                }
                return DefaultWindowProcedure(w, m, wp, lp);
            }));
        WindowSpec spec;
        spec.className = u"PARENT";
        spec.style = WindowStyle::Visible;
        parent = CreateWindow(spec);
        ASSERT_TRUE(parent);
        list = CreateReportList({parent, 1001, true, true, 0, 0, 240, 20 + 5 * 16 + 7});
        ASSERT_TRUE(list);
    }
    void TearDown() override { EXPECT_TRUE(ShutdownWindowSystem()); }

    // Columns of widths 100, 50, 10, 60 and rows "r0".. with item values 100 + i.
    void Fill(int rows) {
        for (int width : {100, 50, 10, 60}) {
            InsertColumn(list, ColumnCount(list), ColumnFormat::Left, width, u"h");
        }
        SetItemCount(list, rows);
        for (int i = 0; i < rows; ++i) {
            std::u16string text = u"r" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
            ASSERT_EQ(InsertRow(list, i, text, 100 + i), i);
        }
    }

    std::function<LResult(WParam, const NotifyHeader*)> onNotify;
    WindowHandle parent;
    WindowHandle list;
};

TEST_F(ReportListTest, IsAChildWindowOfItsClass) {
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_TRUE(ShowWindow(list, false));
    EXPECT_FALSE(IsWindowVisible(list));
    // A failed parent makes no list.
    EXPECT_FALSE(CreateReportList({WindowHandle{999999}, 1, true}));
    // Destroying the parent takes the list and its rows along.
    Fill(2);
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(RowCount(list), 0);
    EXPECT_EQ(InsertRow(list, 0, u"x", 0), -1);
    EXPECT_FALSE(SetSubItemText(list, 0, 0, u"x"));
}

TEST_F(ReportListTest, KeepsRowsColumnsAndTexts) {
    Fill(3);
    EXPECT_EQ(InsertRow(list, 99, u"end", 7), 3);  // past the end: appended
    EXPECT_EQ(InsertRow(list, -1, u"bad", 7), -1);
    EXPECT_EQ(InsertRow(list, 0, u"first", 8), 0);
    EXPECT_EQ(RowItemValue(list, 0), 8);
    EXPECT_EQ(RowItemValue(list, 1), 100);
    EXPECT_EQ(RowItemValue(list, 4), 7);
    EXPECT_EQ(RowItemValue(list, 5), std::nullopt);
    // The first row from the top whose value matches.
    EXPECT_EQ(InsertRow(list, 5, u"again", 7), 5);
    EXPECT_EQ(FindRowByValue(list, [](ItemValue v) { return v == 7; }), 4);
    EXPECT_EQ(FindRowByValue(list, [](ItemValue v) { return v == 8; }), 0);
    EXPECT_EQ(FindRowByValue(list, [](ItemValue v) { return v == 55; }), -1);
    EXPECT_EQ(FindRowByValue(platform::kNoWindow, [](ItemValue) { return true; }), -1);

    EXPECT_TRUE(SetSubItemText(list, 1, 3, u"12,50"));
    EXPECT_TRUE(SetSubItemText(list, 1, 1, u"+1,00"));
    EXPECT_FALSE(SetSubItemText(list, 1, 4, u"no column"));
    EXPECT_FALSE(SetSubItemText(list, 9, 1, u"no row"));
    EXPECT_EQ(SubItemText(list, 1, 0), u"r0");
    EXPECT_EQ(SubItemText(list, 1, 3), u"12,50");

    // A deleted column takes its texts; the later ones move down.
    ASSERT_TRUE(DeleteColumn(list, 1));
    EXPECT_EQ(SubItemText(list, 1, 2), u"12,50");
    EXPECT_EQ(GetColumn(list, 1)->width, 10);
    while (DeleteColumn(list, 0)) {
    }
    EXPECT_EQ(ColumnCount(list), 0);
    EXPECT_TRUE(DeleteAllRows(list));
    EXPECT_EQ(RowCount(list), 0);

    // Columns come back empty after a refill.
    Fill(1);
    EXPECT_EQ(SubItemText(list, 0, 3), u"");
    EXPECT_EQ(GetColumn(list, 0)->header, u"h");
}

TEST_F(ReportListTest, GeometryFollowsTopIndexAndPage) {
    Fill(12);
    EXPECT_EQ(RowsPerPage(list), 5);  // the partly shown sixth row does not count
    null::SetRowsPerPage(list, 4);
    EXPECT_EQ(RowsPerPage(list), 4);
    EXPECT_EQ(TopIndex(list), 0);
    EXPECT_EQ(SubItemRect(list, 1, 3), (Rect{160, 36, 220, 52}));
    EXPECT_EQ(SubItemRect(list, 1, 0, true), (Rect{0, 36, 220, 52}));
    EXPECT_EQ(SubItemRect(list, 1, 4), std::nullopt);

    ASSERT_TRUE(ScrollRows(list, 3));
    EXPECT_EQ(TopIndex(list), 3);
    EXPECT_EQ(SubItemRect(list, 4, 2), (Rect{150, 36, 160, 52}));
    ScrollRows(list, 100);
    EXPECT_EQ(TopIndex(list), 8);  // the last page stays full
    ScrollRows(list, -100);
    EXPECT_EQ(TopIndex(list), 0);
    ASSERT_TRUE(EnsureVisible(list, 6));
    EXPECT_EQ(TopIndex(list), 3);
    EXPECT_FALSE(EnsureVisible(list, 12));

    struct Case {
        Point point;
        int row, subItem;
    } cases[] = {
        {{5, 21}, 3, 0},   {{155, 35}, 3, 2},
        {{219, 84}, 7, 3}, {{221, 40}, -1, -1},  // right of the columns
        {{5, 10}, -1, -1},                       // on the header
    };
    for (const Case& c : cases) {
        HitTestResult hit = SubItemHitTest(list, c.point);
        EXPECT_EQ(hit.row, c.row) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.subItem, c.subItem) << c.point.x << "," << c.point.y;
    }
    DeleteAllRows(list);
    EXPECT_EQ(SubItemHitTest(list, {5, 21}).row, -1);
}

TEST_F(ReportListTest, ChecksSelectionColourAndFont) {
    Fill(3);
    EXPECT_FALSE(SetRowChecked(list, 1, true));  // no check boxes yet
    ASSERT_TRUE(SetCheckBoxes(list, true));
    EXPECT_TRUE(SetRowChecked(list, 1, true));
    EXPECT_FALSE(SetRowChecked(list, 3, true));
    EXPECT_TRUE(IsRowChecked(list, 1));
    EXPECT_FALSE(IsRowChecked(list, 0));
    InsertRow(list, 0, u"new", 0);  // the check moves with its row
    EXPECT_TRUE(IsRowChecked(list, 2));

    EXPECT_EQ(SelectedRow(list), -1);
    EXPECT_TRUE(SelectRow(list, 2));
    EXPECT_EQ(SelectedRow(list), 2);
    EXPECT_FALSE(SelectRow(list, 9));

    EXPECT_EQ(ReportListBackground(list), 0xFFFFFFu);
    EXPECT_TRUE(SetReportListBackground(list, MakeColour(1, 2, 3)));
    EXPECT_EQ(ReportListBackground(list), 0x030201u);
    EXPECT_FALSE(SetReportListBackground(list, kInvalidColour));

    FontDescription font = *ReportListFont(list);
    EXPECT_LT(font.height, 0);
    font.height += 1;
    EXPECT_TRUE(SetReportListFont(list, font, true));
    EXPECT_EQ(ReportListFont(list), font);
    font.height = 0;
    EXPECT_FALSE(SetReportListFont(list, font, true));
}

TEST_F(ReportListTest, TapNotifiesTheParent) {
    Fill(3);
    std::vector<ClickNotify> taps;
    onNotify = [&](WParam id, const NotifyHeader* header) -> LResult {
        EXPECT_EQ(id, 1001u);
        EXPECT_EQ(header->sender, list);
        if (header->code == NM_CLICK) {
            taps.push_back(*reinterpret_cast<const ClickNotify*>(header));
        }
        return 0;
    };
    null::Click(list, {155, 40});
    null::Click(list, {5, 100});  // below the last row: still a tap, no row
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0].action, (Point{155, 40}));
    EXPECT_EQ(taps[0].row, 1);
    EXPECT_EQ(taps[0].subItem, 2);
    EXPECT_EQ(taps[1].row, -1);
}

// A handler shaped like the quote list's cell painter: item draw asked, column 3 gets its own
// background, column 2 is drawn by the handler and skipped.
TEST_F(ReportListTest, CustomDrawStagesAndAnswers) {
    Fill(8);
    SetSubItemText(list, 1, 3, u"9,5");
    const Colour highlight = MakeColour(255, 96, 96);
    onNotify = [&](WParam, const NotifyHeader* header) -> LResult {
        auto* cd = const_cast<CustomDrawNotify*>(reinterpret_cast<const CustomDrawNotify*>(header));
        EXPECT_EQ(header->code, NM_CUSTOMDRAW);
        EXPECT_NE(cd->context, nullptr);
        if (cd->drawStage == CDDS_PREPAINT) {
            return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        }
        if (cd->drawStage == CDDS_POSTPAINT) {
            cd->context->FillRect({0, 0, 1, 1}, 0x123456);
            return CDRF_DODEFAULT;
        }
        EXPECT_EQ(cd->itemValue, 100 + cd->row);
        if (cd->drawStage == CDDS_ITEMPREPAINT) {
            return cd->row == 2 ? CDRF_SKIPDEFAULT : CDRF_NOTIFYSUBITEMDRAW;
        }
        if (cd->subItem == 3) {
            cd->textBackground = highlight;
        }
        if (cd->subItem == 2) {
            cd->context->FillRect(cd->rect, 0x00FF00);
            return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    null::SetRowsPerPage(list, 3);
    ScrollRows(list, 1);
    null::PaintReportList(list);  // the log starts empty for the paint below
    null::TakePaintOps(list);
    null::ListPaint paint = null::PaintReportList(list);

    const std::uint32_t sub = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
    EXPECT_THAT(paint.stages,
                ElementsAre(CDDS_PREPAINT, CDDS_ITEMPREPAINT, sub, sub, sub, sub, CDDS_ITEMPREPAINT,
                            CDDS_ITEMPREPAINT, sub, sub, sub, sub, CDDS_POSTPAINT));
    // Rows 1 and 3 are drawn by the list, without their column 2; row 2 not at all.
    ASSERT_EQ(paint.cells.size(), 6u);
    EXPECT_EQ(paint.cells[2].row, 1);
    EXPECT_EQ(paint.cells[2].subItem, 3);
    EXPECT_EQ(paint.cells[2].text, u"9,5");
    EXPECT_EQ(paint.cells[2].textBackground, highlight);
    EXPECT_EQ(paint.cells[0].textBackground, 0xFFFFFFu);
    EXPECT_EQ(paint.cells[5].row, 3);
    // The handler's own drawing lands in the list's paint log, in order.
    std::vector<null::PaintOp> ops = null::TakePaintOps(list);
    ASSERT_FALSE(ops.empty());
    auto own = std::find_if(ops.begin(), ops.end(),
                            [](const null::PaintOp& op) { return op.colour == 0x00FF00u; });
    ASSERT_NE(own, ops.end());
    EXPECT_EQ(own->rect, *SubItemRect(list, 1, 2));
    EXPECT_EQ(ops.back().colour, 0x123456u);

    // No item draw asked: only the control stage, every cell drawn by default.
    onNotify = [](WParam, const NotifyHeader*) -> LResult { return CDRF_DODEFAULT; };
    paint = null::PaintReportList(list);
    EXPECT_THAT(paint.stages, ElementsAre(CDDS_PREPAINT));
    EXPECT_EQ(paint.cells.size(), 12u);
    // Nothing is painted while redraw is off.
    SetRedraw(list, false);
    EXPECT_TRUE(null::PaintReportList(list).stages.empty());
}

}  // namespace
