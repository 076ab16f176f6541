// Report-list column widths: measured, or the user's, kept in the settings.
#include "ui/ColumnWidths.h"

#include <algorithm>
#include <map>

#include "platform/Registry.h"
#include "platform/ReportList.h"
#include "session/SettingsStore.h"
#include "ui/DetailsView.h"
#include "ui/QuoteListView.h"

namespace {

// Per list the widths the user set, by column (0: none set), read once from the settings.
std::map<int, std::vector<int>> UserWidths;

// Null marks a list whose widths are not kept; UserWidthsOf then caches an empty set for it and
// RememberColumnWidth returns without storing anything.
const char16_t* WidthsValueName(int listId) {
    switch (listId) {
        case kQuoteListId:
            return u"QuoteListColumns";
        case kDetailsListId:
            return u"DetailsListColumns";
        case kBookListId:
            return u"BookListColumns";
        default:
            return nullptr;
    }
}

// The map entry is made before the settings are opened, so a list without a value name, or a key
// that does not open, is cached as empty and not tried again until ResetColumnWidths. The returned
// reference survives the adding of other lists, since map nodes do not move, but not a clear.
std::vector<int>& UserWidthsOf(int listId) {
    auto it = UserWidths.find(listId);
    if (it != UserWidths.end()) {
        return it->second;
    }
    std::vector<int>& widths = UserWidths[listId];
    const char16_t* name = WidthsValueName(listId);
    RegistryKey key;
    if (name == nullptr || !key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath)) {
        return widths;
    }
    // Room for every entry at its widest ("10000," each).
    char text[kMaxRememberedColumns * 6 + 1];
    key.ReadText(name, text, sizeof text, "");
    widths = ParseColumnWidths(text);
    return widths;
}

}  // namespace

std::vector<int> ParseColumnWidths(std::string_view text) {
    std::vector<int> widths;
    std::size_t at = 0;
    while (at < text.size() && widths.size() < static_cast<std::size_t>(kMaxRememberedColumns)) {
        int width = 0;
        std::size_t digits = 0;
        // Testing width before each digit keeps it from overflowing on a long run of digits: it is
        // at most 10000 when the next digit is added, so it never passes 100009.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && width <= kMaxColumnWidth) {
            width = width * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        // An empty entry stops the reading just as an oversized one does: "120,,64" gives 120
        // alone, and "120,10001,64" does too.
        if (digits == 0 || width > kMaxColumnWidth) {
            break;
        }
        widths.push_back(width);
        if (at >= text.size() || text[at] != ',') {
            break;
        }
        ++at;
    }
    return widths;
}

std::string FormatColumnWidths(const std::vector<int>& widths) {
    std::string text;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        text += (c == 0 ? "" : ",") + std::to_string(widths[c]);
    }
    return text;
}

int RememberedColumnWidth(int listId, int column) {
    const std::vector<int>& user = UserWidthsOf(listId);
    // A column past the stored ones answers 0, the same as one stored as never set.
    return column >= 0 && static_cast<std::size_t>(column) < user.size()
               ? user[static_cast<std::size_t>(column)]
               : 0;
}

int ColumnWidth(platform::WindowHandle list, int listId, int column,
                const std::vector<std::u16string_view>& texts, int extra) {
    // A stored 0 stands for no user width, so such a column is measured.
    if (const int user = RememberedColumnWidth(listId, column); user > 0) {
        return user;
    }
    int width = 0;
    for (std::u16string_view text : texts) {
        width = std::max(width, platform::ColumnWidthForText(list, text));
    }
    return width + extra;
}

void RememberColumnWidth(int listId, int column, int width) {
    const char16_t* name = WidthsValueName(listId);
    if (name == nullptr || column < 0 || column >= kMaxRememberedColumns || width < 0) {
        return;
    }
    // The stored widths are loaded before the change because the whole list is written back below;
    // without them the other columns' widths would be lost.
    std::vector<int>& widths = UserWidthsOf(listId);
    // Skipped columns are filled with 0: setting column 2 to 80 in an empty list gives "0,0,80".
    if (widths.size() <= static_cast<std::size_t>(column)) {
        widths.resize(static_cast<std::size_t>(column) + 1, 0);
    }
    widths[static_cast<std::size_t>(column)] = std::min(width, kMaxColumnWidth);
    RegistryKey key;
    if (key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath)) {
        key.WriteText(name, FormatColumnWidths(widths).c_str());
    }
}

void ResetColumnWidths() {
    UserWidths.clear();
}
