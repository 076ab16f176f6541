// The report list on the Qt back-end, offscreen: geometry from the view (rows per page, top
// index after scrolling, rectangles, hit tests), the custom-draw stages and the colours they
// choose reaching the pixels, taps, check boxes, fonts, and set-text while redraw is off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "platform/ReportList.h"
#include "platform/qt/QtReportList.h"
#include "platform/qt/QtWindowBackend.h"

namespace {

using namespace platform;

// Gives each test a visible parent and a list of 20 rows whose columns end at x = 106, 153, 162
// and 227. Header and row heights are measured, so expected rectangles hold with any desktop font.
class QtReportListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterWindowClass(
            u"QTLISTPARENT", [this](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
                // The list reports to its parent by WM_NOTIFY. A test installs onNotify to watch
                // or answer; until then, as during this set-up, the default procedure replies.
                if (m == WM_NOTIFY && onNotify) {
                    return onNotify(reinterpret_cast<const NotifyHeader*>(lp));
                }
                return DefaultWindowProcedure(w, m, wp, lp);
            }));
        WindowSpec spec;
        spec.className = u"QTLISTPARENT";
        spec.style = WindowStyle::Visible;
        parent = CreateWindow(spec);
        ASSERT_TRUE(parent);
        list = CreateReportList({parent, 1001, true, true, 0, 0, 240, 200});
        ASSERT_TRUE(list);
        // The quote list's columns, 20 rows.
        const std::pair<ColumnFormat, int> columns[] = {{ColumnFormat::Left, 106},
                                                        {ColumnFormat::Right, 47},
                                                        {ColumnFormat::Centre, 9},
                                                        {ColumnFormat::Right, 65}};
        for (auto [format, width] : columns) {
            // The current column count is the next free index, so each column is appended at the
            // right.
            InsertColumn(list, ColumnCount(list), format, width, u"h");
        }
        SetItemCount(list, 20);
        for (int i = 0; i < 20; ++i) {
            // Rows read "ra" to "rt" and carry the values 100 to 119, which the custom-draw test
            // meets again as itemValue.
            InsertRow(list, i, u"r" + std::u16string(1, static_cast<char16_t>(u'a' + i)), 100 + i);
        }
        // With nothing scrolled, row 0 starts right under the header, so its top is the header's
        // height.
        const Rect first = SubItemRect(list, 0, 0).value();
        header = first.top;
        row = first.Height();
        ASSERT_GT(header, 0);
        ASSERT_GT(row, 0);
    }
    void TearDown() override { EXPECT_TRUE(ShutdownWindowSystem()); }

    // grab() paints the widget within the call, so the custom-draw notifications have all been
    // answered when it returns.
    QImage Render() { return qt::WidgetOf(list)->grab().toImage(); }

    std::function<LResult(const NotifyHeader*)> onNotify;
    WindowHandle parent;
    WindowHandle list;
    int header = 0;
    int row = 0;
};

TEST_F(QtReportListTest, GeometryScrollingAndHitTests) {
    // Five rows and a half fit: the half row is not part of the page.
    ASSERT_TRUE(MoveReportList(list, 0, 0, 240, header + 5 * row + row / 2, true));
    EXPECT_EQ(RowsPerPage(list), 5);
    EXPECT_EQ(TopIndex(list), 0);
    // Column 3 begins at 106 + 47 + 9 = 162 and ends at 162 + 65 = 227; right and bottom edges are
    // exclusive.
    EXPECT_EQ(SubItemRect(list, 1, 3), (Rect{162, header + row, 227, header + 2 * row}));
    EXPECT_EQ(SubItemRect(list, 1, 0, true), (Rect{0, header + row, 227, header + 2 * row}));

    ASSERT_TRUE(ScrollRows(list, 3));
    EXPECT_EQ(TopIndex(list), 3);
    // The scroll bar counts rows, not pixels.
    EXPECT_EQ(qt::ReportViewOf(list)->verticalScrollBar()->value(), 3);
    // With row 3 on top, row 4 is the second visible row and takes the place row 1 had.
    EXPECT_EQ(SubItemRect(list, 4, 1), (Rect{106, header + row, 153, header + 2 * row}));
    struct Case {
        Point point;
        int row;
        int subItem;
    };
    // In the first case y lies in the second visible row, 3 + 1 = 4, and x = 110 lies between 106
    // and 153, so column 1. The second shows that the left and top edges belong to the cell. A
    // miss gives -1 for both.
    for (const Case& c : {Case{{110, header + row + 1}, 4, 1}, Case{{0, header}, 3, 0},
                          Case{{230, header + 1}, -1, -1},    // right of the columns
                          Case{{10, header - 1}, -1, -1}}) {  // the header
        const HitTestResult hit = SubItemHitTest(list, c.point);
        EXPECT_EQ(hit.row, c.row) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.subItem, c.subItem) << c.point.x << "," << c.point.y;
    }

    // The list scrolls no further than needed. Row 15 becomes the last of five, so the top is 15 -
    // 5 + 1 = 11; row 2 lies above the page and becomes the top itself.
    EnsureVisible(list, 15);
    EXPECT_EQ(TopIndex(list), 11);
    EnsureVisible(list, 2);
    EXPECT_EQ(TopIndex(list), 2);
    // Scrolling stops at 20 - 5 = 15, so the last page stays full.
    ScrollRows(list, 100);
    EXPECT_EQ(TopIndex(list), 15);  // the last page
    ScrollRows(list, -100);
    EXPECT_EQ(TopIndex(list), 0);
}

