// The private interface between the menu front end (platform/Menu.cpp, platform/Accelerators.cpp)
// and the back-ends. The front end keeps every menu, bar and table and checks the arguments and
// the choice; the back-end only shows them. Each back-end library defines CreateMenuBackend.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Accelerators.h"
#include "platform/Menu.h"

namespace platform {

class MenuBackend {
public:
    virtual ~MenuBackend() = default;

    virtual bool IsUiThread() const = 0;

    // Shows the items at (x, y) aligned by the TPM_ flags and returns the chosen command, 0 when
    // dismissed. Runs a nested loop while the menu is up.
    virtual std::uint32_t TrackMenu(const std::vector<MenuItem>& items, std::uint32_t flags, int x,
                                    int y, WindowHandle owner) = 0;

    // Gives the bar's window (a child of parent) its button; a tap on it calls
    // menus::PressMenuBarButton(bar). False when it can't.
    virtual bool AttachMenuBar(WindowHandle bar, WindowHandle parent,
                               std::u16string_view buttonText) = 0;

    // The bar's rectangle in screen coordinates.
    virtual ScreenRect MenuBarRect(WindowHandle bar) = 0;

    // Makes the window's native side deliver the table's keys through TranslateAccelerator;
    // replaces an earlier table, an empty one removes it.
    virtual bool SetNativeAccelerators(WindowHandle window,
                                       const std::vector<Accelerator>& table) = 0;
};

std::unique_ptr<MenuBackend> CreateMenuBackend();

// The front end's side, for the back-ends.
namespace menus {

// UI thread: the bar's button was tapped: tracks its drop-down above the button and posts the
// choice to the bar's parent. False for a window that is not a menu bar.
bool PressMenuBarButton(WindowHandle bar);

// The back-end of menus and accelerators; nullptr when none can run.
MenuBackend* Backend();

}  // namespace menus

}  // namespace platform
