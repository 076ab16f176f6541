// The dialog front end: each running dialog is a window of the class "dialog_worker" whose
// procedure hands the messages to the dialog procedure; the state of every control lives here,
// and the back-end only mirrors it. Dialogs nest (a dialog may run another).
#include "platform/Dialog.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/DialogBackend.h"
#include "platform/ReportList.h"

namespace platform {

namespace {

// Runs modal dialogs and answers the program's calls on their controls. DialogBox builds a
// DialogRecord, enters it in Dialogs(), sends WM_INITDIALOG and then stays in the back-end's loop
// until EndDialog has marked the record ended. What the user does arrives through the functions in
// the dialogs namespace, which update the record first and then send WM_COMMAND to the dialog
// procedure. The by-id functions go the other way: they change the record, pass the change to the
// back-end and send no notification. Both sides find records through FindDialog, which finds
// nothing off the UI thread.
constexpr std::u16string_view kDialogClass = u"dialog_worker";

// The data value is the program's own and stays with its item when a sorted insert shifts the
// indexes; it is 0 until ComboSetItemData sets it.
struct ListItem {
    std::u16string text;
    LParam data = 0;
};

// The live state beside the template's spec, which supplies kind, id and style. The selected field
// is an index into items or -1, and must be adjusted whenever items changes. The hosted handle is
// set for ControlKind::Hosted alone; the text functions then go to that window instead of the text
// field.
struct ControlState {
    DialogControl spec;
    std::u16string text;
    bool checked = false;
    bool enabled = true;
    std::vector<ListItem> items;
    int selected = -1;
    WindowHandle hosted;
};

// The controls vector is filled before the record is entered in Dialogs() and does not grow or
// shrink afterwards, so pointers from FindControl stay good as long as the record lives. The order
// is the template's, which the radio button groups depend on.
struct DialogRecord {
    DialogProcedure procedure;
    std::vector<ControlState> controls;
    bool ended = false;
    LResult result = 0;
    int focus = kNoControlId;
};

// Running dialogs by window handle value. A dialog is listed from just before WM_INITDIALOG until
// its loop has returned, so an ended one can still be found for a while. There is no lock; access
// belongs to the UI thread.
std::unordered_map<std::uint64_t, std::shared_ptr<DialogRecord>>& Dialogs() {
    static std::unordered_map<std::uint64_t, std::shared_ptr<DialogRecord>> dialogs;
    return dialogs;
}

// Created on first use and kept for the rest of the program. A null result is kept too and not
// tried again.
DialogBackend* Backend() {
    static std::unique_ptr<DialogBackend> backend = CreateDialogBackend();
    return backend.get();
}

// Also false without a back-end. A successful FindDialog therefore proves that Backend() is not
// null, which is why the functions below use it unchecked.
bool OnUiThread() {
    DialogBackend* backend = Backend();
    return backend != nullptr && backend->IsUiThread();
}

// The thread is checked before the map is touched, so a call from another thread is answered like
// one with a bad handle.
DialogRecord* FindDialog(WindowHandle dialog) {
    if (!OnUiThread()) {
        return nullptr;
    }
    auto it = Dialogs().find(dialog.value);
    return it == Dialogs().end() ? nullptr : it->second.get();
}

// kNoControlId is refused because several controls may carry it, while DialogBox has made sure
// that other ids are unique.
ControlState* FindControl(WindowHandle dialog, int id) {
    DialogRecord* record = FindDialog(dialog);
    if (record == nullptr || id == kNoControlId) {
        return nullptr;
    }
    for (ControlState& control : record->controls) {
        if (control.spec.id == id) {
            return &control;
        }
    }
    return nullptr;
}

bool IsList(const ControlState& control) {
    return control.spec.kind == ControlKind::ComboBox || control.spec.kind == ControlKind::ListBox;
}

// Covers ASCII and the Latin-1 letters, whose capitals lie 0x20 lower: 0xE9 (é) becomes 0xC9 (É).
// 0xF7 is the division sign, not a letter, and 0xFF (ÿ) stays because its capital lies outside
// Latin-1.
char16_t Upper(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return static_cast<char16_t>(c - 0x20);
    }
    return c;
}

// What an edit holds of a text: one line (a CR or LF typed or pasted would otherwise travel
// into whatever command the text ends up in), in capitals for ES_UPPERCASE.
std::u16string EditText(const ControlState& control, std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    bool upper = (control.spec.style & ES_UPPERCASE) != 0;
    for (char16_t c : text) {
        if (c == u'\r' || c == u'\n') {
            // Dropped, not replaced by a space: "AB", CR, LF, "CD" becomes "ABCD".
            continue;
        }
        out.push_back(upper ? Upper(c) : c);
    }
    return out;
}

// Folds ASCII only, so accented letters sort by code value, after z, and their two cases stay
// distinct.
char16_t Fold(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
}

bool LessFolded(const std::u16string& a, std::u16string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return Fold(x) < Fold(y); });
}

