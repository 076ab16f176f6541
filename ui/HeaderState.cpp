// The header state of a list in the settings: the texts of the widths and the sort, read and
// written through the settings key.
#include "ui/HeaderState.h"

#include "platform/Registry.h"
#include "session/SettingsStore.h"

namespace {

// Room for every width at its widest ("10000," each) and the terminator.
constexpr int kWidthsTextSize = kMaxRememberedColumns * 6 + 1;
// Room for "31,1" and more: a longer text is not one this program wrote.
constexpr int kSortTextSize = 16;
// Room for every column with its longest key and width ("key:10000," each) and the terminator.
constexpr int kLayoutTextSize = kMaxRememberedColumns * (static_cast<int>(kMaxColumnKey) + 7) + 1;

// A decimal number of at most limit's digits at text[at...]; moves at past it. Nothing when no
// digit stands there or the number exceeds limit.
std::optional<int> ReadNumber(std::string_view text, std::size_t& at, int limit) {
    int value = 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++digits;
        if (value > limit) {
            return std::nullopt;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return value;
}

bool WriteText(std::u16string_view name, const std::string& text) {
    RegistryKey key;
    if (!key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath)) {
        return false;
    }
    RegistryWrites writes;
    writes.Text(name, text.c_str());
    return key.Write(writes);
}

}  // namespace

std::vector<int> ParseColumnWidths(std::string_view text) {
    std::vector<int> widths;
    std::size_t at = 0;
    while (at < text.size() && widths.size() < static_cast<std::size_t>(kMaxRememberedColumns)) {
        const std::optional<int> width = ReadNumber(text, at, kMaxColumnWidth);
        if (!width) {
            break;
        }
        widths.push_back(*width);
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
        if (c > 0) {
            text += ',';
        }
        text += std::to_string(widths[c]);
    }
    return text;
}

std::optional<SortState> ParseSortState(std::string_view text, int columnCount) {
    std::size_t at = 0;
    const std::optional<int> column = ReadNumber(text, at, kMaxRememberedColumns);
    if (!column || *column >= columnCount || at + 2 != text.size() || text[at] != ',' ||
        (text[at + 1] != '0' && text[at + 1] != '1')) {
        return std::nullopt;
    }
    return SortState{*column, text[at + 1] == '1'};
}

std::string FormatSortState(SortState sort) {
    if (sort.column < 0) {
        return {};
    }
    return std::to_string(sort.column) + (sort.descending ? ",1" : ",0");
}

HeaderState ReadHeaderState(std::u16string_view widthsName, std::u16string_view sortName,
                            int columnCount) {
    HeaderState state;
    RegistryKey key;
    if (!key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath)) {
        return state;
    }
    char widths[kWidthsTextSize];
    state.widths = ParseColumnWidths(key.ReadText(widthsName, widths, kWidthsTextSize, ""));
    char sort[kSortTextSize];
    if (const std::optional<SortState> read =
            ParseSortState(key.ReadText(sortName, sort, kSortTextSize, ""), columnCount)) {
        state.sort = *read;
    }
    return state;
}

bool WriteColumnWidths(std::u16string_view name, const std::vector<int>& widths) {
    return WriteText(name, FormatColumnWidths(widths));
}

bool WriteSortState(std::u16string_view name, SortState sort) {
    return WriteText(name, FormatSortState(sort));
}

std::optional<std::vector<LayoutColumn>> ParseColumnLayout(std::string_view text) {
    std::vector<LayoutColumn> columns;
    std::size_t at = 0;
    while (at < text.size() && columns.size() < static_cast<std::size_t>(kMaxRememberedColumns)) {
        LayoutColumn column;
        while (at < text.size() && text[at] >= 'a' && text[at] <= 'z' &&
               column.key.size() < kMaxColumnKey) {
            column.key += text[at++];
        }
        const bool keyEnds = at >= text.size() || text[at] == ':' || text[at] == ',';
        if (column.key.empty() || !keyEnds) {
            break;
        }
        if (at < text.size() && text[at] == ':') {
            ++at;
            const std::optional<int> width = ReadNumber(text, at, kMaxColumnWidth);
            if (!width || (at < text.size() && text[at] != ',')) {
                break;
            }
            column.width = *width;
        }
        bool seen = false;
        for (const LayoutColumn& before : columns) {
            seen = seen || before.key == column.key;
        }
        if (!seen) {
            columns.push_back(std::move(column));
        }
        if (at >= text.size()) {
            break;
        }
        ++at;  // the ","
    }
    if (columns.empty()) {
        return std::nullopt;
    }
    return columns;
}

std::string FormatColumnLayout(const std::vector<LayoutColumn>& columns) {
    std::string text;
    for (const LayoutColumn& column : columns) {
        if (!text.empty()) {
            text += ',';
        }
        text += column.key;
        if (column.width > 0) {
            text += ':' + std::to_string(column.width);
        }
    }
    return text;
}

std::u16string LayoutSettingName(std::u16string_view title) {
    std::u16string name(kQuoteListLayoutSetting);
    name += title.substr(0, kMaxLayoutTitle);
    return name;
}

std::string ReadLayoutText(std::u16string_view name) {
    RegistryKey key;
    if (!key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath)) {
        return {};
    }
    char text[kLayoutTextSize];
    return key.ReadText(name, text, kLayoutTextSize, "");
}

bool WriteLayoutText(std::u16string_view name, const std::string& text) {
    return WriteText(name, text);
}
