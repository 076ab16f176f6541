// Web views: the pages of the WebView, their addresses, and the desktop browser.
#include "ui/WebViews.h"

#include <cstring>
#include <string>

#include "core/NumberText.h"
#include "feed/Subscriptions.h"
#include "platform/Browser.h"
#include "platform/CodePage.h"
#include "platform/HtmlView.h"
#include "session/LoginSequence.h"
#include "session/SettingsStore.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"

namespace {

// The characters that AppendEncoded leaves as they are. The ranges are spelled out so that the
// locale plays no part, and bytes from 0x80 up fail every test, so accented letters are always
// escaped.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Copies format with its first "%s" replaced by what insert writes and each "%%" as one "%".
template <typename Insert>
void Substitute(std::u16string_view format, AddressWriter& out, Insert insert) {
    bool inserted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            if (format[i + 1] == u'%') {
                out.Append(u'%');
                ++i;
                continue;
            }
            // Only the first "%s" takes the value; a later one, or a single "%" at the end, is
            // copied as it stands. With "X" as the value, "a%%b%s" becomes "a%bX".
            if (format[i + 1] == u's' && !inserted) {
                insert();
                inserted = true;
                ++i;
                continue;
            }
        }
        out.Append(format[i]);
    }
}

}  // namespace

// A null text becomes an empty string, so ShowChartPage can pass on a code or name that is
// missing.
std::u16string WideText(const char* text) {
    return text != nullptr ? platform::MultiByteToWide(text) : std::u16string();
}

// Overflow is sticky: an area of 4 takes three characters, the fourth sets overflow_, and nothing
// is stored after that. Finish then drops the whole text, so callers never get an address cut
// short, not even in the middle of an escape.
void AddressWriter::Put(char16_t c) {
    // One place stays free for the terminator.
    if (overflow_ || length_ + 1 >= area_.size()) {
        overflow_ = true;
        return;
    }
    area_[length_++] = c;
}

void AddressWriter::Append(std::u16string_view text) {
    for (char16_t c : text) {
        Put(c);
    }
}

void AddressWriter::Append(std::string_view asciiText) {
    for (char c : asciiText) {
        // The step through unsigned char keeps a byte from 0x80 up from being sign-extended into a
        // different wide character where char is signed.
        Put(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
}

void AddressWriter::Append(char16_t c) {
    Put(c);
}

// Works on the UTF-8 bytes, not on the wide characters, so one character can give several escapes:
// "è" is the bytes C3 A8 and becomes "%C3%A8". A space becomes "+" or "%20", depending on
// spacesToPlus.
void AddressWriter::AppendEncoded(std::u16string_view value, bool spacesToPlus) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char byte : platform::WideToUtf8(value)) {
        const auto b = static_cast<unsigned char>(byte);
        if (b == ' ' && spacesToPlus) {
            Put(u'+');
        } else if (IsUnreserved(b)) {
            Put(b);
        } else {
            Put(u'%');
            Put(static_cast<char16_t>(kHex[b >> 4]));
            Put(static_cast<char16_t>(kHex[b & 0xF]));
        }
    }
}

// Ends the text and returns its length without the terminator, or -1 when it did not fit. An empty
// area is refused first because even the empty string needs one place. After an overflow the area
// holds an empty string. Otherwise Put has kept length_ below the area's size, so the terminator
// has its place.
int AddressWriter::Finish() {
    if (area_.empty()) {
        return -1;
    }
    if (overflow_) {
        area_[0] = u'\0';
        return -1;
    }
    area_[length_] = u'\0';
    return static_cast<int>(length_);
}

int ComposeChartAddress(std::u16string_view urlTemplate, std::u16string_view webCode,
                        std::span<char16_t> area) {
    AddressWriter out(area);
    // The server's codes carry a market letter in front that its chart addresses do not take.
    const std::u16string_view code = webCode.empty() ? webCode : webCode.substr(1);
    // The code loses its first character and is then encoded: "ABC" goes in as "BC". An empty code
    // is kept out of substr(1), which would throw, and puts nothing in place of the "%s".
    Substitute(urlTemplate, out, [&] { out.AppendEncoded(code); });
    return out.Finish();
}

int ComposeAlertListAddress(std::string_view host, std::u16string_view ticket,
                            std::span<char16_t> area) {
    AddressWriter out(area);
    out.Append("http://");
    out.Append(host);
    out.Append("/ListAlert_ppc.html?eu=");
    // The ticket is encoded so that a "&" in it arrives as "%26" and does not start another
    // parameter; the host above is copied unchanged.
    out.AppendEncoded(ticket);
    return out.Finish();
}

