// The browser front end: the address check before anything is started.
#include "platform/Browser.h"

namespace platform {

namespace {

// Counted in 16-bit units, so a surrogate pair counts as two.
constexpr std::size_t kMaxAddress = 4096;

// Only text is folded, and only A to Z; prefix must already be lower case or it can't match.
bool StartsWithFolded(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c + 0x20);
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsBrowsableAddress(std::u16string_view address) {
    if (address.size() > kMaxAddress) {
        return false;
    }
    std::size_t rest = 0;
    if (StartsWithFolded(address, u"http://")) {
        rest = 7;
    } else if (StartsWithFolded(address, u"https://")) {
        rest = 8;
    } else {
        return false;
    }
    if (rest >= address.size() || address[rest] == u'/' || address[rest] == u'?' ||
        address[rest] == u'#') {
        return false;  // no host
    }
    // Scans the whole address, not just the host. Characters from 0xA0 up pass.
    for (char16_t c : address) {
        if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            return false;
        }
    }
    return true;
}

bool OpenInDesktopBrowser(std::u16string_view address) {
    // Launch runs only after the check succeeds, which is the condition its declaration states.
    return IsBrowsableAddress(address) && browser::Launch(address);
}

}  // namespace platform
