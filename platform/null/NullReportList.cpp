// The null back-end of the report list: geometry from fixed row and header heights and the test's
// rows per page; taps and paints driven by the test through NullReportList.h.
#include "platform/null/NullReportList.h"

#include <algorithm>
#include <map>

#include "platform/PaintBackend.h"
#include "platform/ReportListBackend.h"
#include "platform/null/NullPaint.h"

namespace platform {

namespace {

// A list is reduced to numbers per window, such as column widths, row count, top row and
// selection, from which rectangles, hits and paging are computed. The front end changes them
// through NullReportListBackend, which uses row and column indices as given, so they must be in
// range. The test's functions raise notifications through reportlist::, and PaintReportList walks
// the visible rows through the custom-draw stages. Cell text is not kept here: SetText does
// nothing, and painting asks SubItemText. Code that changes the placement, the page size or the
// scroll position must end with ClampTop, or the top row may lie past its limit.
struct NullList {
    bool headers = true;
    Rect placement;
    std::vector<int> widths;
    std::vector<bool> checks;
    int rows = 0;
    int top = 0;
    std::optional<int> rowsPerPage;
    int selected = -1;
    FontDescription font;
    int stretch = -1;
    bool headerClicks = false;
    int sortColumn = -1;
    bool sortDescending = false;
};

std::map<std::uint64_t, NullList>& Lists() {
    static std::map<std::uint64_t, NullList> lists;
    return lists;
}

NullList* Find(WindowHandle list) {
    auto it = Lists().find(list.value);
    return it == Lists().end() ? nullptr : &it->second;
}

// Column widths as shown: the stretching column takes what the others leave of the list's width.
std::vector<int> ShownWidths(const NullList& l) {
    // Works on a copy, so the stretching column's stored width returns when another column, or
    // none, is chosen.
    std::vector<int> widths = l.widths;
    if (l.stretch >= 0 && static_cast<std::size_t>(l.stretch) < widths.size()) {
        int others = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            others += c == static_cast<std::size_t>(l.stretch) ? 0 : widths[c];
        }
        // With a list 200 wide and widths 50, 60 and 30, stretching column 1 gives it 200 - 80 =
        // 120. When the others already fill the list it shrinks to 0.
        widths[static_cast<std::size_t>(l.stretch)] = std::max(0, l.placement.Width() - others);
    }
    return widths;
}

int HeaderOf(const NullList& l) {
    return l.headers ? null::kHeaderHeight : 0;
}

int PageOf(const NullList& l) {
    // The test's number wins over the geometry, even when it is 0.
    if (l.rowsPerPage) {
        return *l.rowsPerPage;
    }
    // The division drops a partly visible last row, and a list shorter than its header has a page
    // of 0.
    return std::max(0, (l.placement.Height() - HeaderOf(l)) / null::kRowHeight);
}

// Keeps the last page full: 10 rows with a page of 4 allow a top row of at most 6, and 3 rows
// allow only 0. A page of 0 counts as 1, so the last row can still be brought to the top.
void ClampTop(NullList& l) {
    l.top = std::clamp(l.top, 0, std::max(0, l.rows - std::max(PageOf(l), 1)));
}

const FontDescription kSystemFont{-12, 400, false, u"Sans"};

class NullReportListBackend final : public ReportListBackend {
public:
    bool IsUiThread() const override { return true; }

    bool Attach(WindowHandle list, const ReportListSpec& spec) override {
        std::erase_if(Lists(), [](const auto& e) { return !IsWindow(WindowHandle{e.first}); });
        NullList& l = Lists()[list.value];
        l.headers = spec.headers;
        // Rect holds edges, not sizes: x 10 with width 200 makes the right edge 210.
        l.placement = Rect{spec.x, spec.y, spec.x + spec.width, spec.y + spec.height};
        l.font = kSystemFont;
        return true;
    }
    void Detach(WindowHandle list) override { Lists().erase(list.value); }

    void Move(WindowHandle list, const Rect& placement, bool) override {
        if (NullList* l = Find(list)) {
            l->placement = placement;
            // A taller list has a larger page, which lowers the limit: with 10 rows and top row 6,
            // growing the page from 4 to 8 pulls the top back to 2.
            ClampTop(*l);
        }
    }

