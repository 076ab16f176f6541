// Accelerator tables by window. The back-end makes the window's native side report the keys;
// TranslateAccelerator turns a key into the command.
#include "platform/Accelerators.h"

#include <unordered_map>

#include "platform/MenuBackend.h"

namespace platform {

namespace {

// Keyed by the handle's value and built on first use. There is no lock: both functions that use
// the map check OnUiThread first, which keeps access to one thread.
std::unordered_map<std::uint64_t, std::vector<Accelerator>>& Tables() {
    static std::unordered_map<std::uint64_t, std::vector<Accelerator>> tables;
    return tables;
}

bool OnUiThread() {
    // Having no back-end counts as being off the UI thread, so both public functions then return
    // false.
    MenuBackend* backend = menus::Backend();
    return backend != nullptr && backend->IsUiThread();
}

bool KeyIsOffered(std::uint16_t key) {
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') ||
           (key >= VK_F1 && key <= VK_F12) || key == VK_RETURN || key == VK_ESCAPE ||
           key == VK_DELETE;
}

}  // namespace

bool SetWindowAccelerators(WindowHandle window, const std::vector<Accelerator>& table) {
    if (!OnUiThread() || !IsWindow(window)) {
        return false;
    }
    // The whole table is checked before anything changes, so one bad entry leaves the earlier
    // table in force.
    for (const Accelerator& entry : table) {
        if ((entry.flags & FVIRTKEY) == 0 || (entry.flags & ~(FVIRTKEY | kAcceleratorModifiers)) ||
            !KeyIsOffered(entry.key)) {
            return false;
        }
    }
    // The native side goes first: when it refuses, the stored table is left as it was.
    if (!menus::Backend()->SetNativeAccelerators(window, table)) {
        return false;
    }
    auto& tables = Tables();
    // Handles are never reused: tables of windows that have gone are only dropped.
    std::erase_if(tables, [](const auto& entry) { return !IsWindow(WindowHandle{entry.first}); });
    if (table.empty()) {
        tables.erase(window.value);
    } else {
        tables[window.value] = table;
    }
    return true;
}

bool TranslateAccelerator(WindowHandle window, std::uint8_t modifiers, std::uint16_t key) {
    if (!OnUiThread() || !IsWindow(window)) {
        return false;
    }
    auto it = Tables().find(window.value);
    if (it == Tables().end()) {
        return false;
    }
    for (const Accelerator& entry : it->second) {
        // Modifiers must match exactly: an FCONTROL entry for 'S' is not found by Ctrl+Shift+S,
        // since 0x08 differs from 0x0C.
        if (entry.key == key &&
            (entry.flags & kAcceleratorModifiers) == (modifiers & kAcceleratorModifiers)) {
            // Command 5 arrives as 0x10005. The handler may replace this very table and so
            // invalidate entry and it; return without using them again.
            SendMessage(window, WM_COMMAND, WParam{entry.command} | (WParam{1} << 16), 0);
            return true;
        }
    }
    return false;
}

}  // namespace platform
