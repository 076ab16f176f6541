// The null back-end's menus, menu bars and accelerator tables: recorded and answered from the
// test's script.
#include "platform/null/NullMenu.h"

#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "platform/MenuBackend.h"
#include "platform/WindowBackend.h"

namespace platform::null {

namespace {

// Menus are recorded and answered at once instead of being shown, while bars and accelerator
// tables are plain stored values. The test fills one static, unlocked Script through the free
// functions, and NullMenuBackend reads it when the front end calls.
constexpr ScreenRect kDeviceMenuBar{0, 294, 240, 320};

struct Script {
    std::deque<std::uint32_t> choices;
    std::function<std::uint32_t(const TrackedMenu&)> handler;
    std::vector<TrackedMenu> tracked;
    ScreenRect barRect = kDeviceMenuBar;
    std::map<std::uint64_t, std::vector<Accelerator>> accelerators;
};

Script& TheScript() {
    static Script script;
    return script;
}

class NullMenuBackend final : public MenuBackend {
public:
    bool IsUiThread() const override {
        return windowsystem::HandleSendsUntil([] { return true; });
    }

    std::uint32_t TrackMenu(const std::vector<MenuItem>& items, std::uint32_t flags, int x, int y,
                            WindowHandle owner) override {
        Script& script = TheScript();
        TrackedMenu menu{items, flags, x, y, owner};
        // Recorded before the handler runs, so the handler can already take this menu, and a menu
        // it opens itself is listed after this one.
        script.tracked.push_back(menu);
        // A copy is called, so the handler may replace itself or call ResetMenus without
        // destroying the function that is running. While a handler is set, the queued choices stay
        // untouched.
        if (auto handler = script.handler) {
            return handler(menu);
        }
        if (script.choices.empty()) {
            return 0;
        }
        std::uint32_t choice = script.choices.front();
        script.choices.pop_front();
        return choice;
    }

    bool AttachMenuBar(WindowHandle, WindowHandle, std::u16string_view) override { return true; }

    ScreenRect MenuBarRect(WindowHandle) override { return TheScript().barRect; }

    bool SetNativeAccelerators(WindowHandle window,
                               const std::vector<Accelerator>& table) override {
        // A later table replaces the earlier one, and the entry stays until ResetMenus, even when
        // the window is gone.
        TheScript().accelerators[window.value] = table;
        return true;
    }
};

}  // namespace

void ScriptMenuChoices(std::vector<std::uint32_t> commands) {
    auto& choices = TheScript().choices;
    // Appends to what is left: with 5 still queued, adding 7 and 0 answers the next menus with 5,
    // 7 and 0.
    choices.insert(choices.end(), commands.begin(), commands.end());
}

void SetMenuHandler(std::function<std::uint32_t(const TrackedMenu&)> handler) {
    TheScript().handler = std::move(handler);
}

std::vector<TrackedMenu> TakeTrackedMenus() {
    return std::exchange(TheScript().tracked, {});
}

void SetMenuBarRect(ScreenRect rect) {
    TheScript().barRect = rect;
}

bool PressMenuBarButton(WindowHandle bar) {
    return menus::PressMenuBarButton(bar);
}

std::vector<Accelerator> NativeAccelerators(WindowHandle window) {
    auto it = TheScript().accelerators.find(window.value);
    return it == TheScript().accelerators.end() ? std::vector<Accelerator>() : it->second;
}

void ResetMenus() {
    TheScript() = Script{};
}

}  // namespace platform::null

namespace platform {

std::unique_ptr<MenuBackend> CreateMenuBackend() {
    return std::make_unique<null::NullMenuBackend>();
}

}  // namespace platform
