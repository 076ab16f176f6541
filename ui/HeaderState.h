// The header state of a list kept across runs, each a text value of the settings key
// (session/SettingsStore.h): the columns each list shows, in their order, with the widths the
// user dragged ("name,pct:52,trend,last:80,code", a value per list), the column the user sorted
// by as "column,order" (order 0 ascending, 1 descending), and the widths of the four columns of
// old as decimal pixel counts separated by commas ("0,52,14,80", 0 for a column the user never
// set), which a list without a value of its own starts from. The texts are outside input:
// anything malformed is ignored. No Qt; UI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Settings values of the quote list; a list's columns are kQuoteListLayoutSetting followed by
// the list's title.
inline constexpr std::u16string_view kQuoteListColumnsSetting = u"QuoteListColumns";
inline constexpr std::u16string_view kQuoteListSortSetting = u"QuoteListSort";
inline constexpr std::u16string_view kQuoteListLayoutSetting = u"QuoteListLayout ";
// The title is cut to this many characters in the value's name.
inline constexpr std::size_t kMaxLayoutTitle = 100;

// Bounds of what is kept: columns 0 to kMaxRememberedColumns - 1, widths 0 to kMaxColumnWidth.
inline constexpr int kMaxRememberedColumns = 32;
inline constexpr int kMaxColumnWidth = 10000;

// The widths in a settings text ("120,0,64"). Reading stops at the first entry that is not a
// decimal number in 0 to kMaxColumnWidth (what came before it is kept) and after
// kMaxRememberedColumns entries; an empty or wholly malformed text gives no widths.
std::vector<int> ParseColumnWidths(std::string_view text);

// The settings text of widths, as ParseColumnWidths reads it back. Widths are written as they
// are; the caller keeps them within the bounds.
std::string FormatColumnWidths(const std::vector<int>& widths);

// The column a list is sorted by and its direction.
struct SortState {
    int column = -1;  // -1: the table's own order
    bool descending = false;
    friend bool operator==(SortState, SortState) = default;
};

// The sort in a settings text "column,order" for a list of columnCount columns: the column a
// decimal number below columnCount, the order 0 or 1, nothing before, between or after them.
// Returns nothing for any other text.
std::optional<SortState> ParseSortState(std::string_view text, int columnCount);

// The settings text of sort ("3,1"); an empty text for the table's own order (column -1).
std::string FormatSortState(SortState sort);

// What the settings hold for one list.
struct HeaderState {
    std::vector<int> widths;  // by column, 0 where the user set none
    SortState sort;           // column -1 when none or malformed
};

// Reads the widths from the text value widthsName and the sort from sortName (a list of
// columnCount columns) of the settings key. A missing key, value or malformed text gives no
// widths and no sort.
HeaderState ReadHeaderState(std::u16string_view widthsName, std::u16string_view sortName,
                            int columnCount);

// Writes widths as the text value name of the settings key. Returns false, the settings as they
// were, when the key can't be opened or the settings file can't be written.
bool WriteColumnWidths(std::u16string_view name, const std::vector<int>& widths);

// Writes sort as the text value name (an empty text for the table's own order). Returns false,
// the settings as they were, when the key can't be opened or the file can't be written.
bool WriteSortState(std::u16string_view name, SortState sort);

// One column of a list's layout: its key (1 to kMaxColumnKey lower-case letters) and the width
// the user gave it, 0 for none.
inline constexpr std::size_t kMaxColumnKey = 16;
struct LayoutColumn {
    std::string key;
    int width = 0;
    friend bool operator==(const LayoutColumn&, const LayoutColumn&) = default;
};

// The columns in a layout text ("name,pct:52,last"), in their order: entries separated by ",",
// each a key and optionally ":" and a width in 0 to kMaxColumnWidth. Reading stops at the first
// malformed entry (what came before it is kept) and after kMaxRememberedColumns entries; a key
// met again is skipped. Returns nothing for a text whose first entry is malformed (the old form
// of widths alone among them).
std::optional<std::vector<LayoutColumn>> ParseColumnLayout(std::string_view text);

// The text of columns, as ParseColumnLayout reads it back (a width of 0 not written). The caller
// keeps keys and widths within the bounds.
std::string FormatColumnLayout(const std::vector<LayoutColumn>& columns);

// The settings value that holds the layout of the list called title (UTF-16, cut to
// kMaxLayoutTitle characters).
std::u16string LayoutSettingName(std::u16string_view title);

// The layout text of the value name; an empty text when the key, the value or the text is
// missing.
std::string ReadLayoutText(std::u16string_view name);

// Writes text as the value name. Returns false, the settings as they were, when the key can't be
// opened or the file can't be written.
bool WriteLayoutText(std::u16string_view name, const std::string& text);
