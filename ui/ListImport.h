// The codes of a list a user imports, free of Qt: a CSV or plain text file of codes, one a line
// (or code;quantity;price, of which only the code is taken), read as RFC 4180 has it (fields in
// double quotes with their quotes doubled, line ends inside them), with "," or ";" or a tab as
// separator, an optional header line and an optional UTF-8 byte order mark. Which lines could not
// be read, and why, is kept for the user. Nothing here keeps state or touches a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A bigger file is no list of codes: it is not read at all.
inline constexpr std::size_t kMaxImportFile = 1024 * 1024;
// A longer line (with the line ends inside its quotes) is skipped, whatever it holds.
inline constexpr std::size_t kMaxImportLine = 1024;
// A longer code is no code of a listed security.
inline constexpr std::size_t kMaxImportCode = 32;
// More codes are no watchlist: the lines after the last one taken are skipped.
inline constexpr std::size_t kMaxImportCodes = 2000;

enum class ImportSkip {
    kTooLong,    // the line is longer than kMaxImportLine
    kNoCode,     // the code's field is empty
    kBadCode,    // the code holds a character no code has, or is longer than kMaxImportCode
    kOpenQuote,  // a double quote opened and never closed before the end of the file
    kTooMany,    // kMaxImportCodes codes were taken before it
};

struct SkippedLine {
    int line;  // counted from 1, the line the record begins on
    ImportSkip why;
};

struct ImportedList {
    // The codes in the file's order, each as written; of two that differ in letter case at most
    // the first.
    std::vector<std::string> codes;
    // The lines that held something but gave no code, in order. Empty lines are no loss and are
    // not listed, nor is the header line.
    std::vector<SkippedLine> skipped;
};

// Reads text (the file's bytes) into codes. The separator is a tab when the first line that is not
// empty holds one outside quotes, else ";" when it holds one, else ",". That
// line is a header, and no code, when one of its fields reads "Codice" or "Code" (in any case),
// which then names the field the codes are taken from on every line (the list's own export with
// its code column reads back so), or when its first field is no code or a header's word ("Titolo",
// "Simbolo", "Ticker", "Nome" and the like). A code is 1 to 32 letters,
// digits or ". _ - $ & / # @", spaces around it dropped. A text longer than kMaxImportFile gives
// no codes and no skipped lines (the caller refuses the file before). Never fails otherwise.
ImportedList ReadImportedList(std::string_view text);

// Whether code could be one: 1 to kMaxImportCode of the characters above.
bool IsImportableCode(std::string_view code);

// At most this many skipped lines are named in the report.
inline constexpr std::size_t kReportedSkips = 5;

// What the user is told after an import that skipped lines (UTF-8): how many securities were
// added and how many lines skipped, then the first kReportedSkips of them, each with its number
// and why, and how many more there were. With nothing skipped an empty text when something was
// added, else that nothing new was there.
std::string ImportReport(int added, const std::vector<SkippedLine>& skipped);
