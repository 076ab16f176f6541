// The installed session view, the blank one that stands in without a screen, and the login's
// progress texts.
#include "session/SessionView.h"

#include <algorithm>
#include <string>

#include "platform/CodePage.h"
#include "platform/Log.h"

bool LoginProgressShown = false;

namespace {

class BlankSessionView final : public SessionView {
public:
    bool FirstTableShown() override { return false; }
    void ShowStatus(std::u16string_view) override {}
    void ShowMessage(std::u16string_view, std::u16string_view, MessageKind) override {}
    bool AskYesNo(std::u16string_view, std::u16string_view) override { return false; }
    bool OpenPageInBrowser(const char*) override { return false; }
    void ShowAddressToCopy(std::u16string_view, std::u16string_view, std::u16string_view) override {
    }
    void ShowLoginStarted() override {}
    void ShowLoginEnded() override {}
    void ShowBusy(bool) override {}
    void ShowSessionUp(bool) override {}
    void ShowConnectionState() override {}
    void CloseWebView() override {}
    void HideWindow() override {}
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

void ShowLoginStatus(std::string_view text, platform::LogLevel level) {
    // A server's reply of any length may arrive here; the label shows its first 1023 characters.
    text = text.substr(0, std::min<std::size_t>(text.size(), kStatusTextArea - 1));
    // Not even the line is made when it would not be written: what it names stays out of memory
    // nobody wipes.
    if (level != platform::LogLevel::Debug || platform::LogVerbose()) {
        platform::Log(level, "login: " + std::string(text));
    }
    if (Installed->FirstTableShown() && !LoginProgressShown) {
        return;
    }
    char16_t wide[kStatusTextArea];
    const int count = platform::MultiByteToWide(text, wide, kStatusTextArea);
    Installed->ShowStatus(std::u16string_view(wide, static_cast<std::size_t>(std::max(count, 0))));
}
