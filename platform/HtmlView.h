// The HTML viewer control: a child window of class "DISPLAYCLASS" that shows HTML text handed to
// it and web pages it fetches itself. InitHtmlControl registers the class, so that
// platform::CreateWindow of it makes a viewer; the system then drives it with four messages
// (clear, add HTML text, end of text, navigate), sent to the window or through the typed functions
// below, which send them.
//
// The front end (platform/HtmlView.cpp) keeps the added text, the address and the navigation
// count; the back-end linked into the program shows them (platform/qt/QtHtmlView.cpp: a text
// browser that fetches http and https pages; platform/null/: a record for unit tests, no network).
// How a page is fetched and what a failed fetch shows is the viewer's business: the system is never
// told. UI thread only, except that the messages may be sent from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Window.h"

namespace platform {

// The window class of viewers.
inline constexpr std::u16string_view kHtmlViewClass = u"DISPLAYCLASS";

// The viewer's messages, with the numbers the device's callers send. Each answers 1 when done and
// 0 for a window that is not a viewer or a missing text.
//
// Drops what is shown and what was added, and any page still being fetched. wParam, lParam 0.
inline constexpr Message HTM_CLEAR = 1137;
// Appends HTML text to what will be shown at the end of the text. lParam: the address of a
// zero-terminated 16-bit text (const char16_t*), which the viewer copies.
inline constexpr Message HTM_ADD_TEXT = 1126;
// Shows the text added since the last clear or end of text, in place of what was shown; a page
// still being fetched is dropped. wParam, lParam 0.
inline constexpr Message HTM_END_OF_TEXT = 1128;
// Fetches the page at an address and shows it once it has arrived; until then what was shown
// stays. A page that can't be fetched shows a short error page instead. A fetch still running is
// dropped. wParam: the navigation flags (kept; they do not change the fetch); lParam: the address
// of a zero-terminated 16-bit text (const char16_t*).
inline constexpr Message HTM_NAVIGATE = 1144;

// The flags the system navigates with: web pages, and the help pages.
inline constexpr std::uint32_t kNavigatePageFlags = 0x1020;
inline constexpr std::uint32_t kNavigateHelpFlags = 0x4000;

// Registers the "DISPLAYCLASS" window class (again after the window system was shut down). Returns
// true when the class is registered now; false off the UI thread or when no window system can
// start.
bool InitHtmlControl();

// The typed forms of the four messages: each sends its message to the view and returns whether it
// was handled (false for a window that is not a viewer).
bool HtmlClear(WindowHandle view);
bool HtmlAddText(WindowHandle view, std::u16string_view html);
bool HtmlEndOfText(WindowHandle view);
bool HtmlNavigate(WindowHandle view, std::u16string_view address, std::uint32_t flags);

// --- What the viewer shows, for tests and diagnostics. UI thread; a window that is not a viewer
// gives empty texts and 0.

// Whether the window is a live viewer.
bool IsHtmlView(WindowHandle view);

// The address of the latest navigation, by message or by a followed link; empty before the first
// and after a clear.
std::u16string HtmlViewAddress(WindowHandle view);

// The flags of the latest navigation (a followed link keeps those of the navigation before it).
std::uint32_t HtmlViewNavigationFlags(WindowHandle view);

// How many navigations the view has made since it was created, followed links included.
int HtmlViewNavigationCount(WindowHandle view);

// The text the viewer shows now, as plain text (no tags; entities resolved).
std::u16string HtmlViewText(WindowHandle view);

}  // namespace platform
