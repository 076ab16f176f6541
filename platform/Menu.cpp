// The menu front end: every menu, its items and the menu bars live here; the back-end (created
// on first use) only shows them. Everything runs on the UI thread, so no lock is needed; the
// thread is checked before any state is touched.
#include "platform/Menu.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/MenuBackend.h"

namespace platform {

namespace {

// Keeps menus as records in a table keyed by number, where a submenu is an item holding the number
// of another record and that record points back to its parent. Callers hold handles, and a handle
// whose record is gone simply finds nothing. Showing a menu copies its whole tree into plain items
// for the back-end, then checks the choice against that copy before returning or posting it. A
// menu has at most one owner, a parent menu or a menu bar, and goes when its owner does; a menu
// without one stays until DestroyMenu.
constexpr MenuFlags kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED;
constexpr std::u16string_view kMenuBarClass = u"menu_worker";

struct Item {
    std::u16string text;
    std::uint32_t command = 0;
    MenuFlags flags = MF_STRING;  // state bits, MF_SEPARATOR or MF_POPUP
    // 0 when the item opens no submenu; otherwise the key of its record, whose parent leads back
    // here.
    std::uint64_t submenu = 0;
};

struct MenuRecord {
    std::vector<Item> items;
    std::uint64_t parent = 0;  // the menu that holds this one as a submenu
    // Set once a bar has taken the menu. From then on DestroyMenu, AppendSubMenu and a second
    // CreateMenuBar refuse it, and it goes with the bar.
    bool ownedByBar = false;
};

struct BarRecord {
    WindowHandle parent;
    std::uint32_t command = 0;
    MenuHandle dropDown;
};

struct State {
    std::unordered_map<std::uint64_t, MenuRecord> menus;
    // Counts up and is not reused, so an old handle can't come to mean a newer menu. Starting at 1
    // leaves 0 free for "no menu" in parent and submenu.
    std::uint64_t nextMenu = 1;
    std::unordered_map<std::uint64_t, BarRecord> bars;
};

State& TheState() {
    static State state;
    return state;
}

bool OnUiThread() {
    MenuBackend* backend = menus::Backend();
    return backend != nullptr && backend->IsUiThread();
}

// The pointer stays good while other menus are added or removed, as the table doesn't move its
// elements, but not after this menu itself is destroyed.
MenuRecord* Find(MenuHandle menu) {
    auto it = TheState().menus.find(menu.value);
    return it == TheState().menus.end() ? nullptr : &it->second;
}

// Names an item by its position in the owning menu, so it holds just until that menu's items are
// added to or removed. Test it before using the arrow: an empty one has no menu.
struct ItemRef {
    MenuRecord* menu = nullptr;
    std::size_t index = 0;
    Item* operator->() const { return &menu->items[index]; }
    explicit operator bool() const { return menu != nullptr; }
};

// By position in the menu itself; by command through the submenus too, depth first, as the
// device does (the first item with that command wins).
ItemRef Locate(MenuRecord* record, std::uint32_t item, MenuFlags by) {
    if (record == nullptr) {
        return {};
    }
    if ((by & MF_BYPOSITION) != 0) {
        return item < record->items.size() ? ItemRef{record, item} : ItemRef{};
    }
    for (std::size_t i = 0; i < record->items.size(); ++i) {
        const Item& entry = record->items[i];
        if (entry.submenu != 0) {
            if (ItemRef inner = Locate(Find(MenuHandle{entry.submenu}), item, by)) {
                return inner;
            }
        } else if ((entry.flags & MF_SEPARATOR) == 0 && entry.command == item) {
            return {record, i};
        }
    }
    return {};
}

// Works downwards only: the item that refers to this menu, if there is one, must be removed by the
// caller, as DeleteMenu does. The items are moved out first because the record is erased before
// its submenus are visited.
void DestroyTree(std::uint64_t menu) {
    State& s = TheState();
    auto it = s.menus.find(menu);
    if (it == s.menus.end()) {
        return;
    }
    std::vector<Item> items = std::move(it->second.items);
    s.menus.erase(it);
    for (const Item& item : items) {
        if (item.submenu != 0) {
            DestroyTree(item.submenu);
        }
    }
}

// Copies the menu with its submenus by value, so later changes to the records don't reach the
// result.
std::vector<MenuItem> Describe(const MenuRecord& record) {
    std::vector<MenuItem> out;
    out.reserve(record.items.size());
    for (const Item& item : record.items) {
        MenuItem described{item.text, item.command, item.flags, {}};
        if (item.submenu != 0) {
            if (const MenuRecord* sub = Find(MenuHandle{item.submenu})) {
                described.items = Describe(*sub);
            }
        }
        out.push_back(std::move(described));
    }
    return out;
}

MenuHandle NewMenu() {
    State& s = TheState();
    MenuHandle handle{s.nextMenu++};
    s.menus.emplace(handle.value, MenuRecord{});
    return handle;
}

// An item with children becomes a submenu even without MF_POPUP. The submenu is filled before it
// is attached, one level of nesting per call.
bool AddItems(MenuHandle menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if ((item.flags & MF_POPUP) != 0 || !item.items.empty()) {
            MenuHandle sub = NewMenu();
            AddItems(sub, item.items);
            AppendSubMenu(menu, item.flags & kStateBits, sub, item.text);
        } else {
            // Masking leaves just the bits AppendMenu makes use of; a separator keeps its bit and
            // loses its text and command there.
            AppendMenu(menu, item.flags & (kStateBits | MF_SEPARATOR), item.command, item.text);
        }
    }
    return true;
}

// Whether the user could choose command in what was shown: an enabled string item inside
// enabled submenus.
bool Choosable(const std::vector<MenuItem>& items, std::uint32_t command) {
    for (const MenuItem& item : items) {
        // Skipping a disabled item also skips what lies beneath it, so a command inside a grayed
        // submenu can't be chosen.
        if ((item.flags & (MF_GRAYED | MF_DISABLED)) != 0) {
            continue;
        }
        if ((item.flags & MF_POPUP) != 0) {
            if (Choosable(item.items, command)) {
                return true;
            }
        } else if ((item.flags & MF_SEPARATOR) == 0 && item.command == command) {
            return true;
        }
    }
    return false;
}

// Bars whose window went without WM_DESTROY (the window system was ended) take their menu along.
BarRecord* FindBar(WindowHandle bar) {
    State& s = TheState();
    auto it = s.bars.find(bar.value);
    if (it == s.bars.end()) {
        return nullptr;
    }
    if (!IsWindow(bar)) {
        // The menu is destroyed first, while the bar's record that names it still exists.
        DestroyTree(it->second.dropDown.value);
        s.bars.erase(it);
        return nullptr;
    }
    return &it->second;
}

// Destroying the bar's window destroys its menu too. A window without a bar record, such as one
// whose attachment failed in CreateMenuBar, leaves the menu alone.
LResult MenuBarProcedure(WindowHandle window, Message message, WParam wParam, LParam lParam) {
    if (message == WM_DESTROY) {
        State& s = TheState();
        auto it = s.bars.find(window.value);
        if (it != s.bars.end()) {
            DestroyTree(it->second.dropDown.value);
            s.bars.erase(it);
        }
    }
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

}  // namespace

namespace menus {

// Created once, on the first call. If that yields null it stays null, and OnUiThread then answers
// false, so the menu functions refuse.
MenuBackend* Backend() {
    static std::unique_ptr<MenuBackend> backend = CreateMenuBackend();
    return backend.get();
}

bool PressMenuBarButton(WindowHandle bar) {
    if (!OnUiThread()) {
        return false;
    }
    BarRecord* record = FindBar(bar);
    if (record == nullptr) {
        return false;
    }
    ScreenRect rect = Backend()->MenuBarRect(bar);
    // Copied before the menu is shown, since the bar and its record may go while the menu's loop
    // runs.
    WindowHandle parent = record->parent;
    // Opens upwards, with the menu's bottom left corner at the button's top left. As TPM_RETURNCMD
    // is not given, the choice reaches the parent as WM_COMMAND, and true means the menu was
    // shown, even if nothing was chosen.
    return TrackPopupMenu(record->dropDown, TPM_LEFTALIGN | TPM_BOTTOMALIGN, rect.left, rect.top,
                          parent) != 0;
}

}  // namespace menus

MenuHandle CreatePopupMenu() {
    return OnUiThread() ? NewMenu() : kNoMenu;
}

MenuHandle CreateMenuFromItems(const std::vector<MenuItem>& items) {
    if (!OnUiThread()) {
        return kNoMenu;
    }
    MenuHandle menu = NewMenu();
    AddItems(menu, items);
    return menu;
}

bool DestroyMenu(MenuHandle menu) {
    if (!OnUiThread()) {
        return false;
    }
    MenuRecord* record = Find(menu);
    // A submenu or a bar's menu is refused because its owner still refers to it; a submenu is
    // removed through DeleteMenu on its parent.
    if (record == nullptr || record->parent != 0 || record->ownedByBar) {
        return false;
    }
    DestroyTree(menu.value);
    return true;
}

bool AppendMenu(MenuHandle menu, MenuFlags flags, std::uint32_t command, std::u16string_view text) {
    if (!OnUiThread() || (flags & MF_POPUP) != 0) {
        return false;
    }
    MenuRecord* record = Find(menu);
    if (record == nullptr) {
        return false;
    }
    if ((flags & MF_SEPARATOR) != 0) {
        // A separator drops the text, command and state bits given with it.
        record->items.push_back(Item{{}, 0, MF_SEPARATOR, 0});
    } else {
        record->items.push_back(Item{std::u16string(text), command, flags & kStateBits, 0});
    }
    return true;
}

bool AppendSubMenu(MenuHandle menu, MenuFlags flags, MenuHandle submenu, std::u16string_view text) {
    if (!OnUiThread() || menu == submenu) {
        return false;
    }
    MenuRecord* record = Find(menu);
    MenuRecord* sub = Find(submenu);
    // A menu that already has an owner is refused, so no record can hang in two places and be
    // destroyed twice.
    if (record == nullptr || sub == nullptr || sub->parent != 0 || sub->ownedByBar) {
        return false;
    }
    // Climbs from menu to the top. If B lies in A, adding A to B meets A as B's parent and is
    // refused. The parents met on the way exist, because destroying a menu takes its submenus
    // along.
    for (std::uint64_t up = record->parent; up != 0; up = Find(MenuHandle{up})->parent) {
        if (up == submenu.value) {
            return false;  // menu lies inside submenu: the tree would become a loop
        }
    }
    sub->parent = menu.value;
    // Only the grayed and disabled bits are kept, so a check mark asked for on a submenu item is
    // dropped.
    record->items.push_back(Item{std::u16string(text), 0,
                                 (flags & (MF_GRAYED | MF_DISABLED)) | MF_POPUP, submenu.value});
    return true;
}

bool DeleteMenu(MenuHandle menu, std::uint32_t item, MenuFlags by) {
    if (!OnUiThread()) {
        return false;
    }
    ItemRef ref = Locate(Find(menu), item, by);
    if (!ref) {
        return false;
    }
    // Read before the erase, after which ref no longer names this item. It can be nonzero only for
    // a deletion by position, since a search by command doesn't return submenu items.
    std::uint64_t sub = ref->submenu;
    // ref.menu may be a submenu of the menu given: by command, the item is removed from wherever
    // it was found.
    ref.menu->items.erase(ref.menu->items.begin() + static_cast<std::ptrdiff_t>(ref.index));
    if (sub != 0) {
        DestroyTree(sub);
    }
    return true;
}

// Counts this menu's own items, separators included, but not those inside submenus. An empty menu
// gives 0, an unknown one -1.
int GetMenuItemCount(MenuHandle menu) {
    if (!OnUiThread()) {
        return -1;
    }
    MenuRecord* record = Find(menu);
    return record == nullptr ? -1 : static_cast<int>(record->items.size());
}

MenuHandle GetSubMenu(MenuHandle menu, int position) {
    if (!OnUiThread() || position < 0) {
        return kNoMenu;
    }
    ItemRef ref = Locate(Find(menu), static_cast<std::uint32_t>(position), MF_BYPOSITION);
    // For an item without a submenu the handle has the value 0, which Find doesn't know.
    return ref ? MenuHandle{ref->submenu} : kNoMenu;
}

std::uint32_t GetMenuItemID(MenuHandle menu, int position) {
    if (!OnUiThread() || position < 0) {
        return kMenuError;
    }
    ItemRef ref = Locate(Find(menu), static_cast<std::uint32_t>(position), MF_BYPOSITION);
    // A submenu item has no command and counts as an error; a separator answers 0.
    return !ref || ref->submenu != 0 ? kMenuError : ref->command;
}

std::uint32_t EnableMenuItem(MenuHandle menu, std::uint32_t item, MenuFlags flags) {
    if (!OnUiThread()) {
        return kMenuError;
    }
    ItemRef ref = Locate(Find(menu), item, flags & MF_BYPOSITION);
    if (!ref) {
        return kMenuError;
    }
    std::uint32_t previous = ref->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together and the others kept, so flags with neither bit enable the
    // item. A checked, grayed item given 0 ends up checked and enabled, and the call returns
    // MF_GRAYED.
    ref->flags = (ref->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

std::uint32_t CheckMenuItem(MenuHandle menu, std::uint32_t item, MenuFlags flags) {
    if (!OnUiThread()) {
        return kMenuError;
    }
    ItemRef ref = Locate(Find(menu), item, flags & MF_BYPOSITION);
    if (!ref) {
        return kMenuError;
    }
    std::uint32_t previous = ref->flags & MF_CHECKED;
    // Touches the check mark alone; without MF_CHECKED in flags the mark is removed. Items are
    // independent, so checking one doesn't uncheck its neighbours.
    ref->flags = (ref->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

// Gives the stored flags whole, so MF_POPUP or MF_SEPARATOR may come along with the state bits;
// test single bits instead of comparing the value.
std::uint32_t GetMenuState(MenuHandle menu, std::uint32_t item, MenuFlags by) {
    if (!OnUiThread()) {
        return kMenuError;
    }
    ItemRef ref = Locate(Find(menu), item, by);
    return ref ? ref->flags : kMenuError;
}

// An empty result may mean a separator, an item without text or no such item.
std::u16string GetMenuString(MenuHandle menu, std::uint32_t item, MenuFlags by) {
    if (!OnUiThread()) {
        return {};
    }
    ItemRef ref = Locate(Find(menu), item, by);
    return ref ? ref->text : std::u16string();
}

std::vector<MenuItem> DescribeMenu(MenuHandle menu) {
    if (!OnUiThread()) {
        return {};
    }
    MenuRecord* record = Find(menu);
    return record == nullptr ? std::vector<MenuItem>() : Describe(*record);
}

std::uint32_t TrackPopupMenu(MenuHandle menu, std::uint32_t flags, int x, int y,
                             WindowHandle owner) {
    if (!OnUiThread() || !IsWindow(owner)) {
        return 0;
    }
    MenuRecord* record = Find(menu);
    if (record == nullptr) {
        return 0;
    }
    // What was shown is what the choice is checked against: the menu itself may change or go
    // while its loop runs.
    std::vector<MenuItem> shown = Describe(*record);
    std::uint32_t chosen = menus::Backend()->TrackMenu(shown, flags, x, y, owner);
    // A command that was not shown, or was disabled, counts as no choice.
    if (chosen != 0 && !Choosable(shown, chosen)) {
        chosen = 0;
    }
    // With this flag command 5 is returned as 5 and no message goes out. Without it, WM_COMMAND
    // with 5 is posted to the owner and the result is 1, which is also the result when nothing was
    // chosen.
    if ((flags & TPM_RETURNCMD) != 0) {
        return chosen;
    }
    if (chosen != 0) {
        PostMessage(owner, WM_COMMAND, chosen, 0);
    }
    return 1;
}

WindowHandle CreateMenuBar(WindowHandle parent, std::u16string_view buttonText,
                           std::uint32_t buttonCommand, MenuHandle dropDown) {
    if (!OnUiThread() || !IsWindow(parent)) {
        return kNoWindow;
    }
    MenuRecord* record = Find(dropDown);
    // A bar takes over a whole menu, so one that already belongs to a parent or another bar is
    // refused.
    if (record == nullptr || record->parent != 0 || record->ownedByBar) {
        return kNoWindow;
    }
    RegisterWindowClass(kMenuBarClass, MenuBarProcedure);  // already there after the first bar
    WindowSpec spec;
    spec.className = kMenuBarClass;
    spec.text = buttonText;
    spec.style = WindowStyle::Visible | WindowStyle::Child;
    spec.parent = parent;
    WindowHandle bar = CreateWindow(spec);
    if (!bar) {
        return kNoWindow;
    }
    if (!menus::Backend()->AttachMenuBar(bar, parent, buttonText)) {
        // At this point the bar has no record, so destroying its window doesn't touch the menu,
        // which stays with the caller.
        DestroyWindow(bar);
        return kNoWindow;
    }
    // Ownership passes here, after the last step that can fail. From now on the menu is destroyed
    // with the bar's window.
    record->ownedByBar = true;
    TheState().bars[bar.value] = BarRecord{parent, buttonCommand, dropDown};
    return bar;
}

MenuHandle MenuBarDropDown(WindowHandle menuBar, std::uint32_t buttonCommand) {
    if (!OnUiThread()) {
        return kNoMenu;
    }
    BarRecord* record = FindBar(menuBar);
    // The command must be the one the bar was created with; another one gives no menu even on a
    // valid bar.
    return record != nullptr && record->command == buttonCommand ? record->dropDown : kNoMenu;
}

// On failure rect is left as it was.
bool GetMenuBarRect(WindowHandle menuBar, ScreenRect* rect) {
    if (!OnUiThread() || rect == nullptr || FindBar(menuBar) == nullptr) {
        return false;
    }
    *rect = menus::Backend()->MenuBarRect(menuBar);
    return true;
}

}  // namespace platform
