// The types of window messages and the numbers of the standard ones, as the device numbers them
// (the system's own messages start at WM_USER). Header only.
#pragma once

#include <cstdint>

namespace platform {

using Message = std::uint32_t;
using WParam = std::uintptr_t;  // wide enough for a timer id or a command id
using LParam = std::intptr_t;   // wide enough for a pointer: some messages carry one
using LResult = std::intptr_t;

inline constexpr Message WM_NULL = 0x0000;
inline constexpr Message WM_CREATE = 0x0001;  // lParam: the creator's createParam
inline constexpr Message WM_DESTROY = 0x0002;
inline constexpr Message WM_MOVE = 0x0003;
inline constexpr Message WM_SIZE = 0x0005;
inline constexpr Message WM_ACTIVATE = 0x0006;  // wParam WA_INACTIVE, WA_ACTIVE, WA_CLICKACTIVE
inline constexpr Message WM_SETFOCUS = 0x0007;
inline constexpr Message WM_KILLFOCUS = 0x0008;
inline constexpr Message WM_ENABLE = 0x000A;
inline constexpr Message WM_SETTEXT = 0x000C;
inline constexpr Message WM_GETTEXT = 0x000D;
inline constexpr Message WM_PAINT = 0x000F;
inline constexpr Message WM_CLOSE = 0x0010;  // default processing destroys the window
inline constexpr Message WM_QUIT = 0x0012;
inline constexpr Message WM_ERASEBKGND = 0x0014;
inline constexpr Message WM_SHOWWINDOW = 0x0018;
inline constexpr Message WM_WININICHANGE = 0x001A;
inline constexpr Message WM_SETTINGCHANGE = WM_WININICHANGE;
inline constexpr Message WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr Message WM_NOTIFY = 0x004E;
inline constexpr Message WM_KEYDOWN = 0x0100;
inline constexpr Message WM_KEYUP = 0x0101;
inline constexpr Message WM_CHAR = 0x0102;
inline constexpr Message WM_INITDIALOG = 0x0110;
inline constexpr Message WM_COMMAND = 0x0111;
inline constexpr Message WM_SYSCOMMAND = 0x0112;
inline constexpr Message WM_TIMER = 0x0113;  // wParam: the timer id
inline constexpr Message WM_LBUTTONDOWN = 0x0201;
inline constexpr Message WM_LBUTTONUP = 0x0202;
inline constexpr Message WM_USER = 0x0400;

// wParam of WM_ACTIVATE.
inline constexpr WParam WA_INACTIVE = 0;
inline constexpr WParam WA_ACTIVE = 1;
inline constexpr WParam WA_CLICKACTIVE = 2;

}  // namespace platform