    void InsertColumn(WindowHandle list, int index, const ColumnInfo& column) override {
        if (NullList* l = Find(list)) {
            // An index equal to the number of columns appends; a larger one is not allowed.
            l->widths.insert(l->widths.begin() + index, column.width);
        }
    }
    void DeleteColumn(WindowHandle list, int index) override {
        if (NullList* l = Find(list)) {
            l->widths.erase(l->widths.begin() + index);
        }
    }
    void SetStretchColumn(WindowHandle list, int column) override {
        if (NullList* l = Find(list)) {
            l->stretch = column;
        }
    }
    int TextWidth(WindowHandle, std::u16string_view text) const override {
        return static_cast<int>(text.size()) * null::kCharWidth + 2 * null::kCellMargin;
    }
    void SetHeaderClicks(WindowHandle list, bool on) override {
        if (NullList* l = Find(list)) {
            l->headerClicks = on;
        }
    }
    void SetSortMark(WindowHandle list, int column, bool descending) override {
        if (NullList* l = Find(list)) {
            l->sortColumn = column;
            l->sortDescending = descending;
        }
    }
    void ReserveRows(WindowHandle, int) override {}
    void InsertRow(WindowHandle list, int row, std::u16string_view) override {
        if (NullList* l = Find(list)) {
            // The check flags and the row count change together here and in DeleteAllRows, so
            // there is one flag per row, which IsChecked and SetChecked rely on.
            l->checks.insert(l->checks.begin() + row, false);
            ++l->rows;
            // The selection stays with its row, not its position: with row 2 selected, inserting
            // at 1 moves it to 3, while inserting at 3 leaves it. The value -1 is below any row,
            // so no selection stays none.
            if (l->selected >= row) {
                ++l->selected;
            }
        }
    }
    void DeleteAllRows(WindowHandle list) override {
        // Columns, font, sort mark and the test's page size survive; what belongs to the rows
        // goes.
        if (NullList* l = Find(list)) {
            l->checks.clear();
            l->rows = 0;
            l->top = 0;
            l->selected = -1;
        }
    }
    void SetText(WindowHandle, int, int, std::u16string_view) override {}

    int TopIndex(WindowHandle list) const override {
        const NullList* l = Find(list);
        return l != nullptr ? l->top : 0;
    }
    int RowsPerPage(WindowHandle list) const override {
        const NullList* l = Find(list);
        return l != nullptr ? PageOf(*l) : 0;
    }
    Rect CellRect(WindowHandle list, int row, int subItem) const override {
        const NullList* l = Find(list);
        if (l == nullptr) {
            return {};
        }
        const std::vector<int> widths = ShownWidths(*l);
        int left = 0;
        for (int c = 0; c < subItem; ++c) {
            left += widths[static_cast<std::size_t>(c)];
        }
        // Relative to the scroll position: with top row 3, row 5 starts two rows below the header,
        // and row 2 lies one row above that start, outside the visible rows. No clipping is done
        // here.
        const int top = HeaderOf(*l) + (row - l->top) * null::kRowHeight;
        return Rect{left, top, left + widths[static_cast<std::size_t>(subItem)],
                    top + null::kRowHeight};
    }
    Rect RowRect(WindowHandle list, int row) const override {
        const NullList* l = Find(list);
        if (l == nullptr) {
            return {};
        }
        int width = 0;
        for (int w : ShownWidths(*l)) {
            width += w;
        }
        const int top = HeaderOf(*l) + (row - l->top) * null::kRowHeight;
        return Rect{0, top, width, top + null::kRowHeight};
    }
    HitTestResult HitTest(WindowHandle list, Point point) const override {
        const NullList* l = Find(list);
        // Points on the header must be refused before the division below, which rounds towards
        // zero and would turn an offset of -1 into the first visible row.
        if (l == nullptr || point.y < HeaderOf(*l) || point.x < 0) {
            return {};
        }
        const int row = l->top + (point.y - HeaderOf(*l)) / null::kRowHeight;
        const std::vector<int> widths = ShownWidths(*l);
        int left = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            // The right edge belongs to the next column: with widths 50 and 60, x 49 hits column
            // 0, 50 hits column 1 and 110 hits none. A column of width 0 cannot be hit.
            if (point.x < left + widths[c]) {
                // Below the last row the result is empty, even though the point lies within a
                // column.
                return row < l->rows ? HitTestResult{row, static_cast<int>(c)} : HitTestResult{};
            }
            left += widths[c];
        }
        return {};
    }
    void EnsureVisible(WindowHandle list, int row) override {
        if (NullList* l = Find(list)) {
            // With a page of 0, the step below would put the top one past the wanted row.
            const int page = std::max(PageOf(*l), 1);
            if (row < l->top) {
                l->top = row;
            } else if (row >= l->top + page) {
                // Scrolls just far enough to make the row the last one visible: with a page of 4
                // and top row 0, row 6 gives top row 3, showing 3 to 6.
                l->top = row - page + 1;
            }
            ClampTop(*l);
        }
    }
    void ScrollRows(WindowHandle list, int rows) override {
        if (NullList* l = Find(list)) {
            // Negative counts scroll up, and going too far in either direction stops at the limit.
            l->top += rows;
            ClampTop(*l);
        }
    }