TEST_F(QtReportListTest, CustomDrawStagesInOrderAndTheirColoursOnThePixels) {
    const Colour background = MakeColour(255, 255, 224);
    const Colour fall = MakeColour(255, 96, 96);
    const Colour picture = MakeColour(0, 0, 255);
    SetReportListBackground(list, background);
    MoveReportList(list, 0, 0, 240, header + 2 * row, true);
    std::vector<std::pair<std::uint32_t, int>> stages;  // stage, row*10+subItem
    std::vector<Rect> cellRects;
    onNotify = [&](const NotifyHeader* h) -> LResult {
        if (h->code != NM_CUSTOMDRAW) {
            return 0;
        }
        // The handler answers partly by writing into the structure, hence the cast that drops
        // const. The header opens the structure, so its address serves for the whole.
        auto* cd = const_cast<CustomDrawNotify*>(reinterpret_cast<const CustomDrawNotify*>(h));
        stages.emplace_back(cd->drawStage, cd->row * 10 + cd->subItem);
        EXPECT_NE(cd->context, nullptr);
        switch (cd->drawStage) {
            case CDDS_PREPAINT:
                // Stages are opt-in: without the item flag no row stage follows, and without the
                // post-paint flag there is no closing call. The row stage asks for its cells in
                // the same way.
                return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
            case CDDS_ITEMPREPAINT:
                EXPECT_EQ(cd->itemValue, 100 + cd->row);
                EXPECT_EQ(cd->textBackground, background);
                return CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
            case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
                cellRects.push_back(cd->rect);
                if (cd->subItem == 3) {
                    // Only the colour changes here and the list still draws the cell. The check at
                    // the next row's stage shows that the colour does not carry over.
                    cd->textBackground = fall;
                } else if (cd->subItem == 2) {
                    cd->context->FillRect(cd->rect, picture);
                    // The cell is already painted; default drawing would cover the blue.
                    return CDRF_SKIPDEFAULT;
                }
                return CDRF_DODEFAULT;
            default:
                return CDRF_DODEFAULT;
        }
    };
    const QImage image = Render();
    ASSERT_GE(stages.size(), 2u);
    EXPECT_EQ(stages.front().first, CDDS_PREPAINT);
    EXPECT_EQ(stages.back().first, CDDS_POSTPAINT);
    const std::vector<std::pair<std::uint32_t, int>> firstRow{{CDDS_ITEMPREPAINT, 0},
                                                              {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0},
                                                              {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1},
                                                              {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2},
                                                              {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 3},
                                                              {CDDS_ITEMPOSTPAINT, 0}};
    ASSERT_GE(stages.size(), 2 + firstRow.size());
    // Index 0 is the list's own pre-paint, so row 0 fills entries 1 to 6. Its codes are 0 to 3,
    // while row 1 would give 10 to 13.
    EXPECT_EQ(std::vector(stages.begin() + 1, stages.begin() + 1 + 6), firstRow);
    ASSERT_GE(cellRects.size(), 4u);
    for (int sub = 0; sub < 4; ++sub) {
        EXPECT_EQ(cellRects[static_cast<std::size_t>(sub)], SubItemRect(list, 0, sub).value());
    }

    // The pixels: sample each cell of row 0 away from its text.
    auto pixelAt = [&](int sub) {
        const Rect r = SubItemRect(list, 0, sub).value();
        // Columns 1 and 3 are right-aligned, so their free space is at the left; columns 0 and 2
        // are sampled near the right edge.
        const int x = sub == 3 ? r.left + 2 : (sub == 1 ? r.left + 2 : r.right - 3);
        return image.pixel(x, r.bottom - 2);
    };
    EXPECT_EQ(pixelAt(0), qRgb(255, 255, 224));
    EXPECT_EQ(pixelAt(1), qRgb(255, 255, 224));
    EXPECT_EQ(pixelAt(2), qRgb(0, 0, 255));
    EXPECT_EQ(pixelAt(3), qRgb(255, 96, 96));
}