// In item order, so an index the back-end reports is also an index into items.
std::vector<std::u16string> Texts(const ControlState& control) {
    std::vector<std::u16string> texts;
    for (const ListItem& item : control.items) {
        texts.push_back(item.text);
    }
    return texts;
}

// Packs the notification code above the control id: EN_CHANGE (0x0300) from control 5 gives wParam
// 0x03000005. The id is cut to 16 bits, and the call returns after the dialog procedure has run.
void Command(WindowHandle dialog, int id, std::uint16_t code) {
    SendMessage(dialog, WM_COMMAND,
                (static_cast<WParam>(code) << 16) | static_cast<std::uint16_t>(id), 0);
}

LResult DialogWindowProcedure(WindowHandle window, Message message, WParam wParam, LParam lParam) {
    auto it = Dialogs().find(window.value);
    if (it == Dialogs().end()) {
        // No record yet, or no longer: the window is being created or destroyed. The dialog
        // procedure hears nothing of these messages, and WM_CLOSE is swallowed.
        return message == WM_CLOSE ? 0 : DefaultWindowProcedure(window, message, wParam, lParam);
    }
    std::shared_ptr<DialogRecord> record = it->second;  // the procedure may end the dialog
    LResult handled = record->procedure(window, message, wParam, lParam);
    // Sent through the window again, so the procedure sees closing as an ordinary press of Cancel.
    if (handled == 0 && message == WM_CLOSE) {
        Command(window, IDCANCEL, BN_CLICKED);
    }
    return handled;
}

// A dialog the user can still act on: running and not yet ended.
bool Live(WindowHandle dialog) {
    DialogRecord* record = FindDialog(dialog);
    return record != nullptr && !record->ended;
}

}  // namespace

namespace dialogs {

// Takes the edit's whole new text, not just the typed part. With "AB" in an ES_UPPERCASE edit,
// typing c reports "ABc": "ABC" is stored, written back to the native edit and announced with
// EN_CHANGE. Storing comes before writing back, so if the back-end reports that write as a change,
// it compares equal and ends there.
void EditChanged(WindowHandle dialog, int id, std::u16string_view text) {
    if (!Live(dialog)) {
        return;
    }
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || control->spec.kind != ControlKind::Edit) {
        return;
    }
    std::u16string kept = EditText(*control, text);
    bool changed = kept != control->text;
    control->text = kept;
    if (kept != text) {
        Backend()->SetControlText(dialog, id, kept);
    }
    if (changed) {
        Command(dialog, id, EN_CHANGE);
    }
}

