// Fuzzes the checks that links and redirects of web pages pass before anything is fetched or
// started: the pane's address check, its check of a server's redirect, what a followed link does,
// and the check before the desktop's browser is started. Input: two 16-bit texts (two bytes a
// character), split at the first 0xFFFF: a page's address and a link's or redirect's. Compared
// with plain models written apart from the checks: "http://" or "https://" in any case, then a
// host (not "/", "?", "#" or white space); for the browser no control character, space or C1
// character anywhere and at most 4096 characters; a redirect only to a fetchable address and never
// from https to http; a link to the page itself with a fragment (or a bare fragment) scrolls, one
// to a fetchable address is followed, every other is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Browser.h"
#include "ui/WebPageText.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

std::u16string Lowered(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return lower;
}

// The length of the scheme's "http://" or "https://", 0 for any other.
std::size_t WebScheme(std::u16string_view address) {
    const std::u16string lower = Lowered(address.substr(0, 8));
    if (lower.rfind(u"http://", 0) == 0) {
        return 7;
    }
    return lower.rfind(u"https://", 0) == 0 ? 8 : 0;
}

bool ModelFetchable(std::u16string_view address) {
    const std::size_t scheme = WebScheme(address);
    if (scheme == 0 || scheme >= address.size()) {
        return false;
    }
    const char16_t first = address[scheme];
    return first != u'/' && first != u'?' && first != u'#' && first != u' ' && first != u'\t' &&
           first != u'\r' && first != u'\n' && first != u'\f';
}

bool ModelBrowsable(std::u16string_view address) {
    const std::size_t scheme = WebScheme(address);
    if (address.size() > 4096 || scheme == 0 || scheme >= address.size()) {
        return false;
    }
    const char16_t first = address[scheme];
    if (first == u'/' || first == u'?' || first == u'#') {
        return false;
    }
    for (const char16_t c : address) {
        if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            return false;
        }
    }
    return true;
}

LinkAction ModelLink(std::u16string_view page, std::u16string_view target) {
    const std::size_t hash = target.find(u'#');
    if (hash == 0) {
        return LinkAction::kScrollToAnchor;
    }
    if (hash != std::u16string_view::npos && !page.empty()) {
        const std::u16string_view pageWithout =
            page.substr(0, std::min(page.find(u'#'), page.size()));
        if (target.substr(0, hash) == pageWithout) {
            return LinkAction::kScrollToAnchor;
        }
    }
    return ModelFetchable(target) ? LinkAction::kFollow : LinkAction::kRefuse;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    const std::size_t split = std::min(text.find(u'\xFFFF'), text.size());
    const std::u16string_view from = std::u16string_view(text).substr(0, split);
    const std::u16string_view to =
        split < text.size() ? std::u16string_view(text).substr(split + 1) : std::u16string_view();

    for (const std::u16string_view address : {from, to}) {
        Check(IsFetchableAddress(address) == ModelFetchable(address));
        Check(platform::IsBrowsableAddress(address) == ModelBrowsable(address));
    }
    const bool downgrade = WebScheme(from) == 8 && WebScheme(to) == 7;
    Check(IsAllowedRedirect(from, to) == (ModelFetchable(to) && !downgrade));
    Check(ActionForLink(from, to) == ModelLink(from, to));
    return 0;
}
