// Number text: FormatNumber and the locale's separators, ToWide, SpacesToPlus, TrimSpaces.
#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/Locale.h"

// Builds display text in fixed static areas that callers read through the returned pointers. The
// two separators are shared state: LoadLocaleSeparators fills them from the user's locale and
// FormatNumber reads them on each call, so a number formatted before loading gets the defaults.
// FormatNumber, ToWide and SpacesToPlus each write an area of their own, so one's result survives
// calls to the others. TrimSpaces works inside the caller's buffer instead.
char16_t DecimalSeparator[2] = u",";
char16_t ThousandSeparator[2] = u".";

void ResetSeparators() {
    DecimalSeparator[0] = u',';
    DecimalSeparator[1] = u'\0';
    ThousandSeparator[0] = u'.';
    ThousandSeparator[1] = u'\0';
}

namespace {

constexpr int kMaxIntegerDigits = 31;
// With 31 digits, a sign and ten separators, 20 decimals still fit the 63 characters.
constexpr int kMaxDecimals = 20;

char16_t formatArea[64];
char16_t wideArea[512];
char16_t plusArea[512];

// The count of 4 copies the terminator along with the three dashes.
const char16_t* NoValue() {
    std::copy_n(u"---", 4, formatArea);
    return formatArea;
}

// Reads one locale separator; keeps fallback when the locale's does not fit one character.
void LoadSeparator(platform::LocaleItem item, char16_t (&store)[2], char16_t fallback,
                   bool emptyAllowed) {
    char16_t answer[2] = {fallback, u'\0'};
    const int written = platform::GetUserLocaleInfo(item, answer, 2);
    // An empty answer is kept only where emptyAllowed is set; a failed call always restores the
    // fallback.
    if (written <= 0 || (answer[0] == u'\0' && !emptyAllowed)) {
        answer[0] = fallback;
    }
    store[0] = answer[0];
    store[1] = u'\0';
}

}  // namespace

void LoadLocaleSeparators() {
    LoadSeparator(platform::LocaleItem::DecimalSeparator, DecimalSeparator, u',', false);
    LoadSeparator(platform::LocaleItem::ThousandSeparator, ThousandSeparator, u'.', true);
}

const char16_t* FormatNumber(double value, std::uint16_t flags, int decimals) {
    // The sign is chosen before fabs removes it, and from the unrounded value, so -0.4 with no
    // decimals becomes "-0".
    const char* sign = value < 0 ? "-" : ((flags & kShowPlus) != 0 ? "+" : "");
    value = std::fabs(value);  // also -0: zero is not negative and must not print as "-0"
    if (!std::isfinite(value)) {
        return NoValue();
    }

    // std::to_chars rather than printf: it gives the same digits and always a "." as point,
    // whatever locale the process runs in.
    char printed[128];
    // A negative decimals prints six places and trims them below: 1.5 goes from "1.500000" to
    // "1.5", and 3 from "3.000000" through "3." to "3".
    const int precision = decimals < 0 ? 6 : std::min(decimals, kMaxDecimals);
    const auto [end, error] = std::to_chars(printed, printed + sizeof printed, value,
                                            std::chars_format::fixed, precision);
    // Very large values such as 1e200 do not fit the 128 characters and end here.
    if (error != std::errc()) {
        return NoValue();
    }
    std::string_view text(printed, static_cast<std::size_t>(end - printed));
    if (decimals < 0 && text.find('.') != std::string_view::npos) {
        while (text.back() == '0') {
            text.remove_suffix(1);
        }
        if (text.back() == '.') {
            text.remove_suffix(1);
        }
    }

    const std::size_t point = text.find('.');
    const std::string_view integer = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (integer.size() > static_cast<std::size_t>(kMaxIntegerDigits)) {
        return NoValue();
    }

    std::size_t length = 0;
    // Nothing checks bounds here; the digit and decimal limits keep length at 63 or less, so
    // raising either needs a larger formatArea.
    const auto put = [&length](char16_t c) { formatArea[length++] = c; };
    // The sign is dropped too: -1234.5 gives "1234,5" with the default separators.
    if ((flags & kPlainDigits) != 0) {
        for (const char digit : integer) {
            put(static_cast<char16_t>(digit));
        }
    } else {
        for (const char* s = sign; *s != '\0'; ++s) {
            put(static_cast<char16_t>(*s));
        }
        const std::size_t n = integer.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Separators go where the digits left are a multiple of three: 1234567 gets them at i
            // = 1 and 4, giving "1.234.567".
            if (i > 0 && (n - i) % 3 == 0 && ThousandSeparator[0] != u'\0') {
                put(ThousandSeparator[0]);
            }
            put(static_cast<char16_t>(integer[i]));
        }
    }
    if (point != std::string_view::npos) {
        put(DecimalSeparator[0]);
        for (const char digit : fraction) {
            put(static_cast<char16_t>(digit));
        }
    }
    formatArea[length] = u'\0';

    // The whole text is compared, so a zero with two decimals, "0,00", stays.
    if ((flags & kShowZero) == 0) {
        const std::u16string_view result(formatArea, length);
        if (result == u"0" || result == u"+0" || result == u"-0") {
            return NoValue();
        }
    }
    return formatArea;
}

const char16_t* ToWide(std::string_view text) {
    platform::MultiByteToWide(text, wideArea, static_cast<int>(std::size(wideArea)));
    return wideArea;
}

const char16_t* SpacesToPlus(std::u16string_view text) {
    // One place is held back for the terminator.
    const std::size_t n = std::min(text.size(), std::size(plusArea) - 1);
    std::replace_copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), plusArea, u' ',
                      u'+');
    plusArea[n] = u'\0';
    return plusArea;
}

char* TrimSpaces(char* text) {
    if (text == nullptr) {
        return text;
    }
    std::size_t length = std::strlen(text);
    // Trimming the end first leaves length 0 for a text of only spaces, which stops the next loop
    // at once.
    while (length > 0 && text[length - 1] == ' ') {
        --length;
    }
    std::size_t start = 0;
    while (start < length && text[start] == ' ') {
        ++start;
    }
    // Source and target can overlap, hence memmove: "  ab " has length 4 and start 2, so two
    // characters move to the front.
    std::memmove(text, text + start, length - start);
    text[length - start] = '\0';
    return text;
}
