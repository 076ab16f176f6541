// The null back-end's message boxes: recorded and answered from the test's script.
#include "platform/null/NullMessageBox.h"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/MessageBoxBackend.h"
#include "platform/WindowBackend.h"

namespace platform::null {

namespace {

// A box is logged, then answered without waiting for anyone: the answer is picked from the script,
// checked against the buttons in the style and replaced when it does not fit. One mutex guards the
// queue, the handler and the log, and it is free while the handler runs, so the handler may call
// the functions of this file.
struct Script {
    std::mutex mutex;
    std::deque<int> answers;
    std::function<int(const ShownMessageBox&)> handler;
    std::vector<ShownMessageBox> shown;
};

Script& TheScript() {
    static Script script;
    return script;
}

// Only the type bits count, so icon or default-button bits do not disturb the match. An unknown
// type has no buttons, and CloseAnswer then gives IDOK.
bool IsButtonOf(int answer, MessageBoxStyle style) {
    switch (style & MB_TYPEMASK) {
        case MB_OK:
            return answer == IDOK;
        case MB_OKCANCEL:
            return answer == IDOK || answer == IDCANCEL;
        case MB_YESNO:
            return answer == IDYES || answer == IDNO;
        case MB_YESNOCANCEL:
            return answer == IDYES || answer == IDNO || answer == IDCANCEL;
        default:
            return false;
    }
}

int CloseAnswer(MessageBoxStyle style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
    }
}

int DefaultAnswer(MessageBoxStyle style) {
    // Rows are indexed by the value of the type bits, with row 2 a gap, and zeros fill the places
    // where a box has no button.
    static constexpr int kButtons[][3] = {
        {IDOK, 0, 0}, {IDOK, IDCANCEL, 0}, {0, 0, 0}, {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0}};
    unsigned type = style & MB_TYPEMASK;
    // Shifting turns the default-button bits into a column: MB_YESNO with MB_DEFBUTTON2 gives row
    // 4, column 1, which is IDNO.
    unsigned index = (style & MB_DEFMASK) >> 8;
    return kButtons[type][index];  // the front end has checked both
}

class NullMessageBoxBackend final : public MessageBoxBackend {
public:
    // The window system knows its UI thread (the first that used it); asking it also handles the
    // sends that wait, as the box's loop would at once.
    bool IsUiThread() const override {
        return windowsystem::HandleSendsUntil([] { return true; });
    }

    int ShowMessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                       MessageBoxStyle style) override {
        Script& script = TheScript();
        ShownMessageBox box{owner, std::u16string(text), std::u16string(caption), style};
        std::function<int(const ShownMessageBox&)> handler;
        {
            std::lock_guard lock(script.mutex);
            script.shown.push_back(box);
            // Copied under the lock, so replacing or resetting the handler during the call leaves
            // the running one intact.
            handler = script.handler;
        }
        int answer = 0;
        if (handler) {
            answer = handler(box);  // without the lock: it may pump and show boxes itself
        } else {
            std::lock_guard lock(script.mutex);
            if (script.answers.empty()) {
                // Needs no check against the buttons, as it comes from the box's own row.
                return DefaultAnswer(style);
            }
            answer = script.answers.front();
            script.answers.pop_front();
        }
        // A queued IDYES meeting an MB_OKCANCEL box, for example, comes back as IDCANCEL.
        return IsButtonOf(answer, style) ? answer : CloseAnswer(style);
    }
};

}  // namespace

void ScriptMessageBoxAnswers(std::vector<int> answers) {
    Script& script = TheScript();
    std::lock_guard lock(script.mutex);
    script.answers.insert(script.answers.end(), answers.begin(), answers.end());
}

void SetMessageBoxHandler(std::function<int(const ShownMessageBox&)> handler) {
    Script& script = TheScript();
    std::lock_guard lock(script.mutex);
    script.handler = std::move(handler);
}

std::vector<ShownMessageBox> TakeShownMessageBoxes() {
    Script& script = TheScript();
    std::lock_guard lock(script.mutex);
    return std::exchange(script.shown, {});
}

void ResetMessageBoxes() {
    Script& script = TheScript();
    std::lock_guard lock(script.mutex);
    // Cleared field by field because the mutex makes Script impossible to assign.
    script.answers.clear();
    script.handler = nullptr;
    script.shown.clear();
}

}  // namespace platform::null

namespace platform {

std::unique_ptr<MessageBoxBackend> CreateMessageBoxBackend() {
    return std::make_unique<null::NullMessageBoxBackend>();
}

}  // namespace platform
