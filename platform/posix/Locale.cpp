// The user's number separators, read from the environment's locale (LC_ALL, LC_NUMERIC, LANG) as
// a locale object of its own: the process locale is never changed, so printf and strtod elsewhere
// keep reading "." as the decimal point.
#include "platform/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <mutex>
#include <string_view>

namespace platform {

namespace {

std::mutex overrideMutex;
std::optional<std::u16string> decimalOverride;
std::optional<std::u16string> thousandOverride;

// Appends the UTF-16 form of one code point.
void AppendCodePoint(std::u16string& out, std::uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Decodes UTF-8; a text that is not valid UTF-8 comes from a legacy 8-bit locale and is read
// byte for byte as Latin-1, the usual code set of such European locales.
std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t cp = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, cp = lead & 0x1Fu, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, cp = lead & 0x0Fu, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, cp = lead & 0x07u, minimum = 0x10000;
        } else {
            break;
        }
        if (i + length > text.size()) {
            break;
        }
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3Fu);
        }
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            break;
        }
        AppendCodePoint(out, cp);
        i += length;
    }
    if (i == text.size()) {
        return out;
    }
    out.clear();
    for (char c : text) {
        out.push_back(static_cast<unsigned char>(c));
    }
    return out;
}

// The item as the environment's locale has it. The POSIX locale has no thousands separator,
// while the formatter expects one; that case gets "," (or "." beside a decimal comma).
std::u16string ItemFromEnvironment(LocaleItem item) {
    locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr)) {
        // The named locale is not installed: the C library would run with the POSIX one.
        numeric = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    }
    std::u16string decimal = u".";
    std::u16string thousand;
    if (numeric != static_cast<locale_t>(nullptr)) {
        decimal = Utf8ToUtf16(nl_langinfo_l(RADIXCHAR, numeric));
        thousand = Utf8ToUtf16(nl_langinfo_l(THOUSEP, numeric));
        freelocale(numeric);
    }
    if (decimal.empty()) {
        decimal = u".";
    }
    if (thousand.empty()) {
        thousand = decimal == u"," ? u"." : u",";
    }
    return item == LocaleItem::DecimalSeparator ? decimal : thousand;
}

}  // namespace

int GetUserLocaleInfo(LocaleItem item, char16_t* out, int capacity) {
    if (item != LocaleItem::DecimalSeparator && item != LocaleItem::ThousandSeparator) {
        return 0;
    }
    std::optional<std::u16string> text;
    {
        std::lock_guard<std::mutex> guard(overrideMutex);
        text = item == LocaleItem::DecimalSeparator ? decimalOverride : thousandOverride;
    }
    if (!text) {
        text = ItemFromEnvironment(item);
    }
    if (out == nullptr || capacity <= 0 || text->size() + 1 > static_cast<std::size_t>(capacity)) {
        return 0;
    }
    text->copy(out, text->size());
    out[text->size()] = u'\0';
    return static_cast<int>(text->size() + 1);
}

void SetUserLocaleForTesting(std::optional<std::u16string> decimalSeparator,
                             std::optional<std::u16string> thousandSeparator) {
    std::lock_guard<std::mutex> guard(overrideMutex);
    decimalOverride = std::move(decimalSeparator);
    thousandOverride = std::move(thousandSeparator);
}

}  // namespace platform
