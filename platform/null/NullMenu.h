// The scripted menus of the null back-end: every tracked menu is recorded with what it showed,
// and the choice comes from the test's handler, else from the queue of scripted choices, else
// the menu is dismissed (0). The front end still refuses a choice the user could not have made
// (a greyed item, a command that was not shown). Menu bars get the rectangle the test set
// (by default the device's: 240 wide, 26 high, at the bottom of a 320-pixel screen), and a
// tap on their button is made with PressMenuBarButton. Accelerator tables are recorded; a key
// is pressed with platform::TranslateAccelerator.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Accelerators.h"
#include "platform/Menu.h"

namespace platform::null {

struct TrackedMenu {
    std::vector<MenuItem> items;
    std::uint32_t flags = 0;
    int x = 0;
    int y = 0;
    WindowHandle owner;
};

// Queues the commands chosen in the next menus, in order (0: dismissed).
void ScriptMenuChoices(std::vector<std::uint32_t> commands);

// Called for each tracked menu before the queue is looked at, while the menu is "up" (it may
// pump messages); an empty handler is removed.
void SetMenuHandler(std::function<std::uint32_t(const TrackedMenu&)> handler);

// The menus tracked since the last call, oldest first; the record is cleared.
std::vector<TrackedMenu> TakeTrackedMenus();

// The rectangle every menu bar reports from now on.
void SetMenuBarRect(ScreenRect rect);

// A tap on the bar's button (platform::menus::PressMenuBarButton). False for a window that is
// not a menu bar.
bool PressMenuBarButton(WindowHandle bar);

// The accelerator table last attached to the window natively (empty when none).
std::vector<Accelerator> NativeAccelerators(WindowHandle window);

// Forgets the handler, the queued choices, the record and the tables, and restores the default
// bar rectangle.
void ResetMenus();

}  // namespace platform::null
