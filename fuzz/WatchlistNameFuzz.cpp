// Fuzzes the watchlists' file names: any bytes taken as a file of the documents folder give a
// list's name only when writing that name gives the same file name back (one form per list), and
// any bytes taken as a typed name give no file name or one that stays a plain file of the folder:
// the prefix and suffix, no "/", no zero byte, no ".." part, within the bound, read back as the
// name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/WatchlistNames.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const auto name = WatchlistNameOfFile(input)) {
        Check(IsValidWatchlistName(*name));
        Check(WatchlistFileName(*name) == input);
    }

    const std::string file = WatchlistFileName(input);
    Check(file.empty() == !IsValidWatchlistName(input));
    if (!file.empty()) {
        Check(file.starts_with(kWatchlistFilePrefix) && file.ends_with(kWatchlistFileSuffix));
        Check(file.size() <= kMaxWatchlistFileName);
        Check(file.find('/') == std::string::npos && file.find('\0') == std::string::npos);
        Check(file != "." && file != "..");
        Check(WatchlistNameOfFile(file) == std::string(input));
    }
    return 0;
}
