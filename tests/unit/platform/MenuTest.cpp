// Menus, the menu bar and accelerators on the null back-end, on the shell's own "Strumenti" menu.
#include "platform/Menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Accelerators.h"
#include "platform/null/NullMenu.h"
#include "platform/null/NullWindowBackend.h"

namespace {

using namespace platform;
using ::testing::ElementsAre;

// Builds a six-item menu with a submenu at position 1 and runs the menu calls on it: lookup,
// ownership, tracking, the menu bar and accelerators. The fixture's window procedure records the
// wParam of every WM_COMMAND in commands. A menu choice is posted, so it shows up there after
// RunUntilIdle, while an accelerator's command is there as soon as the call returns. The user's
// choices are scripted beforehand and used up one per tracked menu.
std::vector<MenuItem> ToolsItems() {
    return {
        {u"Login...", 40006, MF_STRING, {}},
        {u"Tabelle",
         0,
         MF_POPUP | MF_GRAYED,
         {{u"I Miei Titoli", 40014, MF_GRAYED, {}},
          {u"Aggiungi titolo...", 40011, MF_GRAYED, {}},
          {u"", 0, MF_SEPARATOR, {}}}},
        {u"News", 40009, MF_GRAYED, {}},
        {u"Lista Alert", 40013, MF_GRAYED, {}},
        {u"Guida", 40026, MF_STRING, {}},
        {u"Esci", 40005, MF_STRING, {}},
    };
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        null::ResetMenus();
        ASSERT_TRUE(RegisterWindowClass(
            u"MENUOWNER", [this](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
                if (m == WM_COMMAND) {
                    commands.push_back(wp);
                }
                return DefaultWindowProcedure(w, m, wp, lp);
            }));
        WindowSpec spec;
        spec.className = u"MENUOWNER";
        spec.style = WindowStyle::Visible;
        owner = CreateWindow(spec);
        ASSERT_TRUE(owner);
        tools = CreateMenuFromItems(ToolsItems());
        ASSERT_TRUE(tools);
        tables = GetSubMenu(tools, 1);
        ASSERT_TRUE(tables);
    }
    void TearDown() override {
        DestroyMenu(tools);  // fails harmlessly once a bar owns it
        null::ResetMenus();
        EXPECT_TRUE(ShutdownWindowSystem());
    }
    WindowHandle owner;
    MenuHandle tools;
    // A handle into the tree of tools, not a menu of its own: it dies with tools or with the item
    // that holds it.
    MenuHandle tables;
    std::vector<WParam> commands;
};

