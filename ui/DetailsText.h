// The details pane's texts, free of Qt: the market class an instrument's code tells, the value
// rows each class shows, the text of each field of an Instrument, and the order book's form
// (columns), its number of rows and the text of each of its cells. DetailsModel and BookModel show
// these; nothing here keeps state, and every text is returned by value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "feed/DetailsField.h"
#include "feed/QuoteLineParser.h"

class Instrument;

// Market classes, one bit each, told by a code's first two characters.
inline constexpr std::uint16_t kClassOther = 1;
inline constexpr std::uint16_t kClassDerivatives = 2;  // "30"
inline constexpr std::uint16_t kClassBonds = 4;        // "12"
inline constexpr std::uint16_t kClassShares = 8;       // "11", "27", "26", "17"
inline constexpr std::uint16_t kAllClasses = 1 | 2 | 4 | 8;
inline constexpr std::uint16_t kTradingClasses = 2 | 4 | 8;

// The market class of code: "12" bonds; "11", "27", "26", "17" shares; "30" derivatives; anything
// else, a code shorter than two characters and no code (nullptr) the other class.
std::uint16_t DetailsClassOf(const char* code);

// One value row: shown for an instrument whose class is among classes.
struct DetailsRow {
    std::u16string_view label;
    int fieldId;
    std::uint16_t classes;
};

// Every value row, in the order shown. Bonds show the official price twice, as "Pr.Ufficiale" and
// as "U.P.V.", and both rows carry it.
inline constexpr DetailsRow kDetailsRows[] = {
    {u"Nome", kFieldName, kAllClasses},
    {u"Ultimo prezzo", kFieldLastPrice, kAllClasses},
    {u"Tendenza", kFieldTrend, kAllClasses},
    {u"Orario", kFieldTradeTime, kAllClasses},
    {u"Quantità", kFieldLastQuantity, kAllClasses},
    {u"Variaz. %", kFieldPercentChange, kAllClasses},
    {u"Var. netta", kFieldNetChange, kAllClasses},
    {u"Fase/Stato", kFieldPhase, kTradingClasses},
    {u"Apertura", kFieldOpen, kAllClasses},
    {u"Prezzo min", kFieldLow, kAllClasses},
    {u"Prezzo max", kFieldHigh, kAllClasses},
    {u"Vol.Totale", kFieldTotalVolume, kAllClasses},
    {u"Contratti", kFieldTradeCount, kAllClasses},
    {u"Controvalore", kFieldTurnover, kAllClasses},
    {u"Pr.Ufficiale", kFieldOfficialPrice, kAllClasses},
    {u"U.P.V.", kFieldOfficialPrice, kClassBonds},
    {u"Pr.Riferimento", kFieldReferencePrice, kAllClasses},
    {u"Pr.Controllo", kFieldControlPrice, kAllClasses},
    {u"Pr.Chiusura", kFieldClosingPrice, kAllClasses},
    {u"Apert.Success.", kFieldNextOpening, kTradingClasses},
    {u"Posiz. aperte", kFieldOpenPositions, kClassDerivatives},
    {u"Data U.P.V.", kFieldPriceDate, kClassBonds},
};

// Whether a row of kDetailsRows is shown for an instrument of detailsClass.
constexpr bool ShowsRow(const DetailsRow& row, std::uint16_t detailsClass) {
    return (row.classes & detailsClass) != 0;
}

// The ids that stand for the order book (the best prices, their quantities, the whole book):
// they have no value row; a change of one refreshes the book.
bool IsBookField(int fieldId);

// The text of field fieldId of instrument: the display name; prices, quantities, volumes and
// counts with zeros shown and as many decimals as they need; the percentage with sign and two
// decimals; the net change with sign; the trend as "Aumento", "Diminuzione", "Stabile" or empty;
// the trade time as "hh:mm:ss"; the phase and the date as received. An empty text for an id
// without a value row (the book's, unknown ones).
std::u16string DetailsText(const Instrument& instrument, int fieldId);

// What a column of the book shows of a level.
enum class BookValue { kBidOrders, kBidQuantity, kBidPrice, kAskPrice, kAskQuantity, kAskOrders };

struct BookColumn {
    std::u16string_view header;
    BookValue value;
};

// The book with order counts, and the one without them.
inline constexpr BookColumn kSixColumnBook[] = {
    {u"N.", BookValue::kBidOrders},    {u"Qtà", BookValue::kBidQuantity},
    {u"Acq", BookValue::kBidPrice},    {u"Ven", BookValue::kAskPrice},
    {u"Qtà", BookValue::kAskQuantity}, {u"N.", BookValue::kAskOrders},
};
inline constexpr BookColumn kFourColumnBook[] = {
    {u"Qtà", BookValue::kBidQuantity},
    {u"Acq", BookValue::kBidPrice},
    {u"Ven", BookValue::kAskPrice},
    {u"Qtà", BookValue::kAskQuantity},
};

// The book's columns for an instrument of bookColumns (Instrument::bookColumns) while the profile
// allows the book (showBook) or not: the six columns when it allows it and bookColumns > 4, else
// the four without order counts.
std::span<const BookColumn> BookColumnsOf(bool showBook, int bookColumns);

// The book levels shown for code: all five while the profile allows the book and the code begins
// with "11", "27", "26", "30", "17" or "12"; else one.
int BookRowsOf(bool showBook, const char* code);

// The text of one cell of the book: order counts and prices with zeros shown ("0"), quantities as
// plain digits without separators and "---" for none.
std::u16string BookText(const BookLevel& level, BookValue value);
