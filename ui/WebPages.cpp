// The web pages' loading texts and addresses, and the desktop browser.
#include "ui/WebPages.h"

#include <cstring>
#include <vector>

#include "platform/Browser.h"
#include "platform/CodePage.h"
#include "ui/WebPageText.h"

namespace {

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

// An address composed into an area of its size; none when it did not fit.
template <typename Compose>
std::optional<std::u16string> Composed(int areaSize, Compose compose) {
    std::vector<char16_t> area(static_cast<std::size_t>(areaSize));
    const int length = compose(std::span<char16_t>(area));
    if (length < 0) {
        return std::nullopt;
    }
    return std::u16string(area.data(), static_cast<std::size_t>(length));
}

WebPageRequest Request(std::u16string_view loadingHtml, std::optional<std::u16string> address,
                       std::uint32_t flags) {
    WebPageRequest request;
    request.loadingHtml = std::u16string(address ? loadingHtml : kAddressTooLongText);
    request.address = std::move(address);
    request.flags = flags;
    return request;
}

}  // namespace

std::u16string WideText(const char* text) {
    return text != nullptr ? platform::MultiByteToWide(text) : std::u16string();
}

void AddressWriter::Put(char16_t c) {
    // One place stays free for the terminator.
    if (overflow_ || length_ + 1 >= area_.size()) {
        overflow_ = true;
        return;
    }
    area_[length_++] = c;
}

void AddressWriter::Append(std::u16string_view text) {
    for (const char16_t c : text) {
        Put(c);
    }
}

void AddressWriter::Append(std::string_view asciiText) {
    for (const char c : asciiText) {
        Put(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
}

void AddressWriter::Append(char16_t c) {
    Put(c);
}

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
    const std::u16string_view code = webCode.empty() ? webCode : webCode.substr(1);
    Substitute(urlTemplate, out, [&] { out.AppendEncoded(code); });
    return out.Finish();
}

int ComposeAlertListAddress(std::string_view host, std::u16string_view ticket,
                            std::span<char16_t> area) {
    AddressWriter out(area);
    out.Append("http://");
    out.Append(host);
    out.Append("/ListAlert_ppc.html?eu=");
    out.AppendEncoded(ticket);
    return out.Finish();
}

std::u16string ChartLoadingText(std::u16string_view name) {
    const std::u16string escaped = EscapeHtml(name);
    // Room for the format and the escaped name.
    std::u16string text(kChartLoadingFormat.size() + escaped.size() + 1, u'\0');
    AddressWriter out(text);
    Substitute(kChartLoadingFormat, out, [&] { out.Append(std::u16string_view(escaped)); });
    const int length = out.Finish();
    text.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    return text;
}

WebPageRequest ChartPageRequest(const char* urlTemplate, const char* webCode,
                                const char* displayName) {
    const std::u16string wideTemplate = WideText(urlTemplate);
    const std::u16string code = WideText(webCode);
    WebPageRequest request =
        Request(ChartLoadingText(WideText(displayName)),
                Composed(kChartAddressArea,
                         [&](std::span<char16_t> area) {
                             return ComposeChartAddress(wideTemplate, code, area);
                         }),
                kWebPageFlags);
    request.fitPicture = true;
    return request;
}

WebPageRequest NewsPageRequest(const char* newsUrl) {
    return Request(kNewsLoadingText, WideText(newsUrl), kWebPageFlags);
}

WebPageRequest AlertListPageRequest(std::string_view host, const char* ticket) {
    const std::u16string wideTicket = WideText(ticket);
    return Request(kAlertListLoadingText,
                   Composed(kAlertListAddressArea,
                            [&](std::span<char16_t> area) {
                                return ComposeAlertListAddress(host, wideTicket, area);
                            }),
                   kWebPageFlags);
}

WebPageRequest WaitPageRequest(const char* address) {
    const bool fits =
        address != nullptr && std::strlen(address) < static_cast<std::size_t>(kWaitAddressArea);
    return Request(kWaitLoadingText,
                   fits ? std::optional<std::u16string>(WideText(address)) : std::nullopt,
                   kHelpPageFlags);
}

bool OpenInBrowser(const char* address) {
    if (address == nullptr ||
        std::strlen(address) >= static_cast<std::size_t>(kBrowserAddressArea)) {
        return false;
    }
    return platform::OpenInDesktopBrowser(WideText(address));
}
