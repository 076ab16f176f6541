// The null back-end's report list: no display; rows are kRowHeight pixels high below a header of
// kHeaderHeight (when the list has headers), columns as wide as they were made (the stretching
// one as wide as the others leave). The test sets the rows per page, taps, keys, header clicks,
// column drags and paints, which runs the custom-draw stages against the parent.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ReportList.h"
#include "platform/null/NullPaint.h"

namespace platform::null {

inline constexpr int kRowHeight = 16;
inline constexpr int kHeaderHeight = 20;
// A column's width for a text: kCharWidth (NullPaint.h) per character and kCellMargin on either
// side.
inline constexpr int kCellMargin = 3;

// Rows that fit fully on a page; until set, what the list's height holds.
void SetRowsPerPage(WindowHandle list, int rows);

// A tap at a point in the list's coordinates: NM_CLICK to the parent; returns its answer.
LResult Click(WindowHandle list, Point point);

// The keyboard's request for the selected row's menu: NM_RETURN to the parent; its answer.
LResult PressMenuKey(WindowHandle list);

// A click on a column's header (LVN_COLUMNCLICK, only with header clicks on), and the user's
// dragging of a column to width (HDN_ENDTRACK; not the stretching column). The parent's answer.
LResult ClickHeader(WindowHandle list, int column);
LResult DragColumnWidth(WindowHandle list, int column, int width);

struct SortMark {
    int column = -1;
    bool descending = false;
};
SortMark SortMarkOf(WindowHandle list);

// The column that stretches with the list (-1: none, or a bad handle).
int StretchColumnOf(WindowHandle list);

// One cell as the list drew it by itself (skipped cells are not listed).
struct DrawnCell {
    int row = 0;
    int subItem = 0;
    std::u16string text;
    Colour textColour = 0;
    Colour textBackground = 0;
    Rect rect;
};

struct ListPaint {
    std::vector<std::uint32_t> stages;  // every custom-draw stage sent, in order
    std::vector<DrawnCell> cells;
};

// Paints the visible rows as the control would, with the custom-draw stages; what the parent
// draws on the context lands in the list window's paint log (NullPaint.h). Empty while redraw is
// off or for a bad handle.
ListPaint PaintReportList(WindowHandle list);

}  // namespace platform::null
