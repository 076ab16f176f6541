// The quote list's columns: their catalogue, their cell texts and their order when sorted.
#include "ui/QuoteColumns.h"

#include <cstring>

#include "core/Instrument.h"
#include "core/KeyedList.h"
#include "core/NumberText.h"
#include "feed/DetailsField.h"
#include "ui/DetailsText.h"

namespace {

constexpr ColumnAlign kLeft = ColumnAlign::kLeft;
constexpr ColumnAlign kRight = ColumnAlign::kRight;

// A number compared as doubles: negative, 0 or positive.
int CompareNumbers(double a, double b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Fixed areas compared byte by byte up to their terminator (or their end).
template <std::size_t N>
int CompareAreas(const char (&a)[N], const char (&b)[N]) {
    return std::strncmp(a, b, N);
}

// DD/MM/YY as YYMMDD, so that dates compare in time order.
std::string SortableDate(const char (&date)[12]) {
    const std::size_t n = strnlen(date, sizeof date);
    if (n < 8) {
        return std::string(date, n);
    }
    return std::string{date[6], date[7], date[3], date[4], date[0], date[1]};
}

double ValueOf(const Instrument& i, int column) {
    switch (column) {
        case kColumnPercent:
            return i.percentChange;
        case kColumnLast:
            return i.lastPrice;
        case kColumnNetChange:
            return i.netChange;
        case kColumnBid:
            return i.bestBid;
        case kColumnBidQuantity:
            return i.bestBidQuantity;
        case kColumnAsk:
            return i.bestAsk;
        case kColumnAskQuantity:
            return i.bestAskQuantity;
        case kColumnQuantity:
            return i.lastQuantity;
        case kColumnOpen:
            return i.openPrice;
        case kColumnLow:
            return i.lowPrice;
        case kColumnHigh:
            return i.highPrice;
        case kColumnVolume:
            return i.totalVolume;
        case kColumnTradeCount:
            return i.tradeCount;
        case kColumnTurnover:
            return i.turnover;
        case kColumnOfficial:
            return i.officialPrice;
        case kColumnReference:
            return i.referencePrice;
        case kColumnControl:
            return i.controlPrice;
        case kColumnClosing:
            return i.closingPrice;
        case kColumnNextOpening:
            return i.nextOpening;
        case kColumnOpenPositions:
            return i.openPositions;
        default:
            return 0;
    }
}

}  // namespace

// What the rows' "?" subscription brings: the last price with its trend, the change, the time,
// the quantity and the volume of the last trade. The net change needs the price it is measured
// from, which only the details' subscription brings, as it brings the best prices, the book and
// the values of the day.
const QuoteColumnInfo kQuoteColumns[kQuoteColumnCount] = {
    {"name", u"", u"Nome", kFieldName, kLeft, true, false},
    {"pct", u"%", u"Variaz. %", kFieldPercentChange, kRight, true, false},
    {"trend", u" ", u"Tendenza", kFieldTrend, ColumnAlign::kCentre, true, false},
    {"last", u"Last", u"Ultimo prezzo", kFieldLastPrice, kRight, true, true},
    {"code", u"Codice", u"Codice", -1, kLeft, true, false},
    {"net", u"Var. netta", u"Var. netta", kFieldNetChange, kRight, false, false},
    {"bid", u"Acq", u"Migliore Acq.", kFieldBid, kRight, false, true},
    {"bidqty", u"Qtà Acq", u"Qtà Migliore Acq.", kFieldBidQuantity, kRight, false, false},
    {"ask", u"Ven", u"Migliore Vend.", kFieldAsk, kRight, false, true},
    {"askqty", u"Qtà Ven", u"Qtà Migliore Vend.", kFieldAskQuantity, kRight, false, false},
    {"time", u"Orario", u"Orario", kFieldTradeTime, kRight, true, false},
    {"qty", u"Quantità", u"Quantità", kFieldLastQuantity, kRight, true, false},
    {"phase", u"Fase/Stato", u"Fase/Stato", kFieldPhase, kLeft, false, false},
    {"open", u"Apertura", u"Apertura", kFieldOpen, kRight, false, false},
    {"low", u"Prezzo min", u"Prezzo min", kFieldLow, kRight, false, false},
    {"high", u"Prezzo max", u"Prezzo max", kFieldHigh, kRight, false, false},
    {"volume", u"Vol.Totale", u"Vol.Totale", kFieldTotalVolume, kRight, true, false},
    {"trades", u"Contratti", u"Contratti", kFieldTradeCount, kRight, false, false},
    {"turnover", u"Controvalore", u"Controvalore", kFieldTurnover, kRight, false, false},
    {"official", u"Pr.Ufficiale", u"Pr.Ufficiale", kFieldOfficialPrice, kRight, false, false},
    {"reference", u"Pr.Riferimento", u"Pr.Riferimento", kFieldReferencePrice, kRight, false, false},
    {"control", u"Pr.Controllo", u"Pr.Controllo", kFieldControlPrice, kRight, false, false},
    {"closing", u"Pr.Chiusura", u"Pr.Chiusura", kFieldClosingPrice, kRight, false, false},
    {"nextopen", u"Apert.Success.", u"Apert.Success.", kFieldNextOpening, kRight, false, false},
    {"positions", u"Posiz. aperte", u"Posiz. aperte", kFieldOpenPositions, kRight, false, false},
    {"date", u"Data U.P.V.", u"Data U.P.V.", kFieldPriceDate, kRight, false, false},
    // The holding's: the market value and the profit follow the last price, which the rows'
    // subscription brings; today's change follows the net change, which only the details' does.
    {"heldqty", u"Qtà posseduta", u"Quantità posseduta", -1, kRight, true, false},
    {"cost", u"Pr. di carico", u"Prezzo di carico", -1, kRight, true, false},
    {"value", u"Val. mercato", u"Valore di mercato", -1, kRight, true, false},
    {"profit", u"Utile/Perdita", u"Utile/Perdita", -1, kRight, true, false},
    {"profitpct", u"Utile/Perdita %", u"Utile/Perdita %", -1, kRight, true, false},
    {"daychange", u"Var. giorno", u"Var. giorno della posizione", -1, kRight, false, false},
};

int QuoteColumnOfKey(std::string_view key) {
    for (int c = 0; c < kQuoteColumnCount; ++c) {
        if (kQuoteColumns[c].key == key) {
            return c;
        }
    }
    return -1;
}

int QuoteColumnOfField(int field) {
    if (field == kFieldName) {
        return -1;  // the name is set by the refill, never by a record
    }
    for (int c = 0; c < kQuoteColumnCount; ++c) {
        if (kQuoteColumns[c].field == field) {
            return c;
        }
    }
    return -1;
}

std::u16string QuoteCellText(const Instrument& instrument, int column) {
    switch (column) {
        case kColumnCode:
            return ToWide(instrument.Code() != nullptr ? instrument.Code() : "");
        case kColumnTrend:
            return std::u16string(
                1, static_cast<char16_t>(static_cast<unsigned char>(instrument.trend)));
        case kColumnBid:
            return FormatNumber(instrument.bestBid, kShowZero, -1);
        case kColumnAsk:
            return FormatNumber(instrument.bestAsk, kShowZero, -1);
        case kColumnBidQuantity:
            return FormatNumber(instrument.bestBidQuantity, kPlainDigits, -1);
        case kColumnAskQuantity:
            return FormatNumber(instrument.bestAskQuantity, kPlainDigits, -1);
        default:
            return IsQuoteColumn(column) && !IsHoldingColumn(column)
                       ? DetailsText(instrument, kQuoteColumns[column].field)
                       : std::u16string();
    }
}

int CompareQuoteCells(const Instrument& a, const Instrument& b, int column) {
    switch (column) {
        case kColumnName:
            return CompareTextNoCase(a.Name(), b.Name());
        case kColumnCode:
            return std::strcmp(a.Code() != nullptr ? a.Code() : "",
                               b.Code() != nullptr ? b.Code() : "");
        case kColumnTrend:
            return 0;
        case kColumnTime:
            return std::memcmp(a.tradeTime, b.tradeTime, sizeof a.tradeTime);
        case kColumnPhase:
            return CompareAreas(a.phaseText, b.phaseText);
        case kColumnPriceDate:
            return SortableDate(a.priceDate).compare(SortableDate(b.priceDate));
        default:
            return IsQuoteColumn(column) ? CompareNumbers(ValueOf(a, column), ValueOf(b, column))
                                         : 0;
    }
}
