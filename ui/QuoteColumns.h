// The columns the quote list can show, free of Qt: every value the details pane shows, the code,
// the net change, the best bid and ask with their quantities. Each column has a stable key (the
// settings keep a list's columns by key), a header, the details field a quote record reports when
// it changes the column's value, whether the rows' own subscription ("?") brings that value (the
// others come only with the details' subscription, "!"), whether it flashes like "Last", and the
// text of its cell. The first four are the list's columns of old, in their order, so that a sort
// column kept in the settings still names the same one. Nothing here keeps state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Instrument;

enum QuoteColumn : int {
    kColumnName = 0,
    kColumnPercent = 1,
    kColumnTrend = 2,
    kColumnLast = 3,
    kColumnCode,
    kColumnNetChange,
    kColumnBid,
    kColumnBidQuantity,
    kColumnAsk,
    kColumnAskQuantity,
    kColumnTime,
    kColumnQuantity,
    kColumnPhase,
    kColumnOpen,
    kColumnLow,
    kColumnHigh,
    kColumnVolume,
    kColumnTradeCount,
    kColumnTurnover,
    kColumnOfficial,
    kColumnReference,
    kColumnControl,
    kColumnClosing,
    kColumnNextOpening,
    kColumnOpenPositions,
    kColumnPriceDate,
    // The holding's columns (ui/Holdings): values of the list's holdings file, and of the holding
    // at the quote; empty for an instrument the list holds none of.
    kColumnHeldQuantity,
    kColumnPurchasePrice,
    kColumnMarketValue,
    kColumnProfit,
    kColumnProfitPercent,
    kColumnDayChange,
    kQuoteColumnCount
};

enum class ColumnAlign : std::uint8_t { kLeft, kCentre, kRight };

struct QuoteColumnInfo {
    std::string_view key;        // kept in the settings; lower-case letters only
    std::u16string_view header;  // the header's text (the name column's is the list's title)
    std::u16string_view label;   // the header menu's item and the header's tooltip
    int field;                   // the DetailsField that reports a change of it; -1 none
    ColumnAlign align;
    bool fromRowSubscription;  // the rows' "?" subscription brings it
    bool flashes;              // a change flashes the cell as a new last price does
};

// Every column, in QuoteColumn order.
extern const QuoteColumnInfo kQuoteColumns[kQuoteColumnCount];

// The columns a new list shows, in their order: the four of old.
inline constexpr int kDefaultColumns[] = {kColumnName, kColumnPercent, kColumnTrend, kColumnLast};

// The column whose key is key; -1 for none.
int QuoteColumnOfKey(std::string_view key);

// The column whose value a change of DetailsField field shows; -1 for none (the name, the
// whole book).
int QuoteColumnOfField(int field);

// Whether column is one of kQuoteColumns (0 to kQuoteColumnCount - 1).
constexpr bool IsQuoteColumn(int column) {
    return column >= 0 && column < kQuoteColumnCount;
}

// The text of column's cell for instrument, as the list shows it once the value has come: the
// display name, the code as received, the trend character, numbers as the details pane writes
// them (quantities of the best prices as plain digits, "---" for none), time, phase and date as
// received. An empty text for a column that is not one, and for a holding's column.
std::u16string QuoteCellText(const Instrument& instrument, int column);

// Negative, 0 or positive as a's value of column sorts before, with or after b's: names by
// CompareTextNoCase, the code, phase and time as texts, the date by year, month and day, every
// other column by number. 0 for the trend and for a column that is not one.
int CompareQuoteCells(const Instrument& a, const Instrument& b, int column);

// Whether column is one of a holding's: its text comes from the holding, not the Instrument.
constexpr bool IsHoldingColumn(int column) {
    return column >= kColumnHeldQuantity && column <= kColumnDayChange;
}

// Whether the list can be sorted by column: every column but the trend and a holding's.
constexpr bool IsSortableColumn(int column) {
    return IsQuoteColumn(column) && column != kColumnTrend && !IsHoldingColumn(column);
}
