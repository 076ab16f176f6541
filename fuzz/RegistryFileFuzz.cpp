// Fuzz target for reading the registry file: any bytes parse without a crash, and what is written
// back reads again into the same text, so that a damaged file settles after one rewrite and no
// value changes on later ones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string once = platform::FormatRegistryText(platform::ParseRegistryText(input));
    const std::string twice = platform::FormatRegistryText(platform::ParseRegistryText(once));
    if (once != twice) {
        __builtin_trap();
    }
    return 0;
}
