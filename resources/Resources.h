// The shell's resources as data the platform takes: strings 1, 3 and 40016, menu 102 (the
// "Strumenti" drop-down) with the menu-bar record that opens it, and accelerator table 3.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Accelerators.h"
#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "resources/ResourceIds.h"

// The text of a string resource; empty for an id that has none.
std::u16string_view LoadResourceString(std::uint32_t id);

// The menu-bar record: one button with this command and text string, opening submenu
// dropDownIndex of menu menuId.
struct MenuBarRecord {
    std::uint32_t menuId;
    std::uint32_t buttonCommand;
    std::uint32_t textString;
    int dropDownIndex;
};
// The record 102; nullptr for any other id.
const MenuBarRecord* LoadMenuBarRecord(std::uint32_t id);

// Menu 102: one popup item ("Strumenti") whose items are the drop-down with its initial states.
// Empty for any other id.
std::vector<platform::MenuItem> LoadMenuResource(std::uint32_t id);

// Dialog 103 (the login: caption "Login", the icon, the prompt, edits 1020 for the user and 1021
// for the password, box 1024 "Ricorda la password", "OK" and "Annulla"); 121 (the search: combos
// 1026 categories and 1029 exchanges (sorted), edits 1027 name (capitals) and 1030 code, "Cerca"
// and "Annulla"); 123 (the search results: report list 1028, "Aggiungi" and "Annulla"); 133 (the
// alert: statics 1034 name and 1035 prices, combo 1036 conditions, edits 1037 upper and 1038
// lower, radio buttons 1041 "SMS" and 1042 "E-mail", edit 1043 recipient, "OK" and "Annulla").
// A template without controls for any other id.
platform::DialogTemplate LoadDialogTemplate(std::uint32_t id);

// Accelerator table 3; empty for any other id.
std::vector<platform::Accelerator> LoadAcceleratorTable(std::uint32_t id);