TEST_F(QtReportListTest, SetTextWhileRedrawIsOffPaintsNothingUntilSwitchedOn) {
    int paints = 0;
    onNotify = [&](const NotifyHeader* h) -> LResult {
        paints += h->code == NM_CUSTOMDRAW ? 1 : 0;
        return CDRF_DODEFAULT;
    };
    // Paints still pending from the set-up are flushed and dropped from the count.
    QCoreApplication::processEvents();
    paints = 0;
    ASSERT_TRUE(SetRedraw(list, false));
    for (int i = 0; i < 1000; ++i) {
        // The last round, i = 999, is odd and writes "12,35" to row 19. The text must be stored at
        // once even though nothing is painted.
        SetSubItemText(list, i % 20, 3, i % 2 == 0 ? u"12,30" : u"12,35");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(qt::ReportViewOf(list)->topLevelItem(19)->text(3), QStringLiteral("12,35"));
    SetRedraw(list, true);
    QCoreApplication::processEvents();
    EXPECT_GT(paints, 0);
}

TEST_F(QtReportListTest, TapsNotifyTheParentInTheListsCoordinatesAndSelect) {
    std::vector<ClickNotify> clicks;
    onNotify = [&](const NotifyHeader* h) -> LResult {
        if (h->code == NM_CLICK) {
            clicks.push_back(*reinterpret_cast<const ClickNotify*>(h));
        }
        return 0;
    };
    QWidget* viewport = qt::ReportViewOf(list)->viewport();
    // The viewport starts below the header, so the notification's y has the header height added. x
    // = 120 falls in column 1, from 106 to 153.
    const QPointF at(120, 2 * row + 3);  // row 2, column 1, in the viewport
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].header.id, 1001);
    EXPECT_EQ(clicks[0].row, 2);
    EXPECT_EQ(clicks[0].subItem, 1);
    EXPECT_EQ(clicks[0].action, (Point{120, header + 2 * row + 3}));
    EXPECT_EQ(SelectedRow(list), 2);
    SelectRow(list, -1);
    EXPECT_EQ(SelectedRow(list), -1);
}

TEST_F(QtReportListTest, CheckBoxesAndFonts) {
    ASSERT_TRUE(SetCheckBoxes(list, true));
    ASSERT_TRUE(SetRowChecked(list, 1, true));
    EXPECT_TRUE(IsRowChecked(list, 1));
    EXPECT_FALSE(IsRowChecked(list, 0));
    EXPECT_EQ(qt::ReportViewOf(list)->topLevelItem(1)->checkState(0), Qt::Checked);

    const std::optional<FontDescription> system = ReportListFont(list);
    ASSERT_TRUE(system);
    EXPECT_LT(system->height, 0);
    const int pageBefore = RowsPerPage(list);
    // A negative height asks for that many pixels of font size, so -30 must give 30; the weight
    // 700 must come out as bold.
    ASSERT_TRUE(SetReportListFont(list, {-30, 700, false, {}}, true));
    const QFont font = qt::ReportViewOf(list)->font();
    EXPECT_EQ(QFontInfo(font).pixelSize(), 30);
    EXPECT_TRUE(font.bold());
    EXPECT_LT(RowsPerPage(list), pageBefore);  // taller rows
    EXPECT_GT(SubItemRect(list, 0, 0)->Height(), row);
}

}  // namespace
