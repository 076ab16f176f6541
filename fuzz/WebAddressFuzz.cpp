// Fuzz target for the web pages' addresses and loading texts: the chart template's substitution,
// the alert list's composition and the encoding of the values put into them, with arbitrary
// templates, values and area sizes, and the chart's loading text with an arbitrary name. Checks:
// nothing is written past the area (each area is a heap block of exactly its size), the result is
// terminated or refused whole, the template's own text and the fixed parts are kept, every value
// stands in its own place with only [A-Za-z0-9-._~%] characters and decodes back to the UTF-8
// bytes of the value; the page requests carry exactly these addresses (or none and the too-long
// text); the name in the loading text holds no markup.
//
// Input: one byte of area size, then fields separated by NUL in the program's code page: template,
// webCode, name, ticket.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/EncodedValue.h"
#include "ui/WebPages.h"

namespace {

using fuzzcheck::Check;
using fuzzcheck::CheckEncoded;

// The template with "%%" as "%", split at its first "%s" (the whole text when it has none).
struct Split {
    std::u16string before, after;
    bool hasValue = false;
};
Split SplitTemplate(std::u16string_view text) {
    Split split;
    std::u16string* part = &split.before;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'%') {
            *part += u'%';
            ++i;
        } else if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u's' &&
                   !split.hasValue) {
            split.hasValue = true;
            part = &split.after;
            ++i;
        } else {
            *part += text[i];
        }
    }
    return split;
}

// Runs compose on an area of exactly size characters; the text, or nothing when it was refused.
template <typename Compose>
bool Composed(std::size_t size, Compose compose, std::u16string* text) {
    std::unique_ptr<char16_t[]> area(new char16_t[size]);
    std::memset(area.get(), 0x55, size * sizeof(char16_t));
    const int length = compose(std::span<char16_t>(area.get(), size));
    if (length < 0) {
        Check(size == 0 || area[0] == u'\0');
        return false;
    }
    Check(static_cast<std::size_t>(length) < size && area[static_cast<std::size_t>(length)] == 0);
    text->assign(area.get(), static_cast<std::size_t>(length));
    return true;
}

// A request carries the composed address and its loading text, or no address and the too-long
// text.
void CheckRequest(const WebPageRequest& request, bool fits, const std::u16string& address,
                  std::u16string_view loadingHtml) {
    Check(request.address.has_value() == fits);
    if (fits) {
        Check(*request.address == address);
        Check(request.loadingHtml == loadingHtml);
    } else {
        Check(request.loadingHtml == kAddressTooLongText);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t area = static_cast<std::size_t>(data[0]) * 9;
    std::vector<std::string> fields;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    while (fields.size() < 4) {
        const std::size_t end = rest.find('\0');
        fields.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const std::u16string urlTemplate = WideText(fields[0].c_str());
    const std::u16string webCode = WideText(fields[1].c_str());
    const std::u16string name = WideText(fields[2].c_str());
    const std::u16string ticket = WideText(fields[3].c_str());
    const std::u16string code = webCode.empty() ? webCode : webCode.substr(1);

    // The chart: the template's text around the code, kept.
    std::u16string text;
    for (const std::size_t chartArea : {area, static_cast<std::size_t>(kChartAddressArea)}) {
        const bool fits = Composed(
            chartArea,
            [&](std::span<char16_t> out) { return ComposeChartAddress(urlTemplate, webCode, out); },
            &text);
        if (chartArea == static_cast<std::size_t>(kChartAddressArea)) {
            const WebPageRequest request =
                ChartPageRequest(fields[0].c_str(), fields[1].c_str(), fields[2].c_str());
            CheckRequest(request, fits, text, ChartLoadingText(name));
            Check(request.flags == kWebPageFlags && request.fitPicture);
        }
        if (!fits) {
            continue;
        }
        const Split split = SplitTemplate(urlTemplate);
        Check(text.size() >= split.before.size() + split.after.size());
        Check(text.compare(0, split.before.size(), split.before) == 0);
        Check(text.compare(text.size() - split.after.size(), split.after.size(), split.after) == 0);
        const std::u16string_view middle = std::u16string_view(text).substr(
            split.before.size(), text.size() - split.before.size() - split.after.size());
        CheckEncoded(middle, split.hasValue ? std::u16string_view(code) : std::u16string_view());
    }

    // The alert list.
    const std::u16string listPrefix = u"http://alert.test/ListAlert_ppc.html?eu=";
    for (const std::size_t listArea : {area, static_cast<std::size_t>(kAlertListAddressArea)}) {
        const bool fits = Composed(
            listArea,
            [&](std::span<char16_t> out) {
                return ComposeAlertListAddress("alert.test", ticket, out);
            },
            &text);
        if (listArea == static_cast<std::size_t>(kAlertListAddressArea)) {
            CheckRequest(AlertListPageRequest("alert.test", fields[3].c_str()), fits, text,
                         kAlertListLoadingText);
        }
        if (fits) {
            Check(text.compare(0, listPrefix.size(), listPrefix) == 0);
            CheckEncoded(std::u16string_view(text).substr(listPrefix.size()), ticket);
        }
    }

    // The chart's loading text: the format around the name, and the name without markup.
    const std::u16string loading = ChartLoadingText(name);
    const Split format = SplitTemplate(kChartLoadingFormat);
    Check(loading.size() >= format.before.size() + format.after.size());
    Check(loading.compare(0, format.before.size(), format.before) == 0);
    Check(loading.compare(loading.size() - format.after.size(), format.after.size(),
                          format.after) == 0);
    const std::u16string_view shownName = std::u16string_view(loading).substr(
        format.before.size(), loading.size() - format.before.size() - format.after.size());
    Check(shownName.find_first_of(u"<>\"") == std::u16string_view::npos);
    return 0;
}
