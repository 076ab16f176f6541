// The private interface between the message-box front end (platform/MessageBox.cpp) and the
// back-ends. The front end has checked the owner and the style; the back-end only shows the box.
// Each back-end library defines CreateMessageBoxBackend.
#pragma once

#include <memory>
#include <string_view>

#include "platform/MessageBox.h"

namespace platform {

class MessageBoxBackend {
public:
    virtual ~MessageBoxBackend() = default;

    // True on the thread that owns the windows.
    virtual bool IsUiThread() const = 0;

    // Shows the box modally and returns the pressed button (one of the style's buttons).
    virtual int ShowMessageBox(WindowHandle owner, std::u16string_view text,
                               std::u16string_view caption, MessageBoxStyle style) = 0;
};

// Defined by the back-end library the program links; nullptr when it can't run.
std::unique_ptr<MessageBoxBackend> CreateMessageBoxBackend();

}  // namespace platform
