// The private interface between the report-list front end (platform/ReportList.cpp) and its
// back-ends (platform/qt/QtReportList.cpp, platform/null/NullReportList.cpp). Only back-ends
// and platform/ include this header. Each back-end library defines CreateReportListBackend.
//
// The front end has checked every argument (rows and columns exist, sizes are not negative) and
// keeps the texts; the back-end mirrors them natively and answers the geometry, the checks and
// the selection, which a user may change.
#pragma once

#include <memory>
#include <string_view>

#include "platform/ReportList.h"

namespace platform {

class ReportListBackend {
public:
    virtual ~ReportListBackend() = default;

    virtual bool IsUiThread() const = 0;

    // The native control inside the window just created for the list; false when it can't.
    virtual bool Attach(WindowHandle list, const ReportListSpec& spec) = 0;
    // The window is being destroyed.
    virtual void Detach(WindowHandle list) = 0;

    virtual void Move(WindowHandle list, const Rect& placement, bool repaint) = 0;

    virtual void InsertColumn(WindowHandle list, int index, const ColumnInfo& column) = 0;
    virtual void DeleteColumn(WindowHandle list, int index) = 0;
    virtual void SetStretchColumn(WindowHandle list, int column) = 0;
    virtual int TextWidth(WindowHandle list, std::u16string_view text) const = 0;
    virtual void SetHeaderClicks(WindowHandle list, bool on) = 0;
    virtual void SetSortMark(WindowHandle list, int column, bool descending) = 0;
    virtual void ReserveRows(WindowHandle list, int count) = 0;
    virtual void InsertRow(WindowHandle list, int row, std::u16string_view text) = 0;
    virtual void DeleteAllRows(WindowHandle list) = 0;
    virtual void SetText(WindowHandle list, int row, int subItem, std::u16string_view text) = 0;

    virtual int TopIndex(WindowHandle list) const = 0;
    virtual int RowsPerPage(WindowHandle list) const = 0;
    virtual Rect CellRect(WindowHandle list, int row, int subItem) const = 0;
    virtual Rect RowRect(WindowHandle list, int row) const = 0;
    virtual HitTestResult HitTest(WindowHandle list, Point point) const = 0;
    virtual void EnsureVisible(WindowHandle list, int row) = 0;
    virtual void ScrollRows(WindowHandle list, int rows) = 0;

    virtual void SetRedraw(WindowHandle list, bool redraw) = 0;
    virtual void SetBackground(WindowHandle list, Colour colour) = 0;
    virtual FontDescription SystemFont() const = 0;
    virtual void SetFont(WindowHandle list, const FontDescription& font, bool redraw) = 0;

    virtual void SetCheckBoxes(WindowHandle list, bool on) = 0;
    virtual bool IsChecked(WindowHandle list, int row) const = 0;
    virtual void SetChecked(WindowHandle list, int row, bool checked) = 0;
    virtual int Selected(WindowHandle list) const = 0;
    virtual void Select(WindowHandle list, int row) = 0;
};

std::unique_ptr<ReportListBackend> CreateReportListBackend();

// The front end's side, called by back-ends on the UI thread.
namespace reportlist {

// Sends NM_CLICK at a point in the list's coordinates to the parent (with the hit test's row and
// sub-item) and returns the parent's answer; 0 for a bad handle.
LResult NotifyClick(WindowHandle list, Point point);

// The keyboard's request for the menu of row (-1: none current): NM_RETURN to the parent, its
// action point at the row's left end, halfway down (see NM_RETURN); returns its answer, 0 for a
// bad handle.
LResult NotifyReturn(WindowHandle list, int row);

// A header click (LVN_COLUMNCLICK) or a width the user set (HDN_ENDTRACK, which the front end
// keeps as the column's width) to the parent; 0 for a bad handle or column.
LResult NotifyColumn(WindowHandle list, int code, int column, int width);

// Fills the header of a custom-draw notification, the row's item value (for a row stage) and
// sends it to the parent; returns the answer (CDRF_DODEFAULT for a bad handle).
LResult NotifyCustomDraw(WindowHandle list, CustomDrawNotify& notify);

// The list's background colour (white for a bad handle).
Colour Background(WindowHandle list);

// Whether the list draws now (redraw on and the window exists).
bool Redrawing(WindowHandle list);

}  // namespace reportlist

}  // namespace platform
