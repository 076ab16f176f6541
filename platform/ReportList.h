// The report list: a list control in report view, child window of class "SysListView32" made by
// CreateReportList, so that ShowWindow and DestroyWindow apply to it. Columns with a format,
// width and header text; rows with a text per sub-item and an item value; geometry (top index,
// rows per page, sub-item rectangles, hit test); redraw switching, background colour, font,
// check boxes and a single selection; a column that stretches with the list, and widths measured
// from the list's font. The parent hears of taps, of the keyboard's request for a row's menu, of
// header clicks and of column widths the user set, and is asked for every paint, through
// WM_NOTIFY (NM_CLICK, NM_RETURN, LVN_COLUMNCLICK, HDN_ENDTRACK, NM_CUSTOMDRAW), as on the device.
//
// Changes reach the screen together: a changed cell, and an InvalidateRect of the list, join one
// region that is repainted at most once per kRepaintIntervalMs, whatever the rate of changes.
//
// The front end (platform/ReportList.cpp) keeps columns, rows and texts and checks arguments; the
// back-end linked into the program (platform/qt/QtReportList.cpp or platform/null/) shows them.
// UI thread only: every call off it fails. Rows and sub-items are numbered from 0.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Paint.h"
#include "platform/Window.h"

namespace platform {

// The window class of report lists.
inline constexpr std::u16string_view kReportListClass = u"SysListView32";

// A row's item value: wide enough for a pointer.
using ItemValue = std::intptr_t;

// --- Notifications: WM_NOTIFY to the parent, wParam the child id, lParam the address of a
// structure that starts with a NotifyHeader; the procedure's result is the answer.

inline constexpr int NM_CLICK = -2;
inline constexpr int NM_RETURN = -4;
inline constexpr int NM_CUSTOMDRAW = -12;
inline constexpr int LVN_COLUMNCLICK = -108;
inline constexpr int HDN_ENDTRACK = -327;

// The shortest time between two repaints of a list: the screen's rate.
inline constexpr int kRepaintIntervalMs = 16;

struct NotifyHeader {
    WindowHandle sender;
    int id = 0;
    int code = 0;
};

// NM_CLICK: a tap on the list. The point is in the list's coordinates (header included); row and
// subItem are what the sub-item hit test finds there (-1 when no row).
struct ClickNotify {
    NotifyHeader header;
    int row = -1;
    int subItem = -1;
    Point action;
};

// NM_RETURN: the keyboard asks for the menu of the current row (Enter, Space, the Menu key,
// Shift+F10). row is the current row (-1 when none), subItem 0, action a point at the row's left
// end, halfway down, in the list's coordinates. Sent as a ClickNotify.

// LVN_COLUMNCLICK (a click on a column's header, only when header clicks are on) and
// HDN_ENDTRACK (the user has set a column's width by dragging; the list keeps the width).
struct ColumnNotify {
    NotifyHeader header;
    int column = -1;
    int width = 0;
};

// Drawing stages.
inline constexpr std::uint32_t CDDS_PREPAINT = 0x00000001;
inline constexpr std::uint32_t CDDS_POSTPAINT = 0x00000002;
inline constexpr std::uint32_t CDDS_ITEM = 0x00010000;
inline constexpr std::uint32_t CDDS_SUBITEM = 0x00020000;
inline constexpr std::uint32_t CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr std::uint32_t CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;

// Answers (bits).
inline constexpr LResult CDRF_DODEFAULT = 0x00;
inline constexpr LResult CDRF_NEWFONT = 0x02;
inline constexpr LResult CDRF_SKIPDEFAULT = 0x04;
inline constexpr LResult CDRF_NOTIFYPOSTPAINT = 0x10;
inline constexpr LResult CDRF_NOTIFYITEMDRAW = 0x20;
inline constexpr LResult CDRF_NOTIFYSUBITEMDRAW = 0x20;

// NM_CUSTOMDRAW. The control's pre-paint comes first; answered with CDRF_NOTIFYITEMDRAW, every
// painted row gets an item pre-paint (subItem 0), answered with CDRF_NOTIFYSUBITEMDRAW every cell
// of the row a sub-item pre-paint (stage CDDS_ITEMPREPAINT | CDDS_SUBITEM). In the item and
// sub-item stages the handler may change textColour and textBackground for the row or the cell;
// CDRF_SKIPDEFAULT leaves the row or the cell undrawn (the handler may draw it on context);
// CDRF_NOTIFYPOSTPAINT asks for the matching post-paint stage after it was drawn. CDRF_NEWFONT is
// accepted and changes nothing (the list keeps one font).
struct CustomDrawNotify {
    NotifyHeader header;
    std::uint32_t drawStage = 0;
    PaintContext* context = nullptr;  // where the list paints; valid during the notification
    Rect rect;                        // control stages: the client area; else the row or cell
    int row = -1;                     // -1 in the control stages
    int subItem = 0;
    ItemValue itemValue = 0;  // the row's
    Colour textColour = 0;
    Colour textBackground = 0;
};

// --- The control.

struct ReportListSpec {
    WindowHandle parent;
    int id = 0;
    bool headers = true;
    bool visible = true;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Creates a report list as a child window of spec.parent. Returns kNoWindow when the parent is
// not a window, the native control can't be made, or off the UI thread.
WindowHandle CreateReportList(const ReportListSpec& spec);

// Places the list in its parent's coordinates; repaint false leaves repainting to later. False for
// a handle that is not a report list or a negative size.
bool MoveReportList(WindowHandle list, int x, int y, int width, int height, bool repaint);

// The list's place in its parent (empty for a handle that is not a report list).
Rect ReportListPlacement(WindowHandle list);

enum class ColumnFormat { Left = 0, Right = 1, Centre = 2 };

struct ColumnInfo {
    ColumnFormat format = ColumnFormat::Left;
    int width = 0;
    std::u16string header;
};

// Inserts a column before index (at the end when index is past it). Returns its index, or -1
// for a negative index or width or a handle that is not a report list.
int InsertColumn(WindowHandle list, int index, ColumnFormat format, int width,
                 std::u16string_view header);
// Deletes a column and its sub-item texts. False when there is no such column.
bool DeleteColumn(WindowHandle list, int index);
int ColumnCount(WindowHandle list);
std::optional<ColumnInfo> GetColumn(WindowHandle list, int index);

// The column that takes the list's width the other columns leave (-1: none; the start); the
// user can't drag its width. False for a column that does not exist.
bool SetStretchColumn(WindowHandle list, int column);

// The width a column needs to show text uncut in the list's font, margins included; 0 for a bad
// handle.
int ColumnWidthForText(WindowHandle list, std::u16string_view text);

// Header clicks: off at the start (no LVN_COLUMNCLICK, no pressed look). The sort mark shows on
// column (-1: none), pointing down when descending.
bool SetHeaderClicks(WindowHandle list, bool on);
bool SetSortMark(WindowHandle list, int column, bool descending);

// Announces how many rows are to come, so that storage is made once. False for a negative count.
bool SetItemCount(WindowHandle list, int count);

// Inserts a row before row (at the end when row is past it) with the text of sub-item 0 and an
// item value. Returns its index, or -1 for a negative row or a handle that is not a report list.
int InsertRow(WindowHandle list, int row, std::u16string_view text, ItemValue value);
bool DeleteAllRows(WindowHandle list);
int RowCount(WindowHandle list);  // 0 for a bad handle

// Sets the text of a cell; the list keeps its own copy. False when the row or the column does
// not exist.
bool SetSubItemText(WindowHandle list, int row, int subItem, std::u16string_view text);
// The text of a cell; empty when it does not exist.
std::u16string SubItemText(WindowHandle list, int row, int subItem);

// The row's item value; none when there is no such row.
std::optional<ItemValue> RowItemValue(WindowHandle list, int row);

// The first row, from the top, whose item value match accepts; -1 when none does or for a bad
// list. One look-up of the list for all its rows: the feed finds a quote's row this way.
int FindRowByValue(WindowHandle list, const std::function<bool(ItemValue)>& match);

// The first row shown (0 when empty or bad), and how many rows fit fully on a page.
int TopIndex(WindowHandle list);
int RowsPerPage(WindowHandle list);

// The rectangle of a cell in the list's coordinates; for sub-item 0 the whole row when bounds is
// set, else the first column's cell (the label). None when the row or column does not exist.
std::optional<Rect> SubItemRect(WindowHandle list, int row, int subItem, bool bounds = false);

struct HitTestResult {
    int row = -1;  // -1: no row at the point
    int subItem = -1;
};
// The row and sub-item at a point in the list's coordinates.
HitTestResult SubItemHitTest(WindowHandle list, Point point);

// Scrolls so that the row is fully shown; false when there is no such row.
bool EnsureVisible(WindowHandle list, int row);
// Scrolls by whole rows (negative: up), stopping at the ends. False for a bad handle.
bool ScrollRows(WindowHandle list, int rows);

// Redrawing off: changes are kept and shown when it is switched on again.
bool SetRedraw(WindowHandle list, bool redraw);

// The colour behind the rows (white until set); kInvalidColour for a bad handle.
Colour ReportListBackground(WindowHandle list);
bool SetReportListBackground(WindowHandle list, Colour colour);

// A font by description: height in pixels, negative for the height of the characters, positive
// for that of the cells (as the device's font descriptions give it), weight 400 normal, 700 bold.
struct FontDescription {
    int height = 0;
    int weight = 400;
    bool italic = false;
    std::u16string face;
    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};
// The list's font, the system font when none was set; none for a bad handle.
std::optional<FontDescription> ReportListFont(WindowHandle list);
// False for a bad handle or a height of 0.
bool SetReportListFont(WindowHandle list, const FontDescription& font, bool redraw);

// Check boxes in front of every row (off until switched on).
bool SetCheckBoxes(WindowHandle list, bool on);
// False also when there is no such row or the list has no check boxes.
bool IsRowChecked(WindowHandle list, int row);
bool SetRowChecked(WindowHandle list, int row, bool checked);

// The one selected row (-1 for none), and selecting one (-1 clears).
int SelectedRow(WindowHandle list);
bool SelectRow(WindowHandle list, int row);

}  // namespace platform
