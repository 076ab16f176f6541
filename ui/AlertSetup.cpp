// Alert setup without widgets: chk values, threshold numbers and the SetAlert address.
#include "ui/AlertSetup.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>

#include "platform/CodePage.h"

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

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Writes the address into the caller's area, never past it; once something did not fit,
// everything after is dropped and Finish reports the failure. The same writer as the web pages'
// addresses use, kept here so that this file stands on its own.
class AlertAddressWriter {
public:
    explicit AlertAddressWriter(std::span<char16_t> area) : area_(area) {}

    void Append(std::string_view asciiText) {
        for (char c : asciiText) {
            Put(static_cast<char16_t>(static_cast<unsigned char>(c)));
        }
    }

    // A value percent-encoded; spacesToPlus writes a space as "+" (a "+" of the value is then
    // %2B, so that the server reads it back as it was).
    void AppendEncoded(std::u16string_view value, bool spacesToPlus = false) {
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

    int Finish() {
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

private:
    void Put(char16_t c) {
        // One place stays free for the terminator.
        if (overflow_ || length_ + 1 >= area_.size()) {
            overflow_ = true;
            return;
        }
        area_[length_++] = c;
    }

    std::span<char16_t> area_;
    std::size_t length_ = 0;
    bool overflow_ = false;
};

}  // namespace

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

std::string FixedText(double value, int decimals) {
    // The largest double has 309 integer digits.
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

double ReadDecimal(std::u16string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t c : text) {
        // Anything outside ASCII ends a number; it stands as a byte no number holds.
        ascii.push_back(c < 0x80 ? static_cast<char>(c) : '\x01');
    }
    std::size_t start = 0;
    while (start < ascii.size() &&
           (ascii[start] == ' ' || (ascii[start] >= '\t' && ascii[start] <= '\r'))) {
        ++start;
    }
    // from_chars takes a "-" but no "+".
    if (start + 1 < ascii.size() && ascii[start] == '+' && ascii[start + 1] != '-') {
        ++start;
    }
    double value = 0;
    const char* first = ascii.data() + start;
    const char* last = ascii.data() + ascii.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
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
    AlertAddressWriter out(area);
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
