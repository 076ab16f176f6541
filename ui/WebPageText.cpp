// The web pane's page rules: addresses, redirects, links, character sets, kinds of page, the
// error page.
#include "ui/WebPageText.h"

#include <algorithm>
#include <string>

#include "platform/CodePage.h"

namespace {

char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
}

char LowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
}

bool StartsWithFolded(std::u16string_view text, std::u16string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (Lower(text[i]) != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerByte);
    return out;
}

bool IsHttps(std::u16string_view address) {
    return StartsWithFolded(address, u"https://");
}

bool IsHttp(std::u16string_view address) {
    return StartsWithFolded(address, u"http://");
}

// The value after "charset=" in lowered text, up to a quote, ';', '/', white space or '>';
// empty when there is none.
std::string CharsetParameter(std::string_view lowered) {
    auto isGap = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t at = lowered.find("charset");
    while (at != std::string_view::npos) {
        std::size_t i = at + 7;
        while (i < lowered.size() && isGap(lowered[i])) {
            ++i;
        }
        if (i < lowered.size() && lowered[i] == '=') {
            ++i;
            while (i < lowered.size() &&
                   (isGap(lowered[i]) || lowered[i] == '"' || lowered[i] == '\'')) {
                ++i;
            }
            std::size_t end = i;
            while (end < lowered.size() &&
                   std::string_view("\"';/> \t\r\n").find(lowered[end]) == std::string_view::npos) {
                ++end;
            }
            return std::string(lowered.substr(i, end - i));
        }
        at = lowered.find("charset", at + 7);
    }
    return {};
}

PageCharset CharsetNamed(std::string_view name) {
    return (name == "utf-8" || name == "utf8") ? PageCharset::kUtf8 : PageCharset::kWindows1252;
}

// Pages name their character set in the head; browsers look no further than this.
constexpr std::size_t kCharsetScanBytes = 1024;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The address without its fragment.
std::u16string_view WithoutFragment(std::u16string_view address) {
    return address.substr(0, std::min(address.find(u'#'), address.size()));
}

}  // namespace

bool IsFetchableAddress(std::u16string_view address) {
    std::size_t rest = 0;
    if (IsHttp(address)) {
        rest = 7;
    } else if (IsHttps(address)) {
        rest = 8;
    } else {
        return false;
    }
    return rest < address.size() && address[rest] != u'/' && address[rest] != u'?' &&
           address[rest] != u'#' && !IsSpace(address[rest]);
}

bool IsAllowedRedirect(std::u16string_view from, std::u16string_view to) {
    return IsFetchableAddress(to) && !(IsHttps(from) && IsHttp(to));
}

LinkAction ActionForLink(std::u16string_view pageAddress, std::u16string_view target) {
    const std::size_t hash = target.find(u'#');
    if (hash == 0 || (hash != std::u16string_view::npos && !pageAddress.empty() &&
                      target.substr(0, hash) == WithoutFragment(pageAddress))) {
        return LinkAction::kScrollToAnchor;
    }
    return IsFetchableAddress(target) ? LinkAction::kFollow : LinkAction::kRefuse;
}

PageCharset DetectPageCharset(std::string_view contentType, std::string_view body) {
    const std::string fromHeader = CharsetParameter(LowerAscii(contentType));
    if (!fromHeader.empty()) {
        return CharsetNamed(fromHeader);
    }
    if (body.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        return PageCharset::kUtf8;
    }
    const std::string head = LowerAscii(body.substr(0, std::min(body.size(), kCharsetScanBytes)));
    // Only a charset inside a <meta> element counts; the word in the text of the page does not.
    std::size_t meta = head.find("<meta");
    while (meta != std::string::npos) {
        const std::size_t end = head.find('>', meta);
        const std::string_view element = std::string_view(head).substr(
            meta, end == std::string::npos ? std::string::npos : end - meta);
        const std::string named = CharsetParameter(element);
        if (!named.empty()) {
            return CharsetNamed(named);
        }
        meta = head.find("<meta", meta + 5);
    }
    return PageCharset::kWindows1252;
}

std::u16string DecodePageBody(std::string_view contentType, std::string_view body) {
    if (DetectPageCharset(contentType, body) == PageCharset::kUtf8) {
        if (body.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
            body.remove_prefix(kUtf8Mark.size());
        }
        return platform::Utf8ToWide(body);
    }
    return platform::MultiByteToWide(body);
}

PageKind KindOfPage(std::string_view contentType) {
    std::string mime = LowerAscii(contentType.substr(0, contentType.find(';')));
    const auto first = mime.find_first_not_of(" \t");
    const auto last = mime.find_last_not_of(" \t");
    mime = first == std::string::npos ? std::string() : mime.substr(first, last - first + 1);
    if (mime == "text/plain") {
        return PageKind::kPlainText;
    }
    return mime.rfind("image/", 0) == 0 ? PageKind::kPicture : PageKind::kHtml;
}

std::u16string ShownAddress(std::u16string_view address) {
    std::u16string_view kept =
        address.substr(0, std::min(address.find_first_of(u"?#"), address.size()));
    const std::size_t scheme = kept.find(u"://");
    if (scheme == std::u16string_view::npos) {
        return std::u16string(kept);
    }
    const std::size_t hostStart = scheme + 3;
    const std::size_t authorityEnd = std::min(kept.find(u'/', hostStart), kept.size());
    const std::size_t at = kept.substr(0, authorityEnd).rfind(u'@');
    if (at == std::u16string_view::npos || at < hostStart) {
        return std::u16string(kept);
    }
    std::u16string shown(kept.substr(0, hostStart));
    shown += kept.substr(at + 1);
    return shown;
}

std::u16string EscapeHtml(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::u16string ErrorPageHtml(std::u16string_view address, PageFailure failure, int httpStatus) {
    std::u16string reason;
    switch (failure) {
        case PageFailure::kBadAddress:
            reason = u"L'indirizzo non \u00E8 valido.";
            break;
        case PageFailure::kUnreachable:
            reason = u"Impossibile raggiungere il server.";
            break;
        case PageFailure::kHttpStatus: {
            reason = u"Il server ha risposto con l'errore ";
            const std::string digits = std::to_string(httpStatus);
            reason.append(digits.begin(), digits.end());
            reason += u".";
            break;
        }
        case PageFailure::kTimedOut:
            reason = u"Il server non ha risposto in tempo.";
            break;
        case PageFailure::kTooLarge:
            reason = u"La pagina \u00E8 troppo grande.";
            break;
    }
    std::u16string page =
        u"<HTML><BODY><FONT FACE=\"Tahoma, Arial\"><H3>Pagina non disponibile</H3><P>";
    page += reason;
    page += u"</P><P><FONT COLOR=\"gray\">";
    page += EscapeHtml(ShownAddress(address));
    page += u"</FONT></P></FONT></BODY></HTML>";
    return page;
}
