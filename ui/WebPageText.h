// What the web pane decides about pages before Qt sees them, as plain text rules without Qt: which
// addresses it fetches, which redirects and links it follows, how a fetched body is read (its
// character set, what kind of page it is), how much of it is read, and the Italian page shown in
// place of one that can't be fetched. ui/WebPane applies them; the fuzz targets check them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How much of a page, and of each of its pictures, the pane reads: a fetch that goes past this is
// stopped and shows the error page (the picture stays missing).
inline constexpr std::int64_t kMaxPageBytes = 8 * 1024 * 1024;
inline constexpr std::int64_t kMaxPictureBytes = 8 * 1024 * 1024;
// The pictures of one page that are fetched; further ones stay missing.
inline constexpr std::size_t kMaxPicturesPerPage = 64;
// The redirects one fetch follows before it counts as a page that can't be reached.
inline constexpr int kMaxRedirects = 8;
// How long a page may take, in milliseconds, before the error page shows.
inline constexpr int kDefaultFetchTimeoutMs = 30'000;

// Whether the pane fetches an address: "http://" or "https://" (any case) followed by a host (not
// "/", "?", "#" or white space). False for every other text, the empty one included.
bool IsFetchableAddress(std::u16string_view address);

// Whether a fetch of the address from may follow its server's redirect to the absolute address
// to: only to a fetchable address, and never from https down to http (a page asked for over
// https must not arrive in the clear). False otherwise.
bool IsAllowedRedirect(std::u16string_view from, std::u16string_view to);

// What a link the user follows on a page does.
enum class LinkAction {
    kScrollToAnchor,  // a place on the page shown: it scrolls there, nothing is fetched
    kFollow,          // a web page: the pane navigates to it
    kRefuse,          // anything else (mail, scripts, local files, other schemes): nothing happens
};

// The action for a link to the absolute address target on the page at pageAddress (both as
// fully encoded addresses; pageAddress empty for text the program handed in). Never fails.
LinkAction ActionForLink(std::u16string_view pageAddress, std::u16string_view target);

enum class PageCharset { kWindows1252, kUtf8 };

// The character set of a fetched page: the charset parameter of its Content-Type when there is
// one, else a UTF-8 byte-order mark, else a charset named by a <meta> element in the first 1024
// bytes of the page; "utf-8" (any case, also "utf8") gives UTF-8 and every other name, or none,
// Windows-1252 (the program's code page).
PageCharset DetectPageCharset(std::string_view contentType, std::string_view body);

// The text of a fetched body in its character set: UTF-8 without its byte-order mark (a byte that
// starts no valid sequence becomes U+FFFD) or Windows-1252. Never fails.
std::u16string DecodePageBody(std::string_view contentType, std::string_view body);

// What a fetched body is shown as, from its Content-Type (any case, parameters ignored).
enum class PageKind {
    kHtml,       // text/html and anything unnamed or unknown
    kPlainText,  // text/plain: shown as it stands, tags included
    kPicture,    // image/*: the picture alone
};
PageKind KindOfPage(std::string_view contentType);

// Why a page can't be shown.
enum class PageFailure {
    kBadAddress,   // not an http or https address
    kUnreachable,  // refused, no route, no such host, a broken transfer, a refused redirect
    kHttpStatus,   // the server answered with an error status
    kTimedOut,     // no complete answer in time
    kTooLarge,     // more than kMaxPageBytes
};

// The address as the error page shows it: without its query, fragment and user information, which
// may carry the session's ticket or a password and are never put on screen.
std::u16string ShownAddress(std::u16string_view address);

// The short Italian page shown in place of a page that can't be fetched: "Pagina non
// disponibile", the reason (httpStatus for kHttpStatus) and ShownAddress(address), HTML-escaped.
std::u16string ErrorPageHtml(std::u16string_view address, PageFailure failure, int httpStatus = 0);

// text with &, <, > and the double quote HTML-escaped.
std::u16string EscapeHtml(std::u16string_view text);
