// The null back-end's HTML viewer: no display and no network. It records what the system asked
// of each view; navigating shows the page the test put in for that address (a scripted fetch),
// the error page for an address the viewer does not fetch, and otherwise leaves what is shown, as
// a page that is still on its way would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Window.h"

namespace platform::null {

struct HtmlOperation {
    enum class Kind { kClear, kShow, kNavigate };
    Kind kind = Kind::kClear;
    std::u16string text;  // kShow: the HTML shown; kNavigate: the address
    std::uint32_t flags = 0;
    friend bool operator==(const HtmlOperation&, const HtmlOperation&) = default;
};

// What the view was asked to do since the last call (or its creation); the record is cleared.
// Empty for a window that is not a viewer.
std::vector<HtmlOperation> TakeHtmlOperations(WindowHandle view);

// The HTML the view shows now (empty after a clear).
std::u16string ShownHtml(WindowHandle view);

// Navigating to exactly this address shows html, in every view, until ClearHtmlPages.
void SetHtmlPage(std::u16string_view address, std::u16string_view html);
void ClearHtmlPages();

// The user follows a link to an absolute address in the view. False for a window that is not a
// viewer.
bool FollowHtmlLink(WindowHandle view, std::u16string_view address);

}  // namespace platform::null