// The new checked state is stored before BN_CLICKED goes out, so the procedure can read it with
// IsDlgButtonChecked. Static texts, edits, lists and hosted windows send nothing.
void ButtonClicked(WindowHandle dialog, int id) {
    DialogRecord* record = FindDialog(dialog);
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || !control->enabled || record->ended) {
        return;
    }
    if (control->spec.kind == ControlKind::CheckBox) {
        control->checked = !control->checked;
        Backend()->SetControlChecked(dialog, id, control->checked);
    } else if (control->spec.kind == ControlKind::RadioButton) {
        // The radio buttons of one group: from the nearest WS_GROUP at or before this one up to
        // the next WS_GROUP.
        auto& controls = record->controls;
        auto self = static_cast<std::size_t>(control - controls.data());
        // With WS_GROUP on controls 2 and 5, a click on 4 walks back to 2 and the loop below
        // covers 2 to 4. If no control before it has the style, the group starts at 0.
        std::size_t first = self;
        while (first > 0 && (controls[first].spec.style & WS_GROUP) == 0) {
            --first;
        }
        for (std::size_t i = first; i < controls.size(); ++i) {
            // The first control usually carries WS_GROUP itself, so only a later one ends the
            // group.
            if (i > first && (controls[i].spec.style & WS_GROUP) != 0) {
                break;
            }
            if (controls[i].spec.kind == ControlKind::RadioButton) {
                bool on = i == self;
                if (controls[i].checked != on) {
                    controls[i].checked = on;
                    Backend()->SetControlChecked(dialog, controls[i].spec.id, on);
                }
            }
        }
    } else if (control->spec.kind != ControlKind::Button) {
        return;
    }
    Command(dialog, id, BN_CLICKED);
}

// An unchanged index is ignored, so a selection made by ComboSetCurSel and reported back does not
// reach the procedure as the user's choice. List boxes send CBN_SELCHANGE too.
void ListSelected(WindowHandle dialog, int id, int index) {
    if (!Live(dialog)) {
        return;
    }
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || !IsList(*control) || index < -1 ||
        index >= static_cast<int>(control->items.size()) || control->selected == index) {
        return;
    }
    control->selected = index;
    Command(dialog, id, CBN_SELCHANGE);
}

void DonePressed(WindowHandle dialog) {
    if (Live(dialog)) {
        Command(dialog, IDOK, BN_CLICKED);
    }
}

// Goes through WM_CLOSE so that the procedure may handle it; otherwise DialogWindowProcedure turns
// it into IDCANCEL.
void CloseRequested(WindowHandle dialog) {
    if (Live(dialog)) {
        SendMessage(dialog, WM_CLOSE, 0, 0);
    }
}

}  // namespace dialogs

LResult DialogBox(const DialogTemplate& dialogTemplate, WindowHandle owner,
                  DialogProcedure procedure, LParam initParam) {
    if (!OnUiThread() || !procedure || (owner && !IsWindow(owner))) {
        return -1;
    }
    std::set<int> ids;
    for (const DialogControl& control : dialogTemplate.controls) {
        // insert reports false in second for an id already in the set.
        if (control.id != kNoControlId && !ids.insert(control.id).second) {
            return -1;
        }
    }
    RegisterWindowClass(kDialogClass, DialogWindowProcedure);  // there after the first dialog
    WindowSpec spec;
    spec.className = kDialogClass;
    spec.text = dialogTemplate.title;
    WindowHandle dialog = CreateWindow(spec);
    if (!dialog) {
        return -1;
    }
    auto record = std::make_shared<DialogRecord>();
    record->procedure = std::move(procedure);
    for (const DialogControl& control : dialogTemplate.controls) {
        ControlState state;
        state.spec = control;
        state.text = control.text;
        state.enabled = (control.style & WS_DISABLED) == 0;
        if (control.kind == ControlKind::Edit) {
            // EditText reads the style from state.spec, so spec must be set before this.
            state.text = EditText(state, control.text);
        }
        record->controls.push_back(std::move(state));
    }
    DialogBackend* backend = Backend();
    bool built = backend->CreateNativeDialog(dialog, owner, dialogTemplate);
    for (ControlState& control : record->controls) {
        // After one failure the remaining hosted controls are skipped and the dialog is taken down
        // below.
        if (!built || control.spec.kind != ControlKind::Hosted) {
            continue;
        }
        PixelRect r = backend->ToPixels(dialog, control.spec.x, control.spec.y, control.spec.width,
                                        control.spec.height);
        if (control.spec.className == kReportListClass) {
            // A report list is more than a window of its class: it needs its native control.
            ReportListSpec list;
            list.parent = dialog;
            list.id = control.spec.id;
            list.x = r.x;
            list.y = r.y;
            list.width = r.width;
            list.height = r.height;
            control.hosted = CreateReportList(list);
        } else {
            WindowSpec child;
            child.className = control.spec.className;
            child.text = control.spec.text;
            child.style = WindowStyle::Visible | WindowStyle::Child;
            child.x = r.x;
            child.y = r.y;
            child.width = r.width;
            child.height = r.height;
            child.parent = dialog;
            child.id = control.spec.id;
            control.hosted = CreateWindow(child);
        }
        built = static_cast<bool>(control.hosted);
    }
    if (!built) {
        DestroyWindow(dialog);
        // Also reached when CreateNativeDialog itself failed, so a back-end must accept this call
        // for a dialog it did not build.
        backend->DestroyNativeDialog(dialog);
        return -1;
    }
    // Entered only now that the hosted windows exist, so the procedure's first message is
    // WM_INITDIALOG and every control can be reached by id from there.
    Dialogs()[dialog.value] = record;
    SendMessage(dialog, WM_INITDIALOG, 0, initParam);
    // The procedure may already have called EndDialog while handling WM_INITDIALOG; the loop is
    // then not entered.
    if (!record->ended) {
        backend->RunNativeDialog(dialog);
    }
    LResult result = record->result;
    // Erased before the window is destroyed, so that messages sent during destruction no longer
    // reach the procedure.
    Dialogs().erase(dialog.value);
    DestroyWindow(dialog);
    backend->DestroyNativeDialog(dialog);
    return result;
}

