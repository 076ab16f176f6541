// Fuzzes the remembered column widths as the settings text brings them (ParseColumnWidths).
// Checked: at most kMaxRememberedColumns widths, each within 0 to kMaxColumnWidth, and the widths
// written back (FormatColumnWidths) read as the same widths.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/ColumnWidths.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(input), size);
    const std::vector<int> widths = ParseColumnWidths(text);
    Check(widths.size() <= static_cast<std::size_t>(kMaxRememberedColumns));
    for (int width : widths) {
        Check(width >= 0 && width <= kMaxColumnWidth);
    }
    Check(ParseColumnWidths(FormatColumnWidths(widths)) == widths);
    return 0;
}