TEST_F(MenuTest, ItemsAreAddressedByPositionAndByCommandThroughSubmenus) {
    EXPECT_EQ(GetMenuItemCount(tools), 6);
    EXPECT_EQ(GetMenuItemCount(tables), 3);
    EXPECT_EQ(GetMenuItemID(tools, 0), 40006u);
    EXPECT_EQ(GetMenuItemID(tools, 1), kMenuError);  // a submenu
    EXPECT_EQ(GetMenuItemID(tables, 2), 0u);         // the separator
    EXPECT_EQ(GetMenuItemID(tools, 6), kMenuError);
    EXPECT_EQ(GetMenuString(tools, 1, MF_BYPOSITION), u"Tabelle");
    // Lookup by command descends into submenus: 40011 is inside "Tabelle" but is found from tools.
    EXPECT_EQ(GetMenuString(tools, 40011, MF_BYCOMMAND), u"Aggiungi titolo...");

    // The feed's first start marker enables "Tabelle" by position; the handlers then reach the
    // items inside it by command from either menu.
    EXPECT_EQ(EnableMenuItem(tools, 1, MF_BYPOSITION | MF_ENABLED), MF_GRAYED);
    // EnableMenuItem returns the state before the change, grey here. With grey gone, the popup
    // flag is all that remains.
    EXPECT_EQ(GetMenuState(tools, 1, MF_BYPOSITION), MF_POPUP);
    EXPECT_EQ(EnableMenuItem(tools, 40011, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(GetMenuState(tables, 40011, MF_BYCOMMAND), MF_ENABLED);
    // Without MF_BYPOSITION the number is taken as a command, so MF_BYCOMMAND can be left out.
    EXPECT_EQ(EnableMenuItem(tables, 40011, MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(CheckMenuItem(tools, 40026, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(tools, 40026, MF_BYCOMMAND), MF_CHECKED);
    // An unknown command and a position past the end give the same error value.
    EXPECT_EQ(EnableMenuItem(tools, 9000, MF_ENABLED), kMenuError);
    EXPECT_EQ(GetMenuState(tools, 9, MF_BYPOSITION), kMenuError);
}

TEST_F(MenuTest, TableItemsAreAppendedAndDeleted) {
    ASSERT_TRUE(AppendMenu(tables, MF_STRING, 9000, u"S&&P/MIB"));
    ASSERT_TRUE(AppendMenu(tables, MF_STRING, 9001, u"Nasdaq"));
    EXPECT_EQ(GetMenuItemCount(tables), 5);
    // The text comes back as it was stored, with the ampersand still doubled.
    EXPECT_EQ(GetMenuString(tools, 9000, MF_BYCOMMAND), u"S&&P/MIB");
    EXPECT_EQ(GetMenuState(tools, 9001, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_TRUE(DeleteMenu(tools, 9000, MF_BYCOMMAND));
    // The submenu began with three items, so the new ones took positions 3 and 4; deleting 9000
    // moves 9001 from 4 to 3.
    EXPECT_EQ(GetMenuItemID(tables, 3), 9001u);
    EXPECT_FALSE(DeleteMenu(tools, 9000, MF_BYCOMMAND));
    // AppendMenu refuses MF_POPUP; a submenu is attached with AppendSubMenu.
    EXPECT_FALSE(AppendMenu(tables, MF_POPUP, 1, u"x"));

    // Deleting the submenu item destroys the submenu with it.
    EXPECT_TRUE(DeleteMenu(tools, 1, MF_BYPOSITION));
    // A count of -1 marks a handle whose menu no longer exists.
    EXPECT_EQ(GetMenuItemCount(tables), -1);
    EXPECT_EQ(GetMenuItemID(tools, 1), 40009u);
}

TEST_F(MenuTest, SubmenusCanNotBeSharedLoopedOrDestroyedAlone) {
    // The refused calls below must leave this menu unowned and intact, or the first DestroyMenu on
    // it would fail.
    MenuHandle other = CreatePopupMenu();
    EXPECT_FALSE(AppendSubMenu(other, 0, tables, u"again"));  // already in tools
    EXPECT_FALSE(AppendSubMenu(tables, 0, tools, u"loop"));   // tools holds tables
    EXPECT_FALSE(AppendSubMenu(other, 0, other, u"self"));
    // A submenu goes with its parent or its item, not by its own handle.
    EXPECT_FALSE(DestroyMenu(tables));
    EXPECT_TRUE(DestroyMenu(other));
    EXPECT_FALSE(DestroyMenu(other));
    int offThread = 0;
    std::thread([&] { offThread = GetMenuItemCount(tools); }).join();
    // The handle is still good on the test's thread; the call fails because it comes from another
    // one.
    EXPECT_EQ(offThread, -1);
}

TEST_F(MenuTest, TrackingReturnsOrPostsOnlyWhatTheUserCouldChoose) {
    MenuHandle popup = CreateMenuFromItems({{u"Grafico", 1, MF_STRING, {}},
                                            {u"Imposta Alert...", 3, MF_STRING, {}},
                                            {u"Dettagli", 4, MF_STRING, {}},
                                            {u"Elimina", 2, MF_GRAYED, {}}});
    // One answer for each of the four calls below: an enabled item, a greyed one, a command the
    // menu lacks, and 0 for a dismissal.
    null::ScriptMenuChoices({4, 2, 99, 0});
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_VCENTERALIGN, 30, 40, owner), 4u);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, owner), 0u);  // greyed
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, owner), 0u);  // not in the menu
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, owner), 0u);  // dismissed
    auto tracked = null::TakeTrackedMenus();
    // Every tracked menu is recorded, including the three whose result was 0.
    ASSERT_EQ(tracked.size(), 4u);
    EXPECT_EQ(tracked[0].x, 30);
    EXPECT_EQ(tracked[0].y, 40);
    EXPECT_EQ(tracked[0].flags, TPM_RETURNCMD | TPM_VCENTERALIGN);
    EXPECT_EQ(tracked[0].owner, owner);
    ASSERT_EQ(tracked[0].items.size(), 4u);
    EXPECT_EQ(tracked[0].items[3].text, u"Elimina");
    EXPECT_EQ(tracked[0].items[3].flags, MF_GRAYED);

    // Without TPM_RETURNCMD the choice is posted. An item inside a greyed submenu can't be
    // chosen even when the item itself is enabled.
    EnableMenuItem(tools, 40014, MF_ENABLED);
    null::ScriptMenuChoices({40026, 40014});
    // Without TPM_RETURNCMD the result 1 does not tell what was chosen: the second call also gives
    // 1, though its choice is refused and posts nothing.
    EXPECT_EQ(TrackPopupMenu(tools, 0, 0, 0, owner), 1u);
    EXPECT_EQ(TrackPopupMenu(tools, 0, 0, 0, owner), 1u);
    // The command is posted, not sent, so the owner sees nothing until its queue is run.
    EXPECT_TRUE(commands.empty());
    null::RunUntilIdle();
    EXPECT_THAT(commands, ElementsAre(40026u));

    // With no owner there is no window to post the choice to, so the call fails.
    EXPECT_EQ(TrackPopupMenu(popup, 0, 0, 0, kNoWindow), 0u);
    EXPECT_EQ(TrackPopupMenu(kNoMenu, 0, 0, 0, owner), 0u);
    EXPECT_TRUE(DestroyMenu(popup));
}

