// The quote list as text for other programs, free of Qt: the rows a user copies as tab-separated
// text (what the clipboard takes into a spreadsheet) and the list exported as CSV (RFC 4180),
// each from the texts of the cells as the list shows them, a header line first. Nothing here
// keeps state or touches a file.
#pragma once

#include <string>
#include <vector>

// One line: the texts of its cells, in the columns' order.
using ExportRow = std::vector<std::u16string>;

// The rows as tab-separated text: cells joined by a tab, each line ending in a line feed. A tab,
// carriage return or line feed inside a cell (which would break it into others) becomes a space.
// No rows give an empty text.
std::u16string TabSeparatedText(const std::vector<ExportRow>& rows);

// The rows as CSV: cells joined by separator, each line ending in CR LF; a cell holding the
// separator, a double quote, a carriage return or a line feed, or beginning or ending with a
// space, is put in double quotes with each of its double quotes doubled. No rows give an empty
// text.
std::u16string CsvText(const std::vector<ExportRow>& rows, char16_t separator);

// The field separator spreadsheets expect with this decimal separator: ";" with a decimal comma
// (the numbers hold commas), "," otherwise.
char16_t CsvSeparatorFor(char16_t decimalSeparator);
