// The installed session view, and the blank one that stands in without a screen.
#include "session/SessionView.h"

namespace {

// Routes the session's effects to one replaceable view. The pointer starts at a blank view and
// returns to it on nullptr, so callers use the reference without a check.
class BlankSessionView final : public SessionView {
public:
    bool FirstTableShown() override { return false; }
    int ShowMessage(platform::WindowHandle, std::u16string_view, std::u16string_view,
                    platform::MessageBoxStyle) override {
        return 0;
    }
    bool OpenPageInBrowser(platform::WindowHandle, const char*) override { return false; }
    void ShowSessionUp(bool) override {}
    void CloseWebView() override {}
    void DestroyShellControls() override {}
};

BlankSessionView Blank;
SessionView* Installed = &Blank;

}  // namespace

SessionView& CurrentSessionView() {
    return *Installed;
}

// An installed view must be replaced here before it is destroyed.
void SetSessionView(SessionView* view) {
    Installed = view != nullptr ? view : &Blank;
}
