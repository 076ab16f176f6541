// A server's text made fit to be shown.
#include "session/ServerText.h"

#include <algorithm>

namespace {

bool IsUndefinedInCodePage(unsigned char c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

}  // namespace

std::string SanitiseServerText(std::string_view text, std::size_t maxLength) {
    std::string shown;
    bool pendingSpace = false;
    bool cut = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            pendingSpace = !shown.empty();
            continue;
        }
        if (c < 0x20 || c == 0x7F || IsUndefinedInCodePage(c)) {
            continue;
        }
        if (shown.size() + (pendingSpace ? 2 : 1) > maxLength) {
            cut = true;
            break;
        }
        if (pendingSpace) {
            shown += ' ';
            pendingSpace = false;
        }
        shown += ch;
    }
    if (cut && maxLength >= 4) {
        shown.resize(std::min(shown.size(), maxLength - 3));
        while (!shown.empty() && shown.back() == ' ') {
            shown.pop_back();
        }
        shown += "...";
    }
    return shown;
}
