// The HTML viewer's front end: the "DISPLAYCLASS" window class and its procedure, each view's added
// text, address, flags and count, and the helpers the back-ends share (character set of a page,
// the error page, plain text of HTML).
#include "platform/HtmlView.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "platform/HtmlViewBackend.h"

namespace platform {

namespace {

// Backs the viewer's windows with one record per live viewer, keyed by window handle, and forwards
// the visible work to a back-end made on first need. The public functions wrap their text in a
// message; ViewProcedure looks the window up through Find, updates its record and then calls the
// back-end. Added text gathers here until the end-of-text message hands it over in one piece,
// while navigations are recorded and passed on at once. A record exists from a successful
// WM_CREATE to WM_DESTROY, or until a lookup finds its window gone. The functions in htmlview keep
// no state and work on their arguments alone, except FollowLink, which navigates like the message
// does.
struct ViewState {
    std::u16string added;  // since the last clear or end of text
    std::u16string address;
    // Flags and count survive HTM_CLEAR, which empties just the two texts; a followed link reuses
    // these flags.
    std::uint32_t flags = 0;
    int navigations = 0;
};

// UI thread only.
std::map<std::uint64_t, ViewState>& Views() {
    static std::map<std::uint64_t, ViewState> views;
    return views;
}

// The mutex guards creation, since a first call may come from a thread other than the UI thread. A
// null result is not remembered: the next call tries to create the back-end again, so callers must
// be ready for null.
HtmlViewBackend* Backend() {
    static std::unique_ptr<HtmlViewBackend> backend;
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    if (!backend) {
        backend = CreateHtmlViewBackend();
    }
    return backend.get();
}

// The view's state when the call is allowed: a live viewer, on the UI thread.
ViewState* Find(WindowHandle view) {
    HtmlViewBackend* backend = Backend();
    // The thread is checked before the map is read, because the map has no lock of its own. Off
    // the UI thread a live viewer therefore looks like no viewer.
    if (backend == nullptr || !backend->IsUiThread()) {
        return nullptr;
    }
    auto it = Views().find(view.value);
    if (it == Views().end()) {
        return nullptr;
    }
    if (!IsWindow(view)) {  // dropped with the window system, without WM_DESTROY
        Views().erase(it);
        return nullptr;
    }
    // The pointer refers into the map and holds until this view's entry is erased, so use it
    // within the current call and don't store it.
    return &it->second;
}

// A zero-terminated text handed in a message's lParam.
std::u16string_view TextOf(LParam lParam) {
    const auto* text = reinterpret_cast<const char16_t*>(lParam);
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

// Shared by HTM_NAVIGATE and FollowLink, so both count alike. The record is updated before the
// back-end is called, so a query made during that call already sees the new address. The address
// is not checked here: one that IsFetchableAddress refuses is still recorded and counted.
void Navigate(WindowHandle view, ViewState& s, std::u16string_view address, std::uint32_t flags) {
    s.address.assign(address);
    s.flags = flags;
    ++s.navigations;
    Backend()->Navigate(view, address, flags);
}

LResult ViewProcedure(WindowHandle window, Message message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_CREATE: {
            HtmlViewBackend* backend = Backend();
            if (backend == nullptr) {
                return -1;
            }
            // Entries left by windows that vanished without WM_DESTROY are purged here, so they
            // don't pile up when no one asks for them again.
            std::erase_if(Views(),
                          [](const auto& entry) { return !IsWindow(WindowHandle{entry.first}); });
            // The record is added after Attach succeeds. A window whose attach failed has no
            // entry, so Find does not take it for a viewer and WM_DESTROY does not detach it.
            if (!backend->Attach(window)) {
                return -1;
            }
            Views()[window.value] = ViewState{};
            return 0;
        }
        case WM_DESTROY:
            // Erasing first tells whether the window ever became a viewer; Detach runs just for
            // those that did. From then on Find no longer knows the window, even while the
            // back-end is still taking it down.
            if (Views().erase(window.value) != 0) {
                if (HtmlViewBackend* backend = Backend()) {
                    backend->Detach(window);
                }
            }
            return 0;
        case HTM_CLEAR:
            if (ViewState* s = Find(window)) {
                s->added.clear();
                s->address.clear();
                Backend()->Clear(window);
                return 1;
            }
            return 0;
        case HTM_ADD_TEXT:
            if (ViewState* s = Find(window); s != nullptr && lParam != 0) {
                // The text is copied because the pointer belongs to the sender: HtmlAddText passes
                // a local string that is gone once it returns.
                s->added.append(TextOf(lParam));
                return 1;
            }
            return 0;
        case HTM_END_OF_TEXT:
            if (ViewState* s = Find(window)) {
                std::u16string html;
                // The swap empties the record before the back-end runs, so text added afterwards
                // starts a new page. The address stays that of the last navigation, even though
                // the added text is now what is shown.
                html.swap(s->added);
                Backend()->ShowHtml(window, html);
                return 1;
            }
            return 0;
        case HTM_NAVIGATE:
            if (ViewState* s = Find(window); s != nullptr && lParam != 0) {
                Navigate(window, *s, TextOf(lParam), static_cast<std::uint32_t>(wParam));
                return 1;
            }
            return 0;
        default:
            return DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

// Folds ASCII letters alone, whatever the locale: 'A' (0x41) becomes 'a' (0x61), while accented
// letters stay as they are.
char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
}
char LowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
}

bool StartsWithFolded(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerByte);
    return out;
}

// The value after "charset=" in text (lower case), up to a quote, ';', white space or '>'; empty
// when there is none.
std::string CharsetParameter(std::string_view lowered) {
    std::size_t at = lowered.find("charset");
    while (at != std::string_view::npos) {
        std::size_t i = at + 7;
        while (i < lowered.size() && (lowered[i] == ' ' || lowered[i] == '\t')) {
            ++i;
        }
        if (i < lowered.size() && lowered[i] == '=') {
            ++i;
            while (i < lowered.size() && (lowered[i] == ' ' || lowered[i] == '\t' ||
                                          lowered[i] == '"' || lowered[i] == '\'')) {
                ++i;
            }
            std::size_t end = i;
            while (end < lowered.size() && lowered[end] != '"' && lowered[end] != '\'' &&
                   lowered[end] != ';' && lowered[end] != ' ' && lowered[end] != '\t' &&
                   lowered[end] != '>' && lowered[end] != '/' && lowered[end] != '\r' &&
                   lowered[end] != '\n') {
                ++end;
            }
            return std::string(lowered.substr(i, end - i));
        }
        at = lowered.find("charset", at + 7);
    }
    return {};
}

// Compares exactly, so the name must already be in lower case, as DetectCharset's own lowering
// ensures.
htmlview::PageCharset CharsetNamed(std::string_view name) {
    return (name == "utf-8" || name == "utf8") ? htmlview::PageCharset::kUtf8
                                               : htmlview::PageCharset::kWindows1252;
}

// Pages name their character set in the head; browsers look no further than this.
constexpr std::size_t kCharsetScanBytes = 1024;

// The named entities that pages commonly use.
struct Entity {
    std::u16string_view name;
    char16_t character;
};
// Names stand without '&' and ';' and are matched with their case, which is what keeps "egrave"
// and "Egrave" apart.
constexpr std::array<Entity, 16> kEntities = {{
    {u"nbsp", u' '},
    {u"amp", u'&'},
    {u"lt", u'<'},
    {u"gt", u'>'},
    {u"quot", u'"'},
    {u"apos", u'\''},
    {u"euro", u'\u20AC'},
    {u"agrave", u'\u00E0'},
    {u"egrave", u'\u00E8'},
    {u"eacute", u'\u00E9'},
    {u"igrave", u'\u00EC'},
    {u"ograve", u'\u00F2'},
    {u"ugrave", u'\u00F9'},
    {u"Egrave", u'\u00C8'},
    {u"copy", u'\u00A9'},
    {u"deg", u'\u00B0'},
}};

// Resolves the entity or character reference at html[i] == '&'; appends the character and returns
// the index after it, or appends '&' and returns i + 1 when it is none.
std::size_t AppendEntity(std::u16string_view html, std::size_t i, std::u16string& out) {
    std::size_t semi = html.find(u';', i + 1);
    // With the ';' at most 10 characters after the '&', a name has at most 9. That keeps a lone
    // '&' in running text from pairing with a distant ';', and it bounds the numbers parsed below.
    if (semi == std::u16string_view::npos || semi - i > 10) {
        out.push_back(u'&');
        return i + 1;
    }
    std::u16string_view name = html.substr(i + 1, semi - i - 1);
    if (name.size() >= 2 && name[0] == u'#') {
        bool hex = name[1] == u'x' || name[1] == u'X';
        std::uint32_t value = 0;
        std::size_t digits = 0;
        // Digits start after "#x" or after "#". "#x" alone runs no round, leaves digits at 0 and
        // is refused below.
        for (std::size_t k = hex ? 2 : 1; k < name.size(); ++k) {
            char16_t c = Lower(name[k]);
            std::uint32_t d;
            if (c >= u'0' && c <= u'9') {
                d = static_cast<std::uint32_t>(c - u'0');
            } else if (hex && c >= u'a' && c <= u'f') {
                d = static_cast<std::uint32_t>(c - u'a' + 10);
            } else {
                // One bad digit voids the whole reference: zeroing the count sends it to the
                // refusal below, even after good digits.
                digits = 0;
                break;
            }
            // This can't overflow 32 bits: 9 characters leave room for 7 hex digits (28 bits) or 8
            // decimal ones (99999999).
            value = value * (hex ? 16u : 10u) + d;
            ++digits;
        }
        // Zero, values past the end of Unicode and the surrogate range 0xD800 to 0xDFFF are not
        // characters. Just the '&' is then output, and the caller reads on after it, so the
        // reference appears as it was written.
        if (digits == 0 || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
            out.push_back(u'&');
            return i + 1;
        }
        // Characters above 0xFFFF take two UTF-16 units. For &#128512; the value is 0x1F600, less
        // 0x10000 is 0xF600; its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give
        // 0xDE00.
        if (value >= 0x10000) {
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
        return semi + 1;
    }
    for (const Entity& e : kEntities) {
        if (e.name == name) {
            out.push_back(e.character);
            return semi + 1;
        }
    }
    out.push_back(u'&');
    return i + 1;
}

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

// Whether a tag name (lower case) breaks the line in a viewer.
bool BreaksLine(std::u16string_view name) {
    static constexpr std::array<std::u16string_view, 16> kBreaking = {
        u"br", u"p",  u"div", u"tr", u"td", u"th", u"li", u"table",
        u"h1", u"h2", u"h3",  u"h4", u"h5", u"h6", u"hr", u"title"};
    return std::find(kBreaking.begin(), kBreaking.end(), name) != kBreaking.end();
}

}  // namespace

// Tries a plain registration first, and falls back on the records to tell a class in use from one
// left behind. Calling it again while viewers are open changes nothing and returns true.
bool InitHtmlControl() {
    HtmlViewBackend* backend = Backend();
    if (backend == nullptr || !backend->IsUiThread()) {
        return false;
    }
    // Refused when the class is there already (or the window system can't start). A class
    // without windows is registered afresh; one with live viewers is in use and stays.
    if (RegisterWindowClass(kHtmlViewClass, ViewProcedure)) {
        return true;
    }
    // Records of windows that are gone don't count, as they may outlast a shutdown of the window
    // system.
    if (std::any_of(Views().begin(), Views().end(),
                    [](const auto& entry) { return IsWindow(WindowHandle{entry.first}); })) {
        return true;
    }
    return UnregisterWindowClass(kHtmlViewClass) &&
           RegisterWindowClass(kHtmlViewClass, ViewProcedure);
}

bool HtmlClear(WindowHandle view) {
    return SendMessage(view, HTM_CLEAR, 0, 0) == 1;
}

// The copy supplies the terminating zero that a view need not have, and lives until the message
// has been answered. The receiver reads up to the first zero, so a zero inside html ends the text
// there. An empty html still gives a non-null pointer: nothing is appended and the answer is true.
bool HtmlAddText(WindowHandle view, std::u16string_view html) {
    std::u16string text(html);
    return SendMessage(view, HTM_ADD_TEXT, 0, reinterpret_cast<LParam>(text.c_str())) == 1;
}

bool HtmlEndOfText(WindowHandle view) {
    return SendMessage(view, HTM_END_OF_TEXT, 0, 0) == 1;
}

// Copies the address for its terminator as HtmlAddText does; the flags travel in wParam.
bool HtmlNavigate(WindowHandle view, std::u16string_view address, std::uint32_t flags) {
    std::u16string text(address);
    return SendMessage(view, HTM_NAVIGATE, flags, reinterpret_cast<LParam>(text.c_str())) == 1;
}

bool IsHtmlView(WindowHandle view) {
    return Find(view) != nullptr;
}

std::u16string HtmlViewAddress(WindowHandle view) {
    ViewState* s = Find(view);
    return s != nullptr ? s->address : std::u16string();
}

std::uint32_t HtmlViewNavigationFlags(WindowHandle view) {
    ViewState* s = Find(view);
    return s != nullptr ? s->flags : 0;
}

int HtmlViewNavigationCount(WindowHandle view) {
    ViewState* s = Find(view);
    return s != nullptr ? s->navigations : 0;
}

// Asks the back-end for what is on display; text added but not yet ended is still in the record
// and is not part of the answer.
std::u16string HtmlViewText(WindowHandle view) {
    return Find(view) != nullptr ? Backend()->ShownText(view) : std::u16string();
}

namespace htmlview {

bool FollowLink(WindowHandle view, std::u16string_view address) {
    ViewState* s = Find(view);
    if (s == nullptr) {
        return false;
    }
    // The old flags are passed by value and written back unchanged. In a view that has not
    // navigated yet they are 0.
    Navigate(view, *s, address, s->flags);
    return true;
}

bool IsFetchableAddress(std::u16string_view address) {
    std::size_t rest = 0;
    if (StartsWithFolded(address, u"http://")) {
        rest = 7;
    } else if (StartsWithFolded(address, u"https://")) {
        rest = 8;
    } else {
        return false;
    }
    return rest < address.size() && address[rest] != u'/' && address[rest] != u'?' &&
           address[rest] != u'#' && !IsSpace(address[rest]);
}

// A relative target has no scheme and is refused, so the caller must make it absolute first. Going
// from http up to https is allowed.
bool IsAllowedRedirect(std::u16string_view from, std::u16string_view to) {
    return IsFetchableAddress(to) &&
           !(StartsWithFolded(from, u"https://") && StartsWithFolded(to, u"http://"));
}

PageCharset DetectCharset(std::string_view contentType, std::string_view body) {
    // The header wins over the page itself: one that names another character set gives
    // Windows-1252 even when the body begins with a UTF-8 mark.
    std::string fromHeader = CharsetParameter(LowerAscii(contentType));
    if (!fromHeader.empty()) {
        return CharsetNamed(fromHeader);
    }
    if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") {
        return PageCharset::kUtf8;
    }
    // Lowered so that "<META" and "UTF-8" are found too, and cut so that a long page is not copied
    // whole.
    std::string head = LowerAscii(body.substr(0, std::min(body.size(), kCharsetScanBytes)));
    // Only a charset inside a <meta> element counts; the word in the text of the page does not.
    std::size_t meta = head.find("<meta");
    while (meta != std::string::npos) {
        // An element without '>' within the scanned bytes reaches to their end, so a charset named
        // before the cut still counts.
        std::size_t end = head.find('>', meta);
        std::string_view element = std::string_view(head).substr(
            meta, end == std::string::npos ? std::string::npos : end - meta);
        // Works for both forms, charset="utf-8" as an attribute of its own and content="text/html;
        // charset=utf-8". A meta element that names none leads on to the next.
        std::string named = CharsetParameter(element);
        if (!named.empty()) {
            return CharsetNamed(named);
        }
        meta = head.find("<meta", meta + 5);
    }
    return PageCharset::kWindows1252;
}

// A single pass over the input, so the '&' of an inserted entity is not escaped again; text that
// is already escaped is, however: "&lt;" becomes "&amp;lt;".
std::u16string EscapeHtml(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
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

// httpStatus is used for kHttpStatus alone; for the other failures its value doesn't matter.
std::u16string ErrorPage(std::u16string_view address, PageFailure failure, int httpStatus) {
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
            std::string digits = std::to_string(httpStatus);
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
    // Escaped so that markup characters in the address appear as text instead of becoming part of
    // the page.
    page += EscapeHtml(address);
    page += u"</FONT></P></FONT></BODY></HTML>";
    return page;
}

// White space and breaking tags just set pendingSpace; the space is written when a visible
// character follows and something is already out. That merges runs and trims both ends at once:
// "<P>a  b</P>" gives "a b", as the space pending after "</P>" is never written.
std::u16string PlainTextOf(std::u16string_view html) {
    std::u16string out;
    bool pendingSpace = false;
    auto put = [&](char16_t c) {
        if (pendingSpace && !out.empty()) {
            out.push_back(u' ');
        }
        pendingSpace = false;
        out.push_back(c);
    };
    std::size_t i = 0;
    while (i < html.size()) {
        char16_t c = html[i];
        if (c == u'<') {
            std::size_t end = html.find(u'>', i);
            if (end == std::u16string_view::npos) {
                break;  // a tag cut off at the end shows nothing
            }
            std::size_t n = i + 1;
            bool closing = n < end && html[n] == u'/';
            if (closing) {
                ++n;
            }
            std::u16string name;
            // The name also stops at '/', so "<br/>" and "<BR />" both give "br".
            while (n < end && !IsSpace(html[n]) && html[n] != u'/') {
                name.push_back(Lower(html[n]));
                ++n;
            }
            if (BreaksLine(name)) {
                pendingSpace = true;
            }
            i = end + 1;
            if (!closing && (name == u"script" || name == u"style")) {
                // Their content is not shown: skip to the closing tag, or to the end without one.
                std::u16string closer = u"</" + name;
                std::size_t at = i;
                // find is case-sensitive, so the search stops at each "</" and compares the name
                // with case folded. Other closing tags inside a script are stepped over.
                while ((at = html.find(u"</", at)) != std::u16string_view::npos &&
                       !StartsWithFolded(html.substr(at), closer)) {
                    at += 2;
                }
                // Stops at the closing tag and not behind it; the next round reads it like another
                // tag.
                i = at == std::u16string_view::npos ? html.size() : at;
            }
            continue;
        }
        if (IsSpace(c)) {
            pendingSpace = true;
            ++i;
            continue;
        }
        if (c == u'&') {
            std::u16string one;
            // The index returned is at least i + 1, so the loop always advances. Resolved
            // characters go straight to put, past the white-space test, which is why a space from
            // &nbsp; is neither merged nor trimmed.
            i = AppendEntity(html, i, one);
            for (char16_t k : one) {
                put(k);
            }
            continue;
        }
        put(c);
        ++i;
    }
    return out;
}

}  // namespace htmlview

}  // namespace platform
