// Column widths of the program's report lists: measured from a list's font, or as the user last
// set them by dragging a header's edge, kept per list in the settings ("QuoteListColumns",
// "DetailsListColumns", "BookListColumns"). The settings text is outside input: it is read once
// per list and anything beyond the first malformed entry is ignored. UI thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Window.h"

// Bounds of what is kept: columns 0 to kMaxRememberedColumns - 1, widths 0 to kMaxColumnWidth.
inline constexpr int kMaxRememberedColumns = 32;
inline constexpr int kMaxColumnWidth = 10000;

// The widths in a settings text: decimal pixel counts separated by commas ("120,0,64"), 0 for a
// column the user never set. Reading stops at the first entry that is not a number in 0 to
// kMaxColumnWidth (what came before it is kept) and after kMaxRememberedColumns entries.
std::vector<int> ParseColumnWidths(std::string_view text);

// The settings text of widths, as ParseColumnWidths reads it back.
std::string FormatColumnWidths(const std::vector<int>& widths);

// The width of column of the report list list (its child id listId): the one the user set last
// (kept in the settings), exactly as it was set; else the widest of texts in the list's font,
// margins included, plus extra (room for what the column draws beside its text, a picture).
int ColumnWidth(platform::WindowHandle list, int listId, int column,
                const std::vector<std::u16string_view>& texts, int extra = 0);

// The width the user set last for column of the list with child id listId; 0 when none.
int RememberedColumnWidth(int listId, int column);

// Keeps width as the one the user set for column of the list with child id listId (the quote
// list, the details list or the book), in the program and in the settings. Other lists, columns
// beyond the bounds and a negative width keep nothing; a settings file that can't be written
// keeps it for this run only. Widths above kMaxColumnWidth are kept as kMaxColumnWidth.
void RememberColumnWidth(int listId, int column, int width);

// Forgets the widths read from the settings, so that the next use reads them anew (the start).
void ResetColumnWidths();
