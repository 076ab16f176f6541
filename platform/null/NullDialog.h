// The scripted dialogs of the null back-end. When a dialog's loop starts (after WM_INITDIALOG),
// the next queued script runs against it as a person would: type into edits, tick boxes, pick
// list items, press buttons. When the script leaves the dialog running it is closed (WM_CLOSE,
// which an unhandled procedure turns into IDCANCEL); when even that does not end it, it ends
// with IDCANCEL. Without a script a dialog is closed the same way. Dialog units are pixels here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dialog.h"

namespace platform::null {

using DialogScript = std::function<void(WindowHandle dialog)>;

// Queues scripts for the next dialogs, in order.
void ScriptDialogs(std::vector<DialogScript> scripts);

// What a person does in a running dialog (each reaches the procedure as on a screen).
void TypeText(WindowHandle dialog, int id, std::u16string_view text);  // replaces the text
void ClickButton(WindowHandle dialog, int id);  // push button, check box or radio button
void SelectItem(WindowHandle dialog, int id, int index);
void PressDone(WindowHandle dialog);
void CloseDialog(WindowHandle dialog);

struct ShownDialog {
    WindowHandle dialog;
    WindowHandle owner;
    DialogTemplate dialogTemplate;
    std::uint32_t shellFlags = 0;
};

// The dialogs shown since the last call, oldest first; the record is cleared.
std::vector<ShownDialog> TakeShownDialogs();

// Forgets the scripts and the record.
void ResetDialogs();

}  // namespace platform::null
