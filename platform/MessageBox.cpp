// The message-box front end: checks the owner and the style bits, then hands the box to the
// back-end, which is created on first use and kept for the process.
#include "platform/MessageBox.h"

#include <memory>

#include "platform/MessageBoxBackend.h"

namespace platform {

namespace {

MessageBoxBackend* Backend() {
    static std::unique_ptr<MessageBoxBackend> backend = CreateMessageBoxBackend();
    return backend.get();
}

}  // namespace

int MessageBoxButtonCount(MessageBoxStyle style) {
    switch (style & MB_TYPEMASK) {
        case MB_OK:
            return 1;
        case MB_OKCANCEL:
        case MB_YESNO:
            return 2;
        case MB_YESNOCANCEL:
            return 3;
        default:
            return 0;
    }
}

int MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
               MessageBoxStyle style) {
    int buttons = MessageBoxButtonCount(style);
    if (buttons == 0) {
        return 0;
    }
    if (static_cast<int>((style & MB_DEFMASK) >> 8) >= buttons) {
        return 0;
    }
    if (owner && !IsWindow(owner)) {
        return 0;
    }
    MessageBoxBackend* backend = Backend();
    if (backend == nullptr || !backend->IsUiThread()) {
        return 0;
    }
    return backend->ShowMessageBox(owner, text, caption, style);
}

}  // namespace platform
