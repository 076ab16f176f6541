// Fuzzes a list's header state as the settings texts bring it (ui/HeaderState.h). Checked: at
// most kMaxRememberedColumns widths, each within 0 to kMaxColumnWidth, the widths written back
// read as the same widths; a sort read from the text names a column of the list, and written
// back reads as itself; a layout holds at most kMaxRememberedColumns columns, each key once, of
// 1 to kMaxColumnKey lower-case letters, widths within bounds, and written back reads as itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/HeaderState.h"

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

    const int columns = size > 0 ? input[0] % (kMaxRememberedColumns + 2) : 4;
    if (const std::optional<SortState> sort = ParseSortState(text, columns)) {
        Check(sort->column >= 0 && sort->column < columns);
        Check(ParseSortState(FormatSortState(*sort), columns) == sort);
    }
    if (const auto layout = ParseColumnLayout(text)) {
        Check(!layout->empty() &&
              layout->size() <= static_cast<std::size_t>(kMaxRememberedColumns));
        for (std::size_t i = 0; i < layout->size(); ++i) {
            const LayoutColumn& column = (*layout)[i];
            Check(!column.key.empty() && column.key.size() <= kMaxColumnKey);
            Check(column.key.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos);
            Check(column.width >= 0 && column.width <= kMaxColumnWidth);
            for (std::size_t j = 0; j < i; ++j) {
                Check((*layout)[j].key != column.key);
            }
        }
        Check(ParseColumnLayout(FormatColumnLayout(*layout)) == layout);
    }
    return 0;
}
