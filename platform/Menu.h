// Menus made by the program: popup menus of string items with command ids, separators and
// submenus, addressed by command id (searched through the submenus too) or by position; greying,
// check marks, append and delete; popup menus tracked at a screen point, the choice posted to
// the owner as WM_COMMAND or returned. Also the pocket shell's menu bar: a band at the bottom of
// a window with one button that opens a drop-down menu. The front end (platform/Menu.cpp) keeps
// every menu; the back-end linked into the program shows them. UI thread only: elsewhere every
// call fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Window.h"

namespace platform {

// A menu as the system holds it; handles are never reused.
struct MenuHandle {
    std::uint64_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(MenuHandle, MenuHandle) = default;
};

inline constexpr MenuHandle kNoMenu{};

using MenuFlags = std::uint32_t;

inline constexpr MenuFlags MF_BYCOMMAND = 0x0000;
inline constexpr MenuFlags MF_BYPOSITION = 0x0400;
inline constexpr MenuFlags MF_STRING = 0x0000;
inline constexpr MenuFlags MF_ENABLED = 0x0000;
inline constexpr MenuFlags MF_GRAYED = 0x0001;
inline constexpr MenuFlags MF_DISABLED = 0x0002;
inline constexpr MenuFlags MF_UNCHECKED = 0x0000;
inline constexpr MenuFlags MF_CHECKED = 0x0008;
inline constexpr MenuFlags MF_POPUP = 0x0010;
inline constexpr MenuFlags MF_SEPARATOR = 0x0800;

// What the state calls answer for an item that is not there.
inline constexpr std::uint32_t kMenuError = 0xFFFFFFFF;

// Alignment of a tracked menu on its point, and whether the choice is returned.
inline constexpr std::uint32_t TPM_LEFTALIGN = 0x0000;
inline constexpr std::uint32_t TPM_CENTERALIGN = 0x0004;
inline constexpr std::uint32_t TPM_RIGHTALIGN = 0x0008;
inline constexpr std::uint32_t TPM_TOPALIGN = 0x0000;
inline constexpr std::uint32_t TPM_VCENTERALIGN = 0x0010;
inline constexpr std::uint32_t TPM_BOTTOMALIGN = 0x0020;
inline constexpr std::uint32_t TPM_RETURNCMD = 0x0100;

// One item of a menu description (the resources hold menus this way, and the back-ends see them
// so): a string item with its command, a separator (MF_SEPARATOR), or a submenu (MF_POPUP, its
// items in items). A "&" marks the next character as the item's mnemonic; "&&" shows one "&".
struct MenuItem {
    std::u16string text;
    std::uint32_t command = 0;
    MenuFlags flags = MF_STRING;  // MF_GRAYED, MF_DISABLED and MF_CHECKED are kept
    std::vector<MenuItem> items;
};

struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// A new empty popup menu; kNoMenu off the UI thread.
MenuHandle CreatePopupMenu();

// A popup menu holding the described items (submenus become menus of their own, owned by it).
// kNoMenu off the UI thread.
MenuHandle CreateMenuFromItems(const std::vector<MenuItem>& items);

// Destroys the menu and its submenus. False for a bad handle, for a menu that is a submenu or
// owned by a menu bar (those go with their owner), or off the UI thread.
bool DestroyMenu(MenuHandle menu);

// Appends a string item (flags MF_STRING with MF_GRAYED/MF_DISABLED/MF_CHECKED) or a separator
// (MF_SEPARATOR; text and command are ignored). False for a bad handle or MF_POPUP in flags.
bool AppendMenu(MenuHandle menu, MenuFlags flags, std::uint32_t command, std::u16string_view text);

// Appends submenu as a submenu item; menu then owns it. False when either handle is bad, the
// submenu already belongs to a menu or a menu bar, or it is menu itself or holds it.
bool AppendSubMenu(MenuHandle menu, MenuFlags flags, MenuHandle submenu, std::u16string_view text);

// Removes an item (MF_BYCOMMAND or MF_BYPOSITION); a submenu item's menu is destroyed with it.
// False when the item is not there.
bool DeleteMenu(MenuHandle menu, std::uint32_t item, MenuFlags by);

// The number of items; -1 for a bad handle.
int GetMenuItemCount(MenuHandle menu);

// The submenu at a position; kNoMenu when the item there is not a submenu or is not there.
MenuHandle GetSubMenu(MenuHandle menu, int position);

// The command of the item at a position; kMenuError for a submenu, a separator gives 0.
std::uint32_t GetMenuItemID(MenuHandle menu, int position);

// Sets MF_ENABLED, MF_GRAYED or MF_DISABLED on an item (by command or by position; a submenu
// item can be greyed by position). Returns its previous state (MF_GRAYED/MF_DISABLED bits) or
// kMenuError when the item is not there.
std::uint32_t EnableMenuItem(MenuHandle menu, std::uint32_t item, MenuFlags flags);

// Sets or clears the check mark; returns MF_CHECKED or MF_UNCHECKED as it was, or kMenuError.
std::uint32_t CheckMenuItem(MenuHandle menu, std::uint32_t item, MenuFlags flags);

// The item's flags (MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP); kMenuError when
// it is not there.
std::uint32_t GetMenuState(MenuHandle menu, std::uint32_t item, MenuFlags by);

// The item's text as it was given; empty when it is not there.
std::u16string GetMenuString(MenuHandle menu, std::uint32_t item, MenuFlags by);

// The menu's items as they stand now (what the back-ends show); empty for a bad handle.
std::vector<MenuItem> DescribeMenu(MenuHandle menu);

// Shows the menu at the screen point (x, y), aligned by flags, and waits until the user chooses
// or dismisses it; messages keep being handled meanwhile. Only an enabled string item can be
// chosen. With TPM_RETURNCMD returns the chosen command, 0 when dismissed. Without it the choice
// is posted to owner as WM_COMMAND (wParam the command, lParam 0) and the result is 1 (also when
// dismissed). Returns 0, showing nothing, for a bad menu or owner, or off the UI thread.
std::uint32_t TrackPopupMenu(MenuHandle menu, std::uint32_t flags, int x, int y,
                             WindowHandle owner);

// Creates the shell's menu bar in parent: a band along the bottom of the window with one button
// showing buttonText; tapping it opens dropDown above the button, and the choice reaches parent
// as WM_COMMAND. The bar owns dropDown from then on (it goes when the bar's window is
// destroyed). buttonCommand names the button (MenuBarDropDown finds the menu by it). Returns the
// bar's window, kNoWindow when parent is not a window, dropDown is bad or already owned, or the
// native bar can't be made (dropDown then stays the caller's).
WindowHandle CreateMenuBar(WindowHandle parent, std::u16string_view buttonText,
                           std::uint32_t buttonCommand, MenuHandle dropDown);

// The drop-down menu of the bar's button with that command; kNoMenu when there is none.
MenuHandle MenuBarDropDown(WindowHandle menuBar, std::uint32_t buttonCommand);

// The bar's window rectangle in screen coordinates. False for a window that is not a menu bar.
bool GetMenuBarRect(WindowHandle menuBar, ScreenRect* rect);

}  // namespace platform