TEST_F(MenuTest, MenuBarOpensItsDropDownAndGoesWithItsWindow) {
    null::SetMenuBarRect({0, 268, 240, 294});
    // Success hands tools to the bar, which is why the DestroyMenu and the second CreateMenuBar
    // below must fail.
    WindowHandle bar = CreateMenuBar(owner, u"Strumenti", 40001, tools);
    ASSERT_TRUE(bar);
    EXPECT_EQ(GetWindowText(bar), u"Strumenti");
    EXPECT_EQ(MenuBarDropDown(bar, 40001), tools);
    // The drop-down is found by the command of its button, 40001, and by no neighbouring number.
    EXPECT_EQ(MenuBarDropDown(bar, 40002), kNoMenu);
    ScreenRect rect;
    ASSERT_TRUE(GetMenuBarRect(bar, &rect));
    EXPECT_EQ(rect, (ScreenRect{0, 268, 240, 294}));
    // The owner is a valid window but not a menu bar, so it has no bar rectangle.
    EXPECT_FALSE(GetMenuBarRect(owner, &rect));
    EXPECT_FALSE(DestroyMenu(tools));                                // the bar's now
    EXPECT_FALSE(CreateMenuBar(owner, u"Strumenti", 40001, tools));  // owned already

    null::ScriptMenuChoices({40005});
    ASSERT_TRUE(null::PressMenuBarButton(bar));
    auto tracked = null::TakeTrackedMenus();
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].y, 268);  // opens above the bar
    // With this flag y is the menu's lower edge, so a y of 268, the bar's top, keeps the bar
    // uncovered.
    EXPECT_EQ(tracked[0].flags & TPM_BOTTOMALIGN, TPM_BOTTOMALIGN);
    null::RunUntilIdle();
    EXPECT_THAT(commands, ElementsAre(40005u));

    // Destruction runs down the chain of ownership: window, bar, drop-down, submenu. All their
    // handles are dead afterwards.
    ASSERT_TRUE(DestroyWindow(owner));
    EXPECT_EQ(GetMenuItemCount(tools), -1);
    EXPECT_EQ(GetMenuItemCount(tables), -1);
    EXPECT_FALSE(null::PressMenuBarButton(bar));
}

TEST_F(MenuTest, AcceleratorsGiveTheirCommandMarkedAsAccelerator) {
    const std::vector<Accelerator> table{{FVIRTKEY | FCONTROL, 'Q', 1}};
    ASSERT_TRUE(SetWindowAccelerators(owner, table));
    EXPECT_EQ(null::NativeAccelerators(owner), table);
    // Modifiers must match exactly: Q alone fails, and so does Ctrl+Shift+Q against an entry for
    // Ctrl+Q.
    EXPECT_FALSE(TranslateAccelerator(owner, 0, 'Q'));
    EXPECT_FALSE(TranslateAccelerator(owner, FCONTROL | FSHIFT, 'Q'));
    EXPECT_FALSE(TranslateAccelerator(owner, FCONTROL, 'W'));
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(TranslateAccelerator(owner, FCONTROL, 'Q'));
    // The low word holds the command and the high word 1 marks an accelerator: 1 | 0x10000 =
    // 0x10001. No queue is run first, so the command has already reached the window procedure.
    EXPECT_THAT(commands, ElementsAre(WParam{1} | (WParam{1} << 16)));

    EXPECT_FALSE(SetWindowAccelerators(owner, {{FCONTROL, 'Q', 1}}));   // no FVIRTKEY
    EXPECT_FALSE(SetWindowAccelerators(owner, {{FVIRTKEY, 0xE5, 1}}));  // no such key
    EXPECT_FALSE(SetWindowAccelerators(kNoWindow, table));
    EXPECT_EQ(null::NativeAccelerators(owner), table);  // refused tables changed nothing
    // An empty table is valid and removes the accelerators, unlike the refused tables above.
    ASSERT_TRUE(SetWindowAccelerators(owner, {}));
    EXPECT_FALSE(TranslateAccelerator(owner, FCONTROL, 'Q'));
}

}  // namespace
