// The null back-end's dialogs: no widgets; the front end's state is the dialog, and the test's
// scripts act on it through the same entry points a screen would use.
#include "platform/null/NullDialog.h"

#include <deque>
#include <memory>
#include <utility>

#include "platform/DialogBackend.h"
#include "platform/WindowBackend.h"

namespace platform::null {

namespace {

// Running a dialog here means calling the oldest queued script on it and then closing it, while
// creating one appends it to a record. Scripts reach the dialog through the free functions further
// down, which forward to the front end's dialogs:: entry points, so the backend's own control
// setters do nothing. The queue and the record share one unlocked static Script. A script has to
// be queued before its dialog's loop starts, or that dialog runs without one.
struct Script {
    std::deque<DialogScript> scripts;
    std::vector<ShownDialog> shown;
};

Script& TheScript() {
    static Script script;
    return script;
}

class NullDialogBackend final : public DialogBackend {
public:
    bool IsUiThread() const override {
        return windowsystem::HandleSendsUntil([] { return true; });
    }

    bool CreateNativeDialog(WindowHandle dialog, WindowHandle owner,
                            const DialogTemplate& dialogTemplate) override {
        TheScript().shown.push_back(ShownDialog{dialog, owner, dialogTemplate, 0});
        return true;
    }

    PixelRect ToPixels(WindowHandle, int x, int y, int width, int height) override {
        return {x, y, width, height};
    }

    void RunNativeDialog(WindowHandle dialog) override {
        DialogScript script;
        // The script leaves the queue before it runs, so a dialog opened from inside it takes the
        // next one: with A and B queued, a second dialog opened by A gets B.
        if (!TheScript().scripts.empty()) {
            script = std::move(TheScript().scripts.front());
            TheScript().scripts.pop_front();
        }
        // An empty queue leaves script empty, and calling an empty std::function would throw.
        if (script) {
            script(dialog);
        }
        // A dialog nobody ended would hang a real screen; here it is closed.
        CloseDialog(dialog);
        EndDialog(dialog, IDCANCEL);
    }

    void EndNativeDialog(WindowHandle) override {}
    void DestroyNativeDialog(WindowHandle) override {}

    void ShellInit(WindowHandle dialog, std::uint32_t flags) override {
        // The entry was added by CreateNativeDialog with flags 0; once TakeShownDialogs has
        // removed it, nothing matches and the flags are dropped.
        for (ShownDialog& shown : TheScript().shown) {
            if (shown.dialog == dialog) {
                shown.shellFlags = flags;
            }
        }
    }

    void SetControlText(WindowHandle, int, std::u16string_view) override {}
    void SetControlChecked(WindowHandle, int, bool) override {}
    void SetControlEnabled(WindowHandle, int, bool) override {}
    void SetControlFocus(WindowHandle, int) override {}
    void SetListItems(WindowHandle, int, const std::vector<std::u16string>&, int) override {}
};

}  // namespace

void ScriptDialogs(std::vector<DialogScript> scripts) {
    for (DialogScript& script : scripts) {
        TheScript().scripts.push_back(std::move(script));
    }
}

void TypeText(WindowHandle dialog, int id, std::u16string_view text) {
    dialogs::EditChanged(dialog, id, text);
}

void ClickButton(WindowHandle dialog, int id) {
    dialogs::ButtonClicked(dialog, id);
}

void SelectItem(WindowHandle dialog, int id, int index) {
    dialogs::ListSelected(dialog, id, index);
}

void PressDone(WindowHandle dialog) {
    dialogs::DonePressed(dialog);
}

void CloseDialog(WindowHandle dialog) {
    dialogs::CloseRequested(dialog);
}

std::vector<ShownDialog> TakeShownDialogs() {
    return std::exchange(TheScript().shown, {});
}

void ResetDialogs() {
    // A script that is running survives this, since RunNativeDialog holds it in a local.
    TheScript() = Script{};
}

}  // namespace platform::null

namespace platform {

std::unique_ptr<DialogBackend> CreateDialogBackend() {
    return std::make_unique<null::NullDialogBackend>();
}

}  // namespace platform
