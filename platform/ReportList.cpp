// The report-list front end: the window class, each list's columns, rows and texts, the argument
// checks, and the notifications to the parent.
#include "platform/ReportList.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ReportListBackend.h"

namespace platform {

namespace {

// Keeps a model of every report list, keyed by window handle, and passes accepted changes on to
// the backend that shows them. Apart from CreateReportList, which makes the entry, the public
// calls get their state from Find, check their arguments, update the model and then call the
// backend. Reads are answered from the model where it holds the answer, otherwise by the backend.
// In the other direction the backend calls the reportlist functions, which complete a notification
// from the model and send it to the parent window. An entry lives until WM_DESTROY, or until its
// window is found gone.
struct Row {
    ItemValue value = 0;
    std::vector<std::u16string> texts;  // one per column
};

// What the front end remembers of one list. Selection, check marks and scroll position are not
// here: the backend holds them and is asked each time.
struct ListState {
    WindowHandle parent;
    int id = 0;
    Rect placement;
    std::vector<ColumnInfo> columns;
    std::vector<Row> rows;
    bool redraw = true;
    Colour background = 0xFFFFFF;
    // Empty until SetReportListFont; ReportListFont then answers with the system font.
    std::optional<FontDescription> font;
    bool checkBoxes = false;
};

// UI thread only.
std::map<std::uint64_t, ListState>& Lists() {
    static std::map<std::uint64_t, ListState> lists;
    return lists;
}

// Makes the backend on first use. The mutex is needed because Find comes here before it knows
// which thread it is on. If creation gives null, the next call tries again.
ReportListBackend* Backend() {
    static std::unique_ptr<ReportListBackend> backend;
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    if (!backend) {
        backend = CreateReportListBackend();
    }
    return backend.get();
}

// The list's state when the call is allowed: a live report list, on the UI thread.
ListState* Find(WindowHandle list) {
    ReportListBackend* backend = Backend();
    // The thread is checked before Lists() is touched, as the map has no lock of its own.
    if (backend == nullptr || !backend->IsUiThread()) {
        return nullptr;
    }
    auto it = Lists().find(list.value);
    if (it == Lists().end()) {
        return nullptr;
    }
    if (!IsWindow(list)) {  // dropped with the window system, without WM_DESTROY
        Lists().erase(it);
        return nullptr;
    }
    // The pointer stays good while other lists come and go, since map entries don't move; it
    // dangles once this list's own entry is erased.
    return &it->second;
}

// Negative rows are refused, so a "none" answer of -1 can be passed in unchecked. With 3 rows, 0
// to 2 pass and 3 fails.
bool HasRow(const ListState& s, int row) {
    return row >= 0 && static_cast<std::size_t>(row) < s.rows.size();
}
bool HasColumn(const ListState& s, int column) {
    return column >= 0 && static_cast<std::size_t>(column) < s.columns.size();
}

// Sends a notification that starts with its NotifyHeader to the list's parent; the parent is
// read first, as the procedure may change the lists.
template <typename Notify>
LResult SendToParent(const ListState& s, Notify& notify) {
    const WindowHandle parent = s.parent;
    return SendMessage(parent, WM_NOTIFY, static_cast<WParam>(notify.header.id),
                       reinterpret_cast<LParam>(&notify));
}

LResult ListProcedure(WindowHandle window, Message message, WParam wParam, LParam lParam) {
    if (message == WM_DESTROY) {
        // The entry goes first, so any call the backend makes for this list during Detach finds
        // nothing. Erase gives 0 for a window whose Attach failed, as it never got an entry, and
        // Detach is then skipped.
        if (Lists().erase(window.value) != 0) {
            if (ReportListBackend* backend = Backend()) {
                backend->Detach(window);
            }
        }
        return 0;
    }
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

// Each run of the window system forgets its classes; the class is registered again as needed.
void RegisterClass() {
    RegisterWindowClass(kReportListClass, ListProcedure);
}

}  // namespace

WindowHandle CreateReportList(const ReportListSpec& spec) {
    ReportListBackend* backend = Backend();
    if (backend == nullptr || !backend->IsUiThread() || !IsWindow(spec.parent) || spec.width < 0 ||
        spec.height < 0) {
        return kNoWindow;
    }
    // Drops entries whose windows went without WM_DESTROY. This has to come before CreateWindow:
    // were a handle value used again, the old entry would look live and the new list would start
    // with its columns and rows.
    std::erase_if(Lists(), [](const auto& entry) { return !IsWindow(WindowHandle{entry.first}); });
    RegisterClass();
    WindowSpec window;
    window.className = kReportListClass;
    window.style = WindowStyle::Child | (spec.visible ? WindowStyle::Visible : WindowStyle::None);
    window.x = spec.x;
    window.y = spec.y;
    window.width = spec.width;
    window.height = spec.height;
    window.parent = spec.parent;
    window.id = spec.id;
    WindowHandle list = CreateWindow(window);
    if (!list) {
        return kNoWindow;
    }
    // The list has no entry yet while Attach runs, so Find fails for it: Redrawing says false and
    // Background says white. On failure the window is destroyed again, leaving nothing behind.
    if (!backend->Attach(list, spec)) {
        DestroyWindow(list);
        return kNoWindow;
    }
    ListState& state = Lists()[list.value];
    state.parent = spec.parent;
    state.id = spec.id;
    // Kept as edges, not as a size: x 10 and width 200 give left 10 and right 210.
    state.placement = Rect{spec.x, spec.y, spec.x + spec.width, spec.y + spec.height};
    return list;
}

bool MoveReportList(WindowHandle list, int x, int y, int width, int height, bool repaint) {
    ListState* s = Find(list);
    if (s == nullptr || width < 0 || height < 0) {
        return false;
    }
    // ReportListPlacement answers from this copy, so it must be stored with every move.
    s->placement = Rect{x, y, x + width, y + height};
    Backend()->Move(list, s->placement, repaint);
    return true;
}

Rect ReportListPlacement(WindowHandle list) {
    ListState* s = Find(list);
    return s != nullptr ? s->placement : Rect{};
}

int InsertColumn(WindowHandle list, int index, ColumnFormat format, int width,
                 std::u16string_view header) {
    ListState* s = Find(list);
    if (s == nullptr || index < 0 || width < 0) {
        return -1;
    }
    // Clamping turns any index past the end into an append: index 7 with 3 columns becomes 3,
    // which is also what the caller gets back.
    index = std::min(index, static_cast<int>(s->columns.size()));
    ColumnInfo column{format, width, std::u16string(header)};
    s->columns.insert(s->columns.begin() + index, column);
    // Existing rows get an empty text at the same place, so that texts move along with their
    // columns. After an insert at 1, a text that was at sub-item 1 is at 2.
    for (Row& row : s->rows) {
        row.texts.insert(row.texts.begin() + index, std::u16string());
    }
    Backend()->InsertColumn(list, index, column);
    return index;
}

bool DeleteColumn(WindowHandle list, int index) {
    ListState* s = Find(list);
    if (s == nullptr || !HasColumn(*s, index)) {
        return false;
    }
    s->columns.erase(s->columns.begin() + index);
    // Every row must lose the same position, or the texts to its right would show under the wrong
    // headers.
    for (Row& row : s->rows) {
        row.texts.erase(row.texts.begin() + index);
    }
    Backend()->DeleteColumn(list, index);
    return true;
}

int ColumnCount(WindowHandle list) {
    ListState* s = Find(list);
    return s != nullptr ? static_cast<int>(s->columns.size()) : 0;
}

std::optional<ColumnInfo> GetColumn(WindowHandle list, int index) {
    ListState* s = Find(list);
    if (s == nullptr || !HasColumn(*s, index)) {
        return std::nullopt;
    }
    // A copy: changing it does not change the list.
    return s->columns[static_cast<std::size_t>(index)];
}

bool SetStretchColumn(WindowHandle list, int column) {
    ListState* s = Find(list);
    // -1 is let through to mean no stretch column. The choice is handed to the backend and not
    // kept in the model.
    if (s == nullptr || (column != -1 && !HasColumn(*s, column))) {
        return false;
    }
    Backend()->SetStretchColumn(list, column);
    return true;
}

int ColumnWidthForText(WindowHandle list, std::u16string_view text) {
    ListState* s = Find(list);
    return s != nullptr ? Backend()->TextWidth(list, text) : 0;
}

bool SetHeaderClicks(WindowHandle list, bool on) {
    ListState* s = Find(list);
    if (s == nullptr) {
        return false;
    }
    Backend()->SetHeaderClicks(list, on);
    return true;
}

bool SetSortMark(WindowHandle list, int column, bool descending) {
    ListState* s = Find(list);
    if (s == nullptr || (column != -1 && !HasColumn(*s, column))) {
        return false;
    }
    Backend()->SetSortMark(list, column, descending);
    return true;
}

bool SetItemCount(WindowHandle list, int count) {
    ListState* s = Find(list);
    if (s == nullptr || count < 0) {
        return false;
    }
    // Only capacity is set aside; RowCount stays the same until rows are inserted. A count below
    // the present capacity changes nothing here.
    s->rows.reserve(static_cast<std::size_t>(count));
    Backend()->ReserveRows(list, count);
    return true;
}

int InsertRow(WindowHandle list, int row, std::u16string_view text, ItemValue value) {
    ListState* s = Find(list);
    if (s == nullptr || row < 0) {
        return -1;
    }
    // As with columns, a row past the end is appended: row 10 in a list of 4 becomes 4.
    row = std::min(row, static_cast<int>(s->rows.size()));
    Row entry;
    entry.value = value;
    // A row without columns still keeps the text of sub-item 0, as the device does.
    entry.texts.resize(std::max<std::size_t>(s->columns.size(), 1));
    entry.texts[0] = std::u16string(text);
    // The model is changed before the backend hears of it, so a paint that came during the backend
    // call would already find the row's item value in NotifyCustomDraw.
    s->rows.insert(s->rows.begin() + row, std::move(entry));
    Backend()->InsertRow(list, row, text);
    return row;
}

bool DeleteAllRows(WindowHandle list) {
    ListState* s = Find(list);
    if (s == nullptr) {
        return false;
    }
    // Rows only; the columns and their widths stay.
    s->rows.clear();
    Backend()->DeleteAllRows(list);
    return true;
}

int RowCount(WindowHandle list) {
    ListState* s = Find(list);
    return s != nullptr ? static_cast<int>(s->rows.size()) : 0;
}

bool SetSubItemText(WindowHandle list, int row, int subItem, std::u16string_view text) {
    ListState* s = Find(list);
    // Needs a real column, unlike SubItemText, which can also read the text of sub-item 0 in a
    // list without columns.
    if (s == nullptr || !HasRow(*s, row) || !HasColumn(*s, subItem)) {
        return false;
    }
    std::u16string& cell =
        s->rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(subItem)];
    if (cell == text) {
        return true;  // nothing to show anew
    }
    cell.assign(text);
    Backend()->SetText(list, row, subItem, text);
    return true;
}

std::u16string SubItemText(WindowHandle list, int row, int subItem) {
    ListState* s = Find(list);
    // The upper bound of subItem is checked below against the row's own texts rather than the
    // column count, since a row made without columns still holds one text.
    if (s == nullptr || !HasRow(*s, row) || subItem < 0) {
        return {};
    }
    const auto& texts = s->rows[static_cast<std::size_t>(row)].texts;
    return static_cast<std::size_t>(subItem) < texts.size()
               ? texts[static_cast<std::size_t>(subItem)]
               : std::u16string();
}

std::optional<ItemValue> RowItemValue(WindowHandle list, int row) {
    ListState* s = Find(list);
    if (s == nullptr || !HasRow(*s, row)) {
        return std::nullopt;
    }
    return s->rows[static_cast<std::size_t>(row)].value;
}

int FindRowByValue(WindowHandle list, const std::function<bool(ItemValue)>& match) {
    ListState* s = Find(list);
    // An empty function is refused here because calling it would throw.
    if (s == nullptr || !match) {
        return -1;
    }
    // A plain scan from the top, so the cost grows with the rows. With values 7, 9, 9 a match on 9
    // gives row 1.
    for (std::size_t row = 0; row < s->rows.size(); ++row) {
        if (match(s->rows[row].value)) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

int TopIndex(WindowHandle list) {
    ListState* s = Find(list);
    // An empty list answers 0 without asking the backend.
    return s != nullptr && !s->rows.empty() ? Backend()->TopIndex(list) : 0;
}

int RowsPerPage(WindowHandle list) {
    ListState* s = Find(list);
    return s != nullptr ? Backend()->RowsPerPage(list) : 0;
}

std::optional<Rect> SubItemRect(WindowHandle list, int row, int subItem, bool bounds) {
    ListState* s = Find(list);
    if (s == nullptr || !HasRow(*s, row) || !HasColumn(*s, subItem)) {
        return std::nullopt;
    }
    // bounds matters for sub-item 0 alone; other sub-items give their cell either way.
    if (subItem == 0 && bounds) {
        return Backend()->RowRect(list, row);
    }
    return Backend()->CellRect(list, row, subItem);
}

HitTestResult SubItemHitTest(WindowHandle list, Point point) {
    ListState* s = Find(list);
    if (s == nullptr) {
        return {};
    }
    HitTestResult hit = Backend()->HitTest(list, point);
    // The backend's row is checked against the model. A miss returns the default result, so
    // subItem becomes -1 together with row.
    if (!HasRow(*s, hit.row)) {
        return {};
    }
    return hit;
}

bool EnsureVisible(WindowHandle list, int row) {
    ListState* s = Find(list);
    if (s == nullptr || !HasRow(*s, row)) {
        return false;
    }
    Backend()->EnsureVisible(list, row);
    return true;
}

bool ScrollRows(WindowHandle list, int rows) {
    ListState* s = Find(list);
    if (s == nullptr) {
        return false;
    }
    Backend()->ScrollRows(list, rows);
    return true;
}

bool SetRedraw(WindowHandle list, bool redraw) {
    ListState* s = Find(list);
    if (s == nullptr) {
        return false;
    }
    // Only a real change reaches the backend. Calls don't nest: after two calls with false, a
    // single true switches drawing on again.
    if (s->redraw != redraw) {
        s->redraw = redraw;
        Backend()->SetRedraw(list, redraw);
    }
    return true;
}

Colour ReportListBackground(WindowHandle list) {
    ListState* s = Find(list);
    return s != nullptr ? s->background : kInvalidColour;
}

bool SetReportListBackground(WindowHandle list, Colour colour) {
    ListState* s = Find(list);
    // The top byte must be zero: 0x00FF8040 is accepted, 0x01000000 is refused.
    if (s == nullptr || (colour & 0xFF000000u) != 0) {
        return false;
    }
    s->background = colour;
    Backend()->SetBackground(list, colour);
    return true;
}

std::optional<FontDescription> ReportListFont(WindowHandle list) {
    ListState* s = Find(list);
    if (s == nullptr) {
        return std::nullopt;
    }
    // The system font is asked for each time and not stored, so font stays empty until one is set.
    return s->font ? *s->font : Backend()->SystemFont();
}

bool SetReportListFont(WindowHandle list, const FontDescription& font, bool redraw) {
    ListState* s = Find(list);
    // Height 0 is refused; negative and positive heights both have a meaning.
    if (s == nullptr || font.height == 0) {
        return false;
    }
    s->font = font;
    Backend()->SetFont(list, font, redraw);
    return true;
}

bool SetCheckBoxes(WindowHandle list, bool on) {
    ListState* s = Find(list);
    if (s == nullptr) {
        return false;
    }
    s->checkBoxes = on;
    Backend()->SetCheckBoxes(list, on);
    return true;
}

bool IsRowChecked(WindowHandle list, int row) {
    ListState* s = Find(list);
    // The order matters: the backend is asked only once the boxes are known to be on and the row
    // to exist.
    return s != nullptr && s->checkBoxes && HasRow(*s, row) && Backend()->IsChecked(list, row);
}

bool SetRowChecked(WindowHandle list, int row, bool checked) {
    ListState* s = Find(list);
    if (s == nullptr || !s->checkBoxes || !HasRow(*s, row)) {
        return false;
    }
    Backend()->SetChecked(list, row, checked);
    return true;
}

int SelectedRow(WindowHandle list) {
    ListState* s = Find(list);
    if (s == nullptr) {
        return -1;
    }
    int row = Backend()->Selected(list);
    // A row the model doesn't have is reported as no selection.
    return HasRow(*s, row) ? row : -1;
}

bool SelectRow(WindowHandle list, int row) {
    ListState* s = Find(list);
    // -1 skips the row check, as it clears the selection.
    if (s == nullptr || (row != -1 && !HasRow(*s, row))) {
        return false;
    }
    Backend()->Select(list, row);
    return true;
}

namespace reportlist {

LResult NotifyClick(WindowHandle list, Point point) {
    ListState* s = Find(list);
    if (s == nullptr) {
        return 0;
    }
    ClickNotify notify;
    notify.header = NotifyHeader{list, s->id, NM_CLICK};
    // Goes through SubItemHitTest, not straight to the backend, so a tap beside the rows reaches
    // the parent with row and subItem both -1.
    HitTestResult hit = SubItemHitTest(list, point);
    notify.row = hit.row;
    notify.subItem = hit.subItem;
    notify.action = point;
    return SendToParent(*s, notify);
}

LResult NotifyReturn(WindowHandle list, int row) {
    ListState* s = Find(list);
    if (s == nullptr) {
        return 0;
    }
    ClickNotify notify;
    notify.header = NotifyHeader{list, s->id, NM_RETURN};
    // A row that doesn't exist becomes -1. SubItemRect then gives no rectangle, action keeps its
    // default, and the parent is still notified.
    notify.row = HasRow(*s, row) ? row : -1;
    notify.subItem = notify.row >= 0 ? 0 : -1;
    // The menu opens at the row's left end, halfway down.
    if (const std::optional<Rect> r = SubItemRect(list, notify.row, 0, false)) {
        // A cell with left 0, top 20 and bottom 40 gives the point (4, 30).
        notify.action = Point{r->left + 4, (r->top + r->bottom) / 2};
    }
    return SendToParent(*s, notify);
}

LResult NotifyColumn(WindowHandle list, int code, int column, int width) {
    ListState* s = Find(list);
    if (s == nullptr || !HasColumn(*s, column)) {
        return 0;
    }
    // Stored before the parent is told, so GetColumn called from its handler already gives the new
    // width. Other codes pass the width on without keeping it.
    if (code == HDN_ENDTRACK) {
        s->columns[static_cast<std::size_t>(column)].width = std::max(width, 0);
    }
    ColumnNotify notify;
    notify.header = NotifyHeader{list, s->id, code};
    notify.column = column;
    notify.width = std::max(width, 0);
    return SendToParent(*s, notify);
}

LResult NotifyCustomDraw(WindowHandle list, CustomDrawNotify& notify) {
    ListState* s = Find(list);
    if (s == nullptr) {
        return CDRF_DODEFAULT;
    }
    // Only the header and the item value are filled in here; stage, context, rectangle and colours
    // are the caller's. The structure is passed by reference, so colours the parent sets are there
    // for the caller after the return.
    notify.header = NotifyHeader{list, s->id, NM_CUSTOMDRAW};
    // In the control stages row is -1, which gives an item value of 0.
    notify.itemValue =
        HasRow(*s, notify.row) ? s->rows[static_cast<std::size_t>(notify.row)].value : 0;
    return SendToParent(*s, notify);
}

Colour Background(WindowHandle list) {
    ListState* s = Find(list);
    // Unlike ReportListBackground, a bad handle gives white here, so a painting backend gets a
    // colour it can use.
    return s != nullptr ? s->background : 0xFFFFFF;
}

bool Redrawing(WindowHandle list) {
    ListState* s = Find(list);
    // False for a list that is gone as well as for one with redraw off.
    return s != nullptr && s->redraw;
}

}  // namespace reportlist

}  // namespace platform
