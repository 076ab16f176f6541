// Modal dialogs built from templates in dialog units: a title, a size, a font and controls
// (static texts, single-line edits, push buttons, check boxes, radio buttons, drop-down lists,
// list boxes, and windows of a registered class such as a report list). A dialog procedure gets
// WM_INITDIALOG and WM_COMMAND; the program reads and sets the controls by id and ends the dialog
// with a result. The front end (platform/Dialog.cpp) keeps every control's state; the back-end
// linked into the program shows the dialog and reports what the user does. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageBox.h"  // IDOK, IDCANCEL
#include "platform/Window.h"

namespace platform {

enum class ControlKind {
    Static,
    Icon,
    Edit,
    Button,
    CheckBox,
    RadioButton,
    ComboBox,
    ListBox,
    Hosted
};

using ControlStyle = std::uint32_t;

inline constexpr ControlStyle WS_TABSTOP = 0x00010000;
inline constexpr ControlStyle WS_GROUP = 0x00020000;
inline constexpr ControlStyle WS_VSCROLL = 0x00200000;
inline constexpr ControlStyle WS_BORDER = 0x00800000;
inline constexpr ControlStyle WS_DISABLED = 0x08000000;
inline constexpr ControlStyle ES_UPPERCASE = 0x0008;
inline constexpr ControlStyle ES_PASSWORD = 0x0020;
inline constexpr ControlStyle ES_AUTOHSCROLL = 0x0080;
inline constexpr ControlStyle BS_DEFPUSHBUTTON = 0x0001;
inline constexpr ControlStyle CBS_DROPDOWNLIST = 0x0003;
inline constexpr ControlStyle CBS_SORT = 0x0100;
inline constexpr ControlStyle LBS_SORT = 0x0002;

// Notification codes in the high 16 bits of WM_COMMAND's wParam.
inline constexpr std::uint16_t BN_CLICKED = 0;
inline constexpr std::uint16_t CBN_SELCHANGE = 1;
inline constexpr std::uint16_t EN_CHANGE = 0x0300;

inline constexpr std::uint32_t BST_UNCHECKED = 0;
inline constexpr std::uint32_t BST_CHECKED = 1;

inline constexpr int CB_ERR = -1;
inline constexpr int kNoControlId = -1;  // static texts nobody addresses

// The pocket shell's dialog initialisation flags.
inline constexpr std::uint32_t SHIDIF_DONEBUTTON = 0x0001;
inline constexpr std::uint32_t SHIDIF_SIZEDLG = 0x0002;
inline constexpr std::uint32_t SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
inline constexpr std::uint32_t SHIDIF_SIPDOWN = 0x0008;

struct DialogControl {
    ControlKind kind = ControlKind::Static;
    int id = kNoControlId;
    std::u16string text;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    ControlStyle style = 0;
    std::u16string className;  // ControlKind::Hosted: the registered window class
};

struct DialogTemplate {
    std::u16string title;
    int width = 0, height = 0;  // dialog units
    std::u16string fontName;
    int fontPointSize = 8;
    std::vector<DialogControl> controls;
};

// Called on the UI thread for the dialog's messages: WM_INITDIALOG (lParam: the caller's
// parameter), WM_COMMAND (low 16 bits the control id, high 16 bits the notification), WM_CLOSE,
// and whatever is sent or posted to the dialog. Nonzero means handled; it is also what a
// SendMessage to the dialog returns. An unhandled WM_CLOSE becomes WM_COMMAND IDCANCEL.
using DialogProcedure = std::function<LResult(WindowHandle, Message, WParam, LParam)>;

// Runs the dialog modally over owner (kNoWindow for none) until EndDialog, handling messages
// meanwhile, and returns EndDialog's result. Returns -1, showing nothing, when owner is neither
// kNoWindow nor a window, the procedure is empty, two controls share an id other than
// kNoControlId, a hosted control's class is unknown, or off the UI thread.
LResult DialogBox(const DialogTemplate& dialogTemplate, WindowHandle owner,
                  DialogProcedure procedure, LParam initParam);

// Ends the dialog with result once its procedure returns. False when it is not a running dialog.
bool EndDialog(WindowHandle dialog, LResult result);

// The pocket shell's dialog initialisation: SHIDIF_SIZEDLGFULLSCREEN sizes the dialog to its
// owner's window; SHIDIF_DONEBUTTON gives it a Done button that acts as IDOK. False for a bad
// dialog.
bool ShellInitDialog(WindowHandle dialog, std::uint32_t flags);

// The window of a hosted control; kNoWindow for other controls or a bad id.
WindowHandle GetDlgItem(WindowHandle dialog, int id);

// Sets a control's text. Edits hold one line: CR and LF are dropped (also from what the user
// types), and ES_UPPERCASE edits turn letters to capitals. False for a bad dialog or id.
bool SetDlgItemText(WindowHandle dialog, int id, std::u16string_view text);

// A control's text, at most maxChars characters; empty for a bad dialog or id.
std::u16string GetDlgItemText(WindowHandle dialog, int id, std::size_t maxChars = SIZE_MAX);

// Check boxes and radio buttons. False / BST_UNCHECKED for another control or a bad id.
bool CheckDlgButton(WindowHandle dialog, int id, std::uint32_t state);
std::uint32_t IsDlgButtonChecked(WindowHandle dialog, int id);

// Enables or greys a control; false for a bad id.
bool EnableDlgItem(WindowHandle dialog, int id, bool enabled);
bool IsDlgItemEnabled(WindowHandle dialog, int id);

// Gives a control the keyboard focus; false for a bad id.
bool SetDlgItemFocus(WindowHandle dialog, int id);
int GetDlgFocusId(WindowHandle dialog);  // kNoControlId when none was set

// Drop-down lists and list boxes. ComboAddString returns the new item's index (its sorted place
// with CBS_SORT / LBS_SORT) or CB_ERR; the others CB_ERR or false for a bad id or index.
int ComboAddString(WindowHandle dialog, int id, std::u16string_view text);
bool ComboResetContent(WindowHandle dialog, int id);
int ComboGetCount(WindowHandle dialog, int id);
bool ComboSetCurSel(WindowHandle dialog, int id, int index);  // -1 clears the selection
int ComboGetCurSel(WindowHandle dialog, int id);
bool ComboSetItemData(WindowHandle dialog, int id, int index, LParam data);
LParam ComboGetItemData(WindowHandle dialog, int id, int index);  // CB_ERR for a bad index
std::u16string ComboGetItemText(WindowHandle dialog, int id, int index);

}  // namespace platform