    void SetRedraw(WindowHandle, bool) override {}
    void SetBackground(WindowHandle, Colour) override {}
    FontDescription SystemFont() const override { return kSystemFont; }
    void SetFont(WindowHandle list, const FontDescription& font, bool) override {
        if (NullList* l = Find(list)) {
            l->font = font;
        }
    }

    void SetCheckBoxes(WindowHandle, bool) override {}
    bool IsChecked(WindowHandle list, int row) const override {
        const NullList* l = Find(list);
        return l != nullptr && l->checks[static_cast<std::size_t>(row)];
    }
    void SetChecked(WindowHandle list, int row, bool checked) override {
        if (NullList* l = Find(list)) {
            l->checks[static_cast<std::size_t>(row)] = checked;
        }
    }
    int Selected(WindowHandle list) const override {
        const NullList* l = Find(list);
        return l != nullptr ? l->selected : -1;
    }
    void Select(WindowHandle list, int row) override {
        if (NullList* l = Find(list)) {
            l->selected = row;
        }
    }
};

}  // namespace

std::unique_ptr<ReportListBackend> CreateReportListBackend() {
    return std::make_unique<NullReportListBackend>();
}

namespace null {

void SetRowsPerPage(WindowHandle list, int rows) {
    if (NullList* l = Find(list)) {
        // From here on the list's height no longer decides the page, and a later Move does not
        // bring that back. Negative numbers become 0.
        l->rowsPerPage = std::max(rows, 0);
        ClampTop(*l);
    }
}

LResult Click(WindowHandle list, Point point) {
    return reportlist::NotifyClick(list, point);
}

LResult PressMenuKey(WindowHandle list) {
    const NullList* l = Find(list);
    if (l == nullptr) {
        return 0;
    }
    // With nothing selected, the row passed on is -1.
    return reportlist::NotifyReturn(list, l->selected);
}

LResult ClickHeader(WindowHandle list, int column) {
    const NullList* l = Find(list);
    if (l == nullptr || !l->headerClicks) {
        return 0;
    }
    return reportlist::NotifyColumn(list, LVN_COLUMNCLICK, column, 0);
}

LResult DragColumnWidth(WindowHandle list, int column, int width) {
    NullList* l = Find(list);
    // The stretching column is refused because its shown width is computed from the others, so a
    // stored width would have no visible effect.
    if (l == nullptr || column < 0 || static_cast<std::size_t>(column) >= l->widths.size() ||
        column == l->stretch) {
        return 0;
    }
    // Stored before the notification, so a handler that asks for cell rectangles gets the new
    // layout.
    l->widths[static_cast<std::size_t>(column)] = std::max(width, 0);
    return reportlist::NotifyColumn(list, HDN_ENDTRACK, column, width);
}

int StretchColumnOf(WindowHandle list) {
    const NullList* l = Find(list);
    return l != nullptr ? l->stretch : -1;
}

SortMark SortMarkOf(WindowHandle list) {
    const NullList* l = Find(list);
    return l != nullptr ? SortMark{l->sortColumn, l->sortDescending} : SortMark{};
}

ListPaint PaintReportList(WindowHandle list) {
    ListPaint paint;
    NullList* l = Find(list);
    // With redrawing off, no stage is sent and no cell is drawn, so the result is empty.
    if (l == nullptr || !reportlist::Redrawing(list)) {
        return paint;
    }
    // Copied because the handlers called below may move or detach the list; l is not used after
    // this line.
    const Rect placement = l->placement;
    // The surface writes to the list's own paint log, so the text drawn here can also be read with
    // TakePaintOps.
    PaintContext context(MakeRecordingSurface(list),
                         Rect{0, 0, placement.Width(), placement.Height()});
    const Colour background = reportlist::Background(list);
    // Takes the notification by reference, so colours the handler changes reach the drawing code.
    // The stage is noted before the handler runs, so stages lists them in sending order, whatever
    // the answers.
    auto send = [&](CustomDrawNotify& n) {
        n.context = &context;
        paint.stages.push_back(n.drawStage);
        return reportlist::NotifyCustomDraw(list, n);
    };

    CustomDrawNotify control;
    control.drawStage = CDDS_PREPAINT;
    control.rect = context.ClientArea();
    const LResult controlAnswer = send(control);
    // Skipping at this level ends the whole paint, with no post-paint stage.
    if ((controlAnswer & CDRF_SKIPDEFAULT) != 0) {
        return paint;
    }
    const int columns = ColumnCount(list);
    // Stops at whichever comes first, the last row or the end of the page: top row 3, a page of 4
    // and 5 rows give min(5, 7) = 5, so rows 3 and 4 are painted.
    const int end = std::min(RowCount(list), TopIndex(list) + RowsPerPage(list));
    for (int row = TopIndex(list); row < end; ++row) {
        // Made afresh for each row, so colours a handler sets for one row do not carry over to the
        // next.
        CustomDrawNotify item;
        item.drawStage = CDDS_ITEMPREPAINT;
        item.row = row;
        item.rect = SubItemRect(list, row, 0, true).value_or(Rect{});
        item.textColour = 0x000000;
        item.textBackground = background;
        LResult itemAnswer = CDRF_DODEFAULT;
        if ((controlAnswer & CDRF_NOTIFYITEMDRAW) != 0) {
            itemAnswer = send(item);
            // Leaves out the row's cells and its post-paint stage together.
            if ((itemAnswer & CDRF_SKIPDEFAULT) != 0) {
                continue;
            }
        }
        for (int sub = 0; sub < columns; ++sub) {
            // Starts from the row's notification, so colours set at the row stage apply to its
            // cells, while a change made for one cell does not reach its neighbour.
            CustomDrawNotify cell = item;
            cell.drawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
            cell.subItem = sub;
            cell.rect = SubItemRect(list, row, sub).value_or(Rect{});
            LResult cellAnswer = CDRF_DODEFAULT;
            // Without this request the handler is not asked per cell, but the cells are still
            // drawn, in the row's colours.
            if ((itemAnswer & CDRF_NOTIFYSUBITEMDRAW) != 0) {
                cellAnswer = send(cell);
            }
            if ((cellAnswer & CDRF_SKIPDEFAULT) == 0) {
                // Built after the cell's notification, so the record holds the colours the handler
                // chose, the same ones used for the text.
                DrawnCell drawn{row,
                                sub,
                                SubItemText(list, row, sub),
                                cell.textColour,
                                cell.textBackground,
                                cell.rect};
                context.SetTextColour(cell.textColour);
                context.SetBackgroundColour(cell.textBackground);
                context.TextOut(Point{cell.rect.left + 2, cell.rect.top + 1}, drawn.text,
                                kTextOpaque | kTextClipped, &cell.rect);
                paint.cells.push_back(std::move(drawn));
            }
            // Tested apart from the skip flag, so a handler that draws the cell itself can still
            // ask for this stage.
            if ((cellAnswer & CDRF_NOTIFYPOSTPAINT) != 0) {
                cell.drawStage = CDDS_ITEMPOSTPAINT | CDDS_SUBITEM;
                send(cell);
            }
        }
        if ((itemAnswer & CDRF_NOTIFYPOSTPAINT) != 0) {
            item.drawStage = CDDS_ITEMPOSTPAINT;
            send(item);
        }
    }
    // Decided by the answer to the first stage; what handlers return from the post-paint stages is
    // ignored.
    if ((controlAnswer & CDRF_NOTIFYPOSTPAINT) != 0) {
        control.drawStage = CDDS_POSTPAINT;
        send(control);
    }
    return paint;
}

}  // namespace null

}  // namespace platform
