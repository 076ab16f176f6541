// The details pane's texts: market classes, field texts, the book's forms, rows and cells.
#include "ui/DetailsText.h"

#include <cstdio>
#include <cstring>

#include "core/Instrument.h"
#include "core/NumberText.h"

namespace {

// The first two characters of code, or an empty view for a shorter code or none.
std::string_view PrefixOf(const char* code) {
    if (code == nullptr || code[0] == '\0' || code[1] == '\0') {
        return {};
    }
    return std::string_view(code, 2);
}

// FormatNumber's shared text copied at once.
std::u16string Number(double value, std::uint16_t flags, int decimals) {
    return FormatNumber(value, flags, decimals);
}

std::u16string Price(double value) {
    return Number(value, kShowZero, -1);
}

// A zero-terminated text of a fixed area (it may fill the area without a terminator), converted
// from the program's code page.
template <std::size_t N>
std::u16string AreaText(const char (&area)[N]) {
    return ToWide(std::string_view(area, strnlen(area, N)));
}

}  // namespace

std::uint16_t DetailsClassOf(const char* code) {
    const std::string_view prefix = PrefixOf(code);
    if (prefix == "12") {
        return kClassBonds;
    }
    if (prefix == "11" || prefix == "27" || prefix == "26" || prefix == "17") {
        return kClassShares;
    }
    if (prefix == "30") {
        return kClassDerivatives;
    }
    return kClassOther;
}

bool IsBookField(int fieldId) {
    return fieldId == kFieldAsk || fieldId == kFieldAskQuantity || fieldId == kFieldBid ||
           fieldId == kFieldBidQuantity || fieldId == kFieldBook;
}

std::u16string DetailsText(const Instrument& instrument, int fieldId) {
    switch (fieldId) {
        case kFieldName:
            return ToWide(instrument.DisplayName());
        case kFieldLastPrice:
            return Price(instrument.lastPrice);
        case kFieldTrend:
            switch (instrument.trend) {
                case '+':
                    return u"Aumento";
                case '-':
                    return u"Diminuzione";
                case '=':
                    return u"Stabile";
                default:
                    return {};
            }
        case kFieldTradeTime: {
            // Each character is its value + 64, as the feed sent it.
            char time[48];
            std::snprintf(time, sizeof time, "%02d:%02d:%02d",
                          static_cast<unsigned char>(instrument.tradeTime[0]) - 64,
                          static_cast<unsigned char>(instrument.tradeTime[1]) - 64,
                          static_cast<unsigned char>(instrument.tradeTime[2]) - 64);
            return ToWide(time);
        }
        case kFieldLastQuantity:
            return Price(instrument.lastQuantity);
        case kFieldPhase:
            return AreaText(instrument.phaseText);
        case kFieldPercentChange:
            return Number(instrument.percentChange, kShowZero | kShowPlus, 2);
        case kFieldNetChange:
            return Number(instrument.netChange, kShowZero | kShowPlus, -1);
        case kFieldOpen:
            return Price(instrument.openPrice);
        case kFieldLow:
            return Price(instrument.lowPrice);
        case kFieldHigh:
            return Price(instrument.highPrice);
        case kFieldTotalVolume:
            return Price(instrument.totalVolume);
        case kFieldTradeCount:
            return Price(instrument.tradeCount);
        case kFieldTurnover:
            return Price(instrument.turnover);
        case kFieldOfficialPrice:
            return Price(instrument.officialPrice);
        case kFieldReferencePrice:
            return Price(instrument.referencePrice);
        case kFieldControlPrice:
            return Price(instrument.controlPrice);
        case kFieldClosingPrice:
            return Price(instrument.closingPrice);
        case kFieldNextOpening:
            return Price(instrument.nextOpening);
        case kFieldOpenPositions:
            return Price(instrument.openPositions);
        case kFieldPriceDate:
            return AreaText(instrument.priceDate);
        default:
            return {};
    }
}

std::span<const BookColumn> BookColumnsOf(bool showBook, int bookColumns) {
    if (showBook && bookColumns > 4) {
        return kSixColumnBook;
    }
    return kFourColumnBook;
}

int BookRowsOf(bool showBook, const char* code) {
    if (!showBook) {
        return 1;
    }
    const std::string_view prefix = PrefixOf(code);
    const bool deep = prefix == "11" || prefix == "27" || prefix == "26" || prefix == "30" ||
                      prefix == "17" || prefix == "12";
    return deep ? kBookLevels : 1;
}

std::u16string BookText(const BookLevel& level, BookValue value) {
    switch (value) {
        case BookValue::kBidOrders:
            return Number(level.bidOrders, kShowZero, -1);
        case BookValue::kBidQuantity:
            return Number(level.bidQuantity, kPlainDigits, -1);
        case BookValue::kBidPrice:
            return Number(level.bidPrice, kShowZero, -1);
        case BookValue::kAskPrice:
            return Number(level.askPrice, kShowZero, -1);
        case BookValue::kAskQuantity:
            return Number(level.askQuantity, kPlainDigits, -1);
        case BookValue::kAskOrders:
            return Number(level.askOrders, kShowZero, -1);
    }
    return {};
}
