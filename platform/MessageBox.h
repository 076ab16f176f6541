// Modal message boxes: a text, a caption, the style bits the device uses (buttons, icon,
// foreground and topmost), and the button that was pressed. The box runs a nested loop, so sent
// messages and timers keep being handled while it is up. The native box comes from the back-end
// linked into the program (platform/qt/ or, for unit tests, the scripted platform/null/).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Window.h"

namespace platform {

using MessageBoxStyle = std::uint32_t;

// Buttons (the low four bits).
inline constexpr MessageBoxStyle MB_OK = 0x00000000;
inline constexpr MessageBoxStyle MB_OKCANCEL = 0x00000001;
inline constexpr MessageBoxStyle MB_YESNOCANCEL = 0x00000003;
inline constexpr MessageBoxStyle MB_YESNO = 0x00000004;
inline constexpr MessageBoxStyle MB_TYPEMASK = 0x0000000F;
// Icons.
inline constexpr MessageBoxStyle MB_ICONHAND = 0x00000010;
inline constexpr MessageBoxStyle MB_ICONERROR = MB_ICONHAND;
inline constexpr MessageBoxStyle MB_ICONSTOP = MB_ICONHAND;
inline constexpr MessageBoxStyle MB_ICONQUESTION = 0x00000020;
inline constexpr MessageBoxStyle MB_ICONEXCLAMATION = 0x00000030;
inline constexpr MessageBoxStyle MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr MessageBoxStyle MB_ICONASTERISK = 0x00000040;
inline constexpr MessageBoxStyle MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr MessageBoxStyle MB_ICONMASK = 0x000000F0;
// Default button.
inline constexpr MessageBoxStyle MB_DEFBUTTON1 = 0x00000000;
inline constexpr MessageBoxStyle MB_DEFBUTTON2 = 0x00000100;
inline constexpr MessageBoxStyle MB_DEFBUTTON3 = 0x00000200;
inline constexpr MessageBoxStyle MB_DEFMASK = 0x00000F00;
// Modality and placement.
inline constexpr MessageBoxStyle MB_APPLMODAL = 0x00000000;
inline constexpr MessageBoxStyle MB_SETFOREGROUND = 0x00010000;
inline constexpr MessageBoxStyle MB_TOPMOST = 0x00040000;

// Answers; also the ids of dialog buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a modal box over owner (kNoWindow for none) and returns the pressed button: IDOK,
// IDCANCEL, IDYES or IDNO. Closing the box without a button gives IDCANCEL when it has a Cancel
// button, IDNO for Yes/No and IDOK for OK alone. Returns 0, showing nothing, when owner is neither
// kNoWindow nor a window, the button bits name a set this platform does not offer, the default
// button is not one of the box's buttons, or the call is not made on the UI thread.
int MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
               MessageBoxStyle style);

// The number of buttons of a valid button set, 0 for any other.
int MessageBoxButtonCount(MessageBoxStyle style);

}  // namespace platform
