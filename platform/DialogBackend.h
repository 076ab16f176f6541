// The private interface between the dialog front end (platform/Dialog.cpp) and the back-ends.
// The dialog is a window of the window system (its procedure is the dialog procedure); the
// back-end gives it its controls, runs its modal loop and reports the user's actions through
// dialogs::, after which the front end pushes the resulting state back. Each back-end library
// defines CreateDialogBackend.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/Dialog.h"

namespace platform {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class DialogBackend {
public:
    virtual ~DialogBackend() = default;

    virtual bool IsUiThread() const = 0;

    // Builds the controls of the template (except hosted ones) on the dialog's window.
    virtual bool CreateNativeDialog(WindowHandle dialog, WindowHandle owner,
                                    const DialogTemplate& dialogTemplate) = 0;
    // A rectangle in the template's dialog units, in pixels of this dialog.
    virtual PixelRect ToPixels(WindowHandle dialog, int x, int y, int width, int height) = 0;
    // Runs the modal loop until EndNativeDialog.
    virtual void RunNativeDialog(WindowHandle dialog) = 0;
    virtual void EndNativeDialog(WindowHandle dialog) = 0;
    // After the dialog's window was destroyed.
    virtual void DestroyNativeDialog(WindowHandle dialog) = 0;

    virtual void ShellInit(WindowHandle dialog, std::uint32_t flags) = 0;
    virtual void SetControlText(WindowHandle dialog, int id, std::u16string_view text) = 0;
    virtual void SetControlChecked(WindowHandle dialog, int id, bool checked) = 0;
    virtual void SetControlEnabled(WindowHandle dialog, int id, bool enabled) = 0;
    virtual void SetControlFocus(WindowHandle dialog, int id) = 0;
    virtual void SetListItems(WindowHandle dialog, int id, const std::vector<std::u16string>& items,
                              int selected) = 0;
};

std::unique_ptr<DialogBackend> CreateDialogBackend();

// The front end's side, called by the back-ends (UI thread) for what the user does.
namespace dialogs {

void EditChanged(WindowHandle dialog, int id, std::u16string_view text);
void ButtonClicked(WindowHandle dialog, int id);
void ListSelected(WindowHandle dialog, int id, int index);
void DonePressed(WindowHandle dialog);     // the shell's Done button: IDOK
void CloseRequested(WindowHandle dialog);  // the window's close: WM_CLOSE

}  // namespace dialogs

}  // namespace platform
