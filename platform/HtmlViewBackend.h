// The private interface between the HTML viewer's front end (platform/HtmlView.cpp) and its
// back-ends (platform/qt/QtHtmlView.cpp, platform/null/NullHtmlView.cpp). Only back-ends and
// platform/ include this header. Each back-end library defines CreateHtmlViewBackend.
//
// The front end has checked that the window is a viewer and keeps the added text, the address,
// the flags and the count; the back-end shows text and fetches pages. Besides, the helpers every
// back-end needs for what pages send: the character set of a page and the error page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/HtmlView.h"

namespace platform {

class HtmlViewBackend {
public:
    virtual ~HtmlViewBackend() = default;

    virtual bool IsUiThread() const = 0;

    // The native viewer inside the window just created; false when it can't be made (creation of
    // the window then fails).
    virtual bool Attach(WindowHandle view) = 0;
    // The window is being destroyed: drop every fetch of it.
    virtual void Detach(WindowHandle view) = 0;

    // Shows nothing and drops every fetch.
    virtual void Clear(WindowHandle view) = 0;
    // Shows HTML text in place of what is shown, dropping every fetch.
    virtual void ShowHtml(WindowHandle view, std::u16string_view html) = 0;
    // Starts fetching a page, dropping every earlier fetch.
    virtual void Navigate(WindowHandle view, std::u16string_view address, std::uint32_t flags) = 0;

    // What the view shows now, as plain text.
    virtual std::u16string ShownText(WindowHandle view) const = 0;
};

std::unique_ptr<HtmlViewBackend> CreateHtmlViewBackend();

namespace htmlview {

// A link the user followed in a view, as an absolute address: counted and navigated like
// HTM_NAVIGATE, with the flags of the navigation before. False for a window that is not a viewer.
// UI thread.
bool FollowLink(WindowHandle view, std::u16string_view address);

// Whether an address is one the viewer fetches: "http://" or "https://" (any case) followed by a
// host.
bool IsFetchableAddress(std::u16string_view address);

// Whether a fetch of the address from may follow its server's redirect to the absolute address
// to: only to an address the viewer fetches, and never from https down to http (a page asked
// for over https must not arrive in the clear).
bool IsAllowedRedirect(std::u16string_view from, std::u16string_view to);

enum class PageCharset { kWindows1252, kUtf8 };

// The character set of a fetched page: the charset parameter of its Content-Type when there is
// one, else a UTF-8 byte-order mark, else a charset named by a <meta> element near the start of
// the page; "utf-8" (any case, also "utf8") gives UTF-8 and every other name or none the device's
// Windows-1252.
PageCharset DetectCharset(std::string_view contentType, std::string_view body);

// Why a page can't be shown.
enum class PageFailure {
    kBadAddress,   // not an http or https address
    kUnreachable,  // refused, no route, no such host, a broken transfer, too many redirects
    kHttpStatus,   // the server answered with an error status
    kTimedOut,     // no complete answer in time
    kTooLarge,     // more than the viewer keeps
};

// The short Italian page shown in place of a page that can't be fetched: "Pagina non
// disponibile", the reason, and the address, HTML-escaped.
std::u16string ErrorPage(std::u16string_view address, PageFailure failure, int httpStatus = 0);

// HTML-escapes &, <, > and the double quote.
std::u16string EscapeHtml(std::u16string_view text);

// The plain text of HTML as a simple viewer shows it, on one line: tags dropped (those that break
// a line give a space), runs of white space as one space, trimmed; the common entities and numeric
// character references resolved (&nbsp; as a space
// that is kept); script and style content skipped.
std::u16string PlainTextOf(std::u16string_view html);

}  // namespace htmlview

}  // namespace platform