// Only marks the record and tells the back-end; DialogBox tears the dialog down once its loop
// returns. The first result stands, and a second call returns false.
bool EndDialog(WindowHandle dialog, LResult result) {
    DialogRecord* record = FindDialog(dialog);
    if (record == nullptr || record->ended) {
        return false;
    }
    record->ended = true;
    record->result = result;
    Backend()->EndNativeDialog(dialog);
    return true;
}

bool ShellInitDialog(WindowHandle dialog, std::uint32_t flags) {
    if (FindDialog(dialog) == nullptr) {
        return false;
    }
    Backend()->ShellInit(dialog, flags);
    return true;
}

WindowHandle GetDlgItem(WindowHandle dialog, int id) {
    ControlState* control = FindControl(dialog, id);
    return control == nullptr ? kNoWindow : control->hosted;
}

// Lists are refused, as their text is that of the selected item. Setting an edit sends no
// EN_CHANGE.
bool SetDlgItemText(WindowHandle dialog, int id, std::u16string_view text) {
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || IsList(*control)) {
        return false;
    }
    if (control->hosted) {
        return SetWindowText(control->hosted, text);
    }
    control->text =
        control->spec.kind == ControlKind::Edit ? EditText(*control, text) : std::u16string(text);
    Backend()->SetControlText(dialog, id, control->text);
    return true;
}

std::u16string GetDlgItemText(WindowHandle dialog, int id, std::size_t maxChars) {
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr) {
        return {};
    }
    std::u16string text = control->hosted ? GetWindowText(control->hosted) : control->text;
    // For a list the selected item's text replaces the control's own; without a selection it is
    // empty.
    if (IsList(*control)) {
        text = control->selected >= 0
                   ? control->items[static_cast<std::size_t>(control->selected)].text
                   : std::u16string();
    }
    if (text.size() > maxChars) {
        text.resize(maxChars);
    }
    return text;
}

// Sets this one button only: unlike a click, it leaves the other radio buttons of the group as
// they are, and it sends no BN_CLICKED. Any state other than BST_CHECKED unchecks.
bool CheckDlgButton(WindowHandle dialog, int id, std::uint32_t state) {
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || (control->spec.kind != ControlKind::CheckBox &&
                               control->spec.kind != ControlKind::RadioButton)) {
        return false;
    }
    control->checked = state == BST_CHECKED;
    Backend()->SetControlChecked(dialog, id, control->checked);
    return true;
}

std::uint32_t IsDlgButtonChecked(WindowHandle dialog, int id) {
    ControlState* control = FindControl(dialog, id);
    return control != nullptr && control->checked ? BST_CHECKED : BST_UNCHECKED;
}

// A disabled control's clicks are dropped in ButtonClicked, whatever the back-end still reports.
bool EnableDlgItem(WindowHandle dialog, int id, bool enabled) {
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr) {
        return false;
    }
    control->enabled = enabled;
    Backend()->SetControlEnabled(dialog, id, enabled);
    return true;
}

