// The user's locale as the system reports it: the items the number formatter asks for.
// Implemented in platform/posix/Locale.cpp; tests replace the answers with SetUserLocaleForTesting.
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class LocaleItem {
    DecimalSeparator,   // LOCALE_SDECIMAL
    ThousandSeparator,  // LOCALE_STHOUSAND
};

// Copies the user-default locale's item, with a terminating zero, into out, which has room for
// capacity 16-bit characters. Returns the number of characters written including the terminator,
// or 0 when the item with its terminator does not fit (out is then left unchanged) or the item is
// unknown.
int GetUserLocaleInfo(LocaleItem item, char16_t* out, int capacity);

// Makes GetUserLocaleInfo answer with these texts instead of the process locale's; std::nullopt
// for both goes back to the process locale.
void SetUserLocaleForTesting(std::optional<std::u16string> decimalSeparator,
                             std::optional<std::u16string> thousandSeparator);

}  // namespace platform
