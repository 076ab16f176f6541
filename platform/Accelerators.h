// Accelerator tables: keys with modifiers that give a command. A table is attached to a window;
// when one of its keys is pressed while the window (or a window inside it) is active, the window
// gets WM_COMMAND with the command in the low 16 bits of wParam and 1 in the high ones, as the
// device marks accelerators. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Window.h"

namespace platform {

// Modifier bits of an entry (key is a virtual-key code: 'A'-'Z', '0'-'9', VK_F1-VK_F12, ...).
inline constexpr std::uint8_t FVIRTKEY = 0x01;
inline constexpr std::uint8_t FSHIFT = 0x04;
inline constexpr std::uint8_t FCONTROL = 0x08;
inline constexpr std::uint8_t FALT = 0x10;
inline constexpr std::uint8_t kAcceleratorModifiers = FSHIFT | FCONTROL | FALT;

inline constexpr std::uint16_t VK_RETURN = 0x0D;
inline constexpr std::uint16_t VK_ESCAPE = 0x1B;
inline constexpr std::uint16_t VK_DELETE = 0x2E;
inline constexpr std::uint16_t VK_F1 = 0x70;
inline constexpr std::uint16_t VK_F12 = 0x7B;

struct Accelerator {
    std::uint8_t flags = FVIRTKEY;  // FVIRTKEY with FSHIFT, FCONTROL, FALT
    std::uint16_t key = 0;
    std::uint16_t command = 0;
    friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Attaches the table to the window, replacing an earlier one; an empty table removes it. False
// for a bad window, an entry without FVIRTKEY or with a key this platform can't give (then
// nothing changes), or off the UI thread.
bool SetWindowAccelerators(WindowHandle window, const std::vector<Accelerator>& table);

// Looks the key with its modifiers (FSHIFT, FCONTROL, FALT) up in the window's table; the first
// entry that matches exactly sends WM_COMMAND (command | 1 << 16, lParam 0) to the window.
// Returns whether one matched; false for a window without a table or off the UI thread.
bool TranslateAccelerator(WindowHandle window, std::uint8_t modifiers, std::uint16_t key);

}  // namespace platform
