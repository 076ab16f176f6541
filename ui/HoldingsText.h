// The text of a holdings file and the arithmetic of a holding, free of Qt. A list's holdings live
// in a file of their own beside the list's file ("Lirnato.tab" has "Lirnato-posizioni.txt"), one
// line per holding, code;quantity;purchase price;purchase date, numbers with a "." decimal point,
// the date as YYYY-MM-DD or nothing:
//
//   # comments and blank lines are kept as they stand
//   versione=1
//   11Z;150;12.35;2026-03-14
//
// Reading is tolerant: a line that can't be read (bad numbers, a second line for a code, a zero
// byte) makes no holding but keeps its bytes and its place, and is counted once; a file whose
// version line names a later version is read as far as its lines are of this form and is never
// written over. Writing changes only what changed: kept lines stay, an unchanged holding keeps its
// line's bytes, a changed one is written anew in its place, a removed one takes its line with it,
// a new one goes at the end. Nothing here keeps state; the file itself is ui/Holdings'.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The version this program writes; a file naming a later one is read only.
inline constexpr int kHoldingsVersion = 1;
// A quantity or price beyond this is no number a person typed for a holding.
inline constexpr double kMaxHoldingNumber = 1e12;

struct Holding {
    std::string code;     // as in the list's file (8-bit text)
    double quantity = 0;  // > 0
    double price = 0;     // >= 0, the purchase price of one unit
    std::string date;     // YYYY-MM-DD, or empty

    bool operator==(const Holding&) const = default;
};

// One line of the file.
struct HoldingsLine {
    std::string text;  // its bytes as they stand, the LF included (none on a last line without)
    int holding = -1;  // the index of the holding read from it in HoldingsFile::holdings; -1 none
};

struct HoldingsFile {
    std::vector<HoldingsLine> lines;
    std::vector<Holding> holdings;  // in file order, one per code (the first line of a code wins)
    // Lines that look like holdings (neither blank, nor a comment, nor the version line) but
    // could not be read, or repeat a code.
    int unreadLines = 0;
    // The version line's number (kHoldingsVersion when there is none); a file with a later one
    // is not to be written over.
    int version = kHoldingsVersion;
    bool hasVersionLine = false;
    bool IsNewer() const { return version > kHoldingsVersion; }
};

// Splits text into its lines (at LF; a CR before it is no part of the content) and reads each:
// blank lines and those starting with "#" (after spaces) are kept as they stand, "versione=N"
// sets the version (a second one, or one without a number, is not read), a holding line is
// code;quantity;price[;date] with spaces around the fields ignored. A line that is none of these is
// kept and counted in unreadLines. Never fails.
HoldingsFile ParseHoldingsText(std::string_view text);

// The file's text for holdings (one per code), given the file as it was read (read.holdings
// being the holdings its lines carry): see the top of this file. The version line is added to a
// file that has none, with a comment saying what the lines hold. Never fails.
std::string FormatHoldingsText(const HoldingsFile& read, const std::vector<Holding>& holdings);

// One holding as its line (with LF): "11Z;150;12.35;2026-03-14\n", the numbers in the shortest
// form that reads back to the same value.
std::string FormatHoldingLine(const Holding& holding);

// A number of a holding line: digits with an optional "." and fraction (an exponent too), no
// sign, finite and at most kMaxHoldingNumber; nullopt for anything else.
std::optional<double> ParseHoldingNumber(std::string_view text);

// Whether text is a date of the calendar written YYYY-MM-DD (years 1900 to 9999).
bool IsHoldingDate(std::string_view text);

// The name of a list's holdings file beside the list's file name ("My Documents\Lirnato.tab"
// gives "My Documents\Lirnato-posizioni.txt"): the extension of the last part replaced.
std::string HoldingsFileNameOf(std::string_view listFileName);

// What a holding is worth at a quote. A value is there only when the quote brings what it needs:
// the market value and the profit need a last price (lastPrice > 0), today's change a net change,
// the profit in percent a purchase price above zero too.
struct HoldingValues {
    std::optional<double> marketValue;    // quantity × last
    std::optional<double> profit;         // quantity × (last − price)
    std::optional<double> profitPercent;  // (last − price) / price × 100
    std::optional<double> dayChange;      // quantity × net change
};

// hasNetChange: the net change has come since the list was shown. Never fails.
HoldingValues ValuesOfHolding(const Holding& holding, double lastPrice, double netChange,
                              bool hasNetChange);

// The sums of the holdings of a list that have their values; a sum is there when at least one
// holding contributes to it. profitPercent is the profit over the purchase cost of the holdings
// that have a profit (none when that cost is zero).
struct HoldingTotals {
    std::optional<double> marketValue;
    std::optional<double> profit;
    std::optional<double> profitPercent;
    std::optional<double> dayChange;
    double cost = 0;  // Σ quantity × price over the holdings with a profit
};

// Adds a holding's values to totals.
void AddToTotals(HoldingTotals& totals, const Holding& holding, const HoldingValues& values);
// The profit in percent of the totals gathered so far (over their cost).
void FinishTotals(HoldingTotals& totals);
