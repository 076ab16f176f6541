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
inline constexpr Message WM_SIZE = 0x0005;      // lParam: client width (low 16 bits), height (high)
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
inline constexpr Message WM_WINDOWPOSCHANGED = 0x0047;  // lParam: the address of a WindowPos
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

// wParam of WM_SIZE.
inline constexpr WParam SIZE_RESTORED = 0;

// The lParam of WM_SIZE for a client area of width × height.
constexpr LParam MakeSizeLParam(int width, int height) {
    return static_cast<LParam>((static_cast<std::uint32_t>(width) & 0xFFFFu) |
                               ((static_cast<std::uint32_t>(height) & 0xFFFFu) << 16));
}
constexpr int SizeWidthOf(LParam lParam) {
    return static_cast<int>(static_cast<std::uint32_t>(lParam) & 0xFFFFu);
}
constexpr int SizeHeightOf(LParam lParam) {
    return static_cast<int>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFFu);
}

// Flags of a WindowPos.
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOZORDER = 0x0004;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr std::uint32_t SWP_HIDEWINDOW = 0x0080;

// What WM_WINDOWPOSCHANGED reports, passed by address in lParam and valid during the call:
// the window's place in its parent's client area (the screen for a top-level window), the size
// of its client area, and what changed.
struct WindowPos {
    std::uint64_t window = 0;  // the handle's value
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    std::uint32_t flags = 0;
};

}  // namespace platform
