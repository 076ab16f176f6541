// Alert setup without widgets: chk values, threshold numbers and the SetAlert address.
#include "ui/AlertSetup.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>

#include "platform/CodePage.h"
#include "ui/WebPages.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// For a number that from_chars found out of range: whether it is too large (rather than too
// small), from the place of its first significant digit and its exponent.
bool Overflows(std::string_view number) {
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) {
        ++i;
    }
    bool significant = false;
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    for (; i < number.size() && IsDigit(number[i]); ++i) {
        significant = significant || number[i] != '0';
        integerDigits += significant ? 1 : 0;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && IsDigit(number[i]); ++i) {
            if (!significant && number[i] == '0') {
                ++leadingFractionZeros;
            }
            significant = significant || number[i] != '0';
        }
    }
    // The power of ten of the first significant digit, roughly.
    long long magnitude = integerDigits > 0 ? integerDigits - 1 : -leadingFractionZeros - 1;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+')) {
            ++i;
        }
        long long exponent = 0;
        for (; i < number.size() && IsDigit(number[i]); ++i) {
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
        }
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

}  // namespace

// The numbers are indexes into kAlertConditionTexts, so reordering those texts means reordering
// these cases too. Index 0, the contract price, is served by the default.
const char* AlertCheckValue(std::int32_t condition) {
    switch (condition) {
        case 1:
            return "Bid";
        case 2:
            return "Ask";
        case 3:
            return "Vol";
        default:
            return "Lst";
    }
}

// to_chars ignores the locale, which snprintf would not. With the 2 or 6 decimals used here, sign,
// digits and point take at most 317 characters of the buffer; if to_chars fails the text is "0".
std::string FixedText(double value, int decimals) {
    // The largest double has 309 integer digits.
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

// Parsing stops at the first character that can't continue the number: "12.5 x" reads as 12.5,
// "12,5" as 12, and "abc" or an empty text as 0.
double ReadDecimal(std::u16string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t c : text) {
        // Anything outside ASCII ends a number; it stands as a byte no number holds.
        ascii.push_back(c < 0x80 ? static_cast<char>(c) : '\x01');
    }
    std::size_t start = 0;
    // from_chars skips no white space itself, so a leading blank would otherwise turn the whole
    // input into 0.
    while (start < ascii.size() &&
           (ascii[start] == ' ' || (ascii[start] >= '\t' && ascii[start] <= '\r'))) {
        ++start;
    }
    // from_chars takes a "-" but no "+".
    if (start + 1 < ascii.size() && ascii[start] == '+' && ascii[start + 1] != '-') {
        // In "+-5" the plus stays, so that parsing fails and gives 0 instead of accepting -5. A
        // lone "+" fails the same way.
        ++start;
    }
    double value = 0;
    const char* first = ascii.data() + start;
    const char* last = ascii.data() + ascii.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars leaves value untouched in this case but still sets ptr to the end of the number,
    // so the result is chosen here: infinity or zero, with the sign put back.
    if (result.ec == std::errc::result_out_of_range) {
        const bool negative = *first == '-';
        const double magnitude =
            Overflows(std::string_view(first, static_cast<std::size_t>(result.ptr - first)))
                ? std::numeric_limits<double>::infinity()
                : 0.0;
        return negative ? -magnitude : magnitude;
    }
    return result.ec == std::errc() ? value : 0.0;
}

int ComposeSetAlertAddress(const SetAlertRequest& request, std::span<char16_t> area) {
    AddressWriter out(area);
    out.Append("http://");
    out.Append(request.host);
    out.Append("/SetAlert_ppc.html?cod=");
    // The server's codes carry a market letter in front that its pages do not take.
    out.AppendEncoded(request.webCode.empty() ? request.webCode : request.webCode.substr(1));
    out.Append("&dsc=");
    out.AppendEncoded(request.name, true);
    out.Append("&eu=");
    out.AppendEncoded(request.ticket);
    out.Append("&chk=");
    out.Append(AlertCheckValue(request.condition));
    out.Append("&mn=");
    out.Append(FixedText(request.lower, 6));
    out.Append("&mx=");
    out.Append(FixedText(request.upper, 6));
    out.Append("&n=");
    out.Append(request.bySms ? "1" : "0");
    out.Append("&d=");
    out.AppendEncoded(request.recipient);
    return out.Finish();
}

std::optional<std::u16string> SetAlertAddress(const SetAlertRequest& request) {
    std::u16string address(kSetAlertAddressArea, u'\0');
    const int length = ComposeSetAlertAddress(request, address);
    if (length < 0) {
        return std::nullopt;
    }
    address.resize(static_cast<std::size_t>(length));
    return address;
}

namespace {

bool IsAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsPhoneNumber(std::u16string_view text) {
    if (!text.empty() && text.front() == u'+') {
        text.remove_prefix(1);
    }
    if (text.size() < 6 || text.size() > 15) {
        return false;
    }
    for (char16_t c : text) {
        if (!IsAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

bool IsEmailAddress(std::u16string_view text) {
    const std::size_t at = text.find(u'@');
    if (at == std::u16string_view::npos || at == 0 || text.find(u'@', at + 1) != text.npos) {
        return false;
    }
    const std::u16string_view local = text.substr(0, at);
    const std::u16string_view domain = text.substr(at + 1);
    if (local.size() > 64 || local.front() == u'.' || local.back() == u'.' ||
        local.find(u"..") != local.npos) {
        return false;
    }
    for (char16_t c : local) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'.' && c != u'_' && c != u'%' &&
            c != u'+' && c != u'-') {
            return false;
        }
    }
    if (domain.empty() || domain.size() > 253) {
        return false;
    }
    int labels = 0;
    std::u16string_view rest = domain;
    std::u16string_view label;
    while (true) {
        const std::size_t dot = rest.find(u'.');
        label = rest.substr(0, dot);
        if (label.empty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-') {
            return false;
        }
        for (char16_t c : label) {
            if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'-') {
                return false;
            }
        }
        ++labels;
        if (dot == std::u16string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    if (labels < 2 || label.size() < 2) {
        return false;
    }
    for (char16_t c : label) {
        if (!IsAsciiLetter(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsAlertRecipient(std::u16string_view text, bool bySms) {
    return bySms ? IsPhoneNumber(text) : IsEmailAddress(text);
}