// Puts the name into the loading page's markup with its special characters escaped, so that "A&B"
// is written as "A&amp;B". The longest escape, "&quot;", has six characters, hence six places per
// character of the name, plus one for the terminator.
std::u16string ChartLoadingText(std::u16string_view name) {
    // Room for the format and the name with every character escaped.
    std::u16string text(kChartLoadingFormat.size() + 6 * name.size() + 1, u'\0');
    AddressWriter out(text);
    Substitute(kChartLoadingFormat, out, [&] {
        for (char16_t c : name) {
            switch (c) {
                case u'&':
                    out.Append(u"&amp;");
                    break;
                case u'<':
                    out.Append(u"&lt;");
                    break;
                case u'>':
                    out.Append(u"&gt;");
                    break;
                case u'"':
                    out.Append(u"&quot;");
                    break;
                default:
                    out.Append(c);
            }
        }
    });
    const int length = out.Finish();
    text.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    return text;
}

// Common path of all the pages; callers set ViewSelector before it. Subscriptions and the details
// view are dealt with even when there is no WebView. Without an address the too-long text replaces
// the loading text and stays, as nothing is navigated to.
void ShowPageInWebView(std::u16string_view loadingText, std::optional<std::u16string_view> address,
                       std::uint32_t flags, bool unsubscribe, bool hideStatusLabel) {
    if (unsubscribe) {
        UnsubscribeAll();
    }
    ShowDetails(nullptr);
    if (!WebView) {
        return;
    }
    platform::HtmlClear(WebView);
    platform::HtmlAddText(WebView, address ? loadingText : kAddressTooLongText);
    platform::HtmlEndOfText(WebView);
    if (QuoteListView) {
        platform::ShowWindow(QuoteListView, false);
    }
    if (hideStatusLabel && StatusLabel) {
        platform::ShowWindow(StatusLabel, false);
    }
    platform::ShowWindow(WebView, true);
    platform::InvalidateRect(WebView, nullptr, false);
    platform::SetFocus(WebView);
    if (address) {
        platform::HtmlNavigate(WebView, *address, flags);
    }
}

// The News and alert list commands are both enabled because neither of those pages is showing;
// each of those two pages disables its own command instead.
void ShowChartPage(const char* code, const char* name) {
    // Both may live in areas that the steps below reuse: they are converted first.
    const std::u16string webCode = WideText(code);
    const std::u16string displayName = WideText(name);
    ViewSelector = kViewWeb;
    char16_t urlTemplate[kChartTemplateArea];
    platform::MultiByteToWide(ChartUrlTemplate, urlTemplate, kChartTemplateArea);
    char16_t address[kChartAddressArea];
    const bool fits = ComposeChartAddress(urlTemplate, webCode, address) >= 0;
    // The view made from the address array ends at the terminator that Finish wrote, not at the
    // array's end.
    ShowPageInWebView(ChartLoadingText(displayName),
                      fits ? std::optional<std::u16string_view>(address) : std::nullopt,
                      kWebPageFlags, true, false);
    EnableToolsCommand(kCommandNews, true);
    EnableToolsCommand(kCommandAlertList, true);
    ApplyMenuPatternA();
}

void ShowNewsPage() {
    ViewSelector = kViewWeb;
    // The temporary wide string lives until the call returns, which is as long as the view of it
    // is used.
    ShowPageInWebView(kNewsLoadingText, std::u16string_view(ToWide(NewsUrl)), kWebPageFlags, true,
                      false);
    EnableToolsCommand(kCommandNews, false);
    EnableToolsCommand(kCommandAlertList, true);
    ApplyMenuPatternA();
}

void ShowAlertListPage() {
    ViewSelector = kViewWeb;
    char16_t address[kAlertListAddressArea];
    const bool fits = ComposeAlertListAddress(AlertHost.Value(), WideText(Ticket), address) >= 0;
    ShowPageInWebView(kAlertListLoadingText,
                      fits ? std::optional<std::u16string_view>(address) : std::nullopt,
                      kWebPageFlags, true, false);
    EnableToolsCommand(kCommandNews, true);
    EnableToolsCommand(kCommandAlertList, false);
    ApplyMenuPatternA();
}

// Unlike the other pages, this one keeps the feed subscriptions, hides the status label and leaves
// the menus alone. A null address is treated like one that is too long: the page shows only the
// too-long text.
void ShowWaitPage(const char* address) {
    ViewSelector = kViewWeb;
    const bool fits =
        address != nullptr && std::strlen(address) < static_cast<std::size_t>(kWaitAddressArea);
    const std::u16string wide = fits ? WideText(address) : std::u16string();
    ShowPageInWebView(kWaitLoadingText,
                      fits ? std::optional<std::u16string_view>(wide) : std::nullopt,
                      kHelpPageFlags, false, true);
}

bool OpenInBrowser(platform::WindowHandle owner, const char* address) {
    (void)owner;  // the desktop's browser is a window of its own
    // The longest address accepted is one byte shorter than the area, which leaves room for a
    // terminator. False here means that no browser was asked to open anything.
    if (address == nullptr ||
        std::strlen(address) >= static_cast<std::size_t>(kBrowserAddressArea)) {
        return false;
    }
    return platform::OpenInDesktopBrowser(WideText(address));
}