bool IsDlgItemEnabled(WindowHandle dialog, int id) {
    ControlState* control = FindControl(dialog, id);
    return control != nullptr && control->enabled;
}

bool SetDlgItemFocus(WindowHandle dialog, int id) {
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr) {
        return false;
    }
    // Not null here, since FindControl has just found the same dialog.
    FindDialog(dialog)->focus = id;
    Backend()->SetControlFocus(dialog, id);
    return true;
}

// The control last given the focus by SetDlgItemFocus; moves the user makes are not recorded.
int GetDlgFocusId(WindowHandle dialog) {
    DialogRecord* record = FindDialog(dialog);
    return record == nullptr ? kNoControlId : record->focus;
}

int ComboAddString(WindowHandle dialog, int id, std::u16string_view text) {
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || !IsList(*control)) {
        return CB_ERR;
    }
    auto& items = control->items;
    std::size_t at = items.size();
    // The two sort bits must not be mixed up: CBS_DROPDOWNLIST (0x0003) contains the bit of
    // LBS_SORT (0x0002), so testing that one on a drop-down list would sort it unasked.
    ControlStyle sort = control->spec.kind == ControlKind::ComboBox ? CBS_SORT : LBS_SORT;
    if ((control->spec.style & sort) != 0) {
        // After equal texts, so that equal names keep the order in which they came.
        at = static_cast<std::size_t>(
            std::find_if(
                items.begin(), items.end(),
                [&](const ListItem& item) { return LessFolded(std::u16string(text), item.text); }) -
            items.begin());
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at),
                 ListItem{std::u16string(text), 0});
    // Keeps the same item selected: if index 2 was selected and the new item lands at 2, the
    // selection becomes 3. With no selection, -1 is below any position and stays.
    if (control->selected >= static_cast<int>(at)) {
        ++control->selected;
    }
    Backend()->SetListItems(dialog, id, Texts(*control), control->selected);
    return static_cast<int>(at);
}

bool ComboResetContent(WindowHandle dialog, int id) {
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || !IsList(*control)) {
        return false;
    }
    control->items.clear();
    control->selected = -1;
    Backend()->SetListItems(dialog, id, {}, -1);
    return true;
}

int ComboGetCount(WindowHandle dialog, int id) {
    ControlState* control = FindControl(dialog, id);
    return control == nullptr || !IsList(*control) ? CB_ERR
                                                   : static_cast<int>(control->items.size());
}

// Sends no CBN_SELCHANGE; a caller that relies on its handler must run that itself.
bool ComboSetCurSel(WindowHandle dialog, int id, int index) {
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || !IsList(*control) || index < -1 ||
        index >= static_cast<int>(control->items.size())) {
        return false;
    }
    control->selected = index;
    Backend()->SetListItems(dialog, id, Texts(*control), index);
    return true;
}

// CB_ERR is -1 as well, so a bad id and an empty selection look alike.
int ComboGetCurSel(WindowHandle dialog, int id) {
    ControlState* control = FindControl(dialog, id);
    return control == nullptr || !IsList(*control) ? CB_ERR : control->selected;
}

// Kept only here; the back-end is not told. The index is the current one, which a later sorted
// insert may shift.
bool ComboSetItemData(WindowHandle dialog, int id, int index, LParam data) {
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || !IsList(*control) || index < 0 ||
        index >= static_cast<int>(control->items.size())) {
        return false;
    }
    control->items[static_cast<std::size_t>(index)].data = data;
    return true;
}

// A stored value of -1 can't be told from CB_ERR.
LParam ComboGetItemData(WindowHandle dialog, int id, int index) {
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || !IsList(*control) || index < 0 ||
        index >= static_cast<int>(control->items.size())) {
        return CB_ERR;
    }
    return control->items[static_cast<std::size_t>(index)].data;
}

std::u16string ComboGetItemText(WindowHandle dialog, int id, int index) {
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || !IsList(*control) || index < 0 ||
        index >= static_cast<int>(control->items.size())) {
        return {};
    }
    return control->items[static_cast<std::size_t>(index)].text;
}

}  // namespace platform
