// The details pane's texts without a window: the value rows of each market class, the text of
// each field, the book's forms and rows by market and profile, and the book's cells.
#include "ui/DetailsText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "core/NumberText.h"

namespace {

class DetailsTextTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSeparators(); }
};

std::vector<std::u16string> LabelsOf(std::uint16_t detailsClass) {
    std::vector<std::u16string> labels;
    for (const DetailsRow& row : kDetailsRows) {
        if (ShowsRow(row, detailsClass)) {
            labels.emplace_back(row.label);
        }
    }
    return labels;
}

TEST_F(DetailsTextTest, EachMarketClassShowsItsRows) {
    const struct {
        const char* code;
        std::uint16_t detailsClass;
        std::size_t rows;
        const char16_t* onlyHere;  // a row this class shows and the other class does not
    } cases[] = {
        {"99X", kClassOther, 17, nullptr},
        {"1", kClassOther, 17, nullptr},
        {nullptr, kClassOther, 17, nullptr},
        {"11F", kClassShares, 19, u"Fase/Stato"},
        {"27F", kClassShares, 19, u"Apert.Success."},
        {"26F", kClassShares, 19, u"Fase/Stato"},
        {"17F", kClassShares, 19, u"Apert.Success."},
        {"30F", kClassDerivatives, 20, u"Posiz. aperte"},
        {"12B", kClassBonds, 21, u"Data U.P.V."},
    };
    const std::vector<std::u16string> other = LabelsOf(kClassOther);
    for (const auto& c : cases) {
        const std::uint16_t detailsClass = DetailsClassOf(c.code);
        EXPECT_EQ(detailsClass, c.detailsClass) << (c.code ? c.code : "(none)");
        const std::vector<std::u16string> labels = LabelsOf(detailsClass);
        EXPECT_EQ(labels.size(), c.rows) << (c.code ? c.code : "(none)");
        EXPECT_EQ(labels.front(), u"Nome");
        EXPECT_EQ(labels[4], u"Quantità");
        if (c.onlyHere != nullptr) {
            EXPECT_NE(std::find(labels.begin(), labels.end(), c.onlyHere), labels.end());
            EXPECT_EQ(std::find(other.begin(), other.end(), c.onlyHere), other.end());
        }
    }
    EXPECT_EQ(
        LabelsOf(kClassBonds),
        (std::vector<std::u16string>{
            u"Nome",       u"Ultimo prezzo",  u"Tendenza",     u"Orario",       u"Quantità",
            u"Variaz. %",  u"Var. netta",     u"Fase/Stato",   u"Apertura",     u"Prezzo min",
            u"Prezzo max", u"Vol.Totale",     u"Contratti",    u"Controvalore", u"Pr.Ufficiale",
            u"U.P.V.",     u"Pr.Riferimento", u"Pr.Controllo", u"Pr.Chiusura",  u"Apert.Success.",
            u"Data U.P.V."}));
}

TEST_F(DetailsTextTest, EachFieldHasItsText) {
    Instrument item("12B=BTP ITALIA");
    item.lastPrice = 1234.5;
    item.officialPrice = 101.25;
    item.percentChange = 1.234;
    item.netChange = -0.5;
    item.lastQuantity = 0;
    item.totalVolume = 1500000;
    item.openPositions = 7;
    item.tradeTime[0] = 'M';
    item.tradeTime[1] = '@' + 45;
    item.tradeTime[2] = '@';
    std::memcpy(item.phaseText, "Asta di chiusura", 17);
    std::memcpy(item.priceDate, "31/12/05", 9);
    const struct {
        int field;
        const char16_t* text;
    } cases[] = {
        {kFieldName, u"Btp Italia"},
        {kFieldLastPrice, u"1.234,5"},
        {kFieldOfficialPrice, u"101,25"},
        {kFieldPercentChange, u"+1,23"},
        {kFieldNetChange, u"-0,5"},
        {kFieldLastQuantity, u"0"},  // a price form: zero reads as zero
        {kFieldTotalVolume, u"1.500.000"},
        {kFieldOpenPositions, u"7"},
        {kFieldOpen, u"0"},
        {kFieldTradeTime, u"13:45:00"},
        {kFieldPhase, u"Asta di chiusura"},
        {kFieldPriceDate, u"31/12/05"},
        // The book's ids and unknown ones have no row and no text.
        {kFieldAsk, u""},
        {kFieldBook, u""},
        {26, u""},
        {-1, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetailsText(item, c.field), c.text) << c.field;
    }
    const struct {
        char trend;
        const char16_t* text;
    } trends[] = {
        {'+', u"Aumento"}, {'-', u"Diminuzione"}, {'=', u"Stabile"}, {' ', u""}, {'x', u""}};
    for (const auto& t : trends) {
        item.trend = t.trend;
        EXPECT_EQ(DetailsText(item, kFieldTrend), t.text) << t.trend;
    }
    // Areas the feed filled to the last byte are read no further.
    std::memset(item.phaseText, 'A', sizeof item.phaseText);
    EXPECT_EQ(DetailsText(item, kFieldPhase).size(), sizeof item.phaseText);
}

std::vector<std::u16string> HeadersOf(std::span<const BookColumn> columns) {
    std::vector<std::u16string> headers;
    for (const BookColumn& column : columns) {
        headers.emplace_back(column.header);
    }
    return headers;
}

TEST_F(DetailsTextTest, TheBooksFormAndRowsFollowTheMarketAndTheProfile) {
    const std::vector<std::u16string> six{u"N.", u"Qtà", u"Acq", u"Ven", u"Qtà", u"N."};
    const std::vector<std::u16string> four{u"Qtà", u"Acq", u"Ven", u"Qtà"};
    const struct {
        const char* codeName;
        bool showBook;
        const std::vector<std::u16string>& headers;
        int rows;
    } cases[] = {
        {"11F=AZIONE", true, six, 5},   {"12B=BTP", true, six, 5},
        {"27F=AZIONE", true, six, 5},   {"30F=FUTURE", true, four, 5},
        {"99X=ALTRO", true, four, 1},   {"11F=AZIONE", false, four, 1},
        {"30F=FUTURE", false, four, 1}, {"1=CORTO", true, four, 1},
    };
    for (const auto& c : cases) {
        const Instrument item(c.codeName);
        EXPECT_EQ(HeadersOf(BookColumnsOf(c.showBook, item.bookColumns)), c.headers)
            << c.codeName << " " << c.showBook;
        EXPECT_EQ(BookRowsOf(c.showBook, item.Code()), c.rows) << c.codeName << " " << c.showBook;
    }
    EXPECT_EQ(BookRowsOf(true, nullptr), 1);
    // The six columns: bid orders, quantity and price, then the ask side mirrored.
    const std::vector<BookValue> values{BookValue::kBidOrders,   BookValue::kBidQuantity,
                                        BookValue::kBidPrice,    BookValue::kAskPrice,
                                        BookValue::kAskQuantity, BookValue::kAskOrders};
    for (std::size_t c = 0; c < values.size(); ++c) {
        EXPECT_EQ(kSixColumnBook[c].value, values[c]) << c;
    }
}

TEST_F(DetailsTextTest, BookCellsShowZerosForPricesAndDashesForNoQuantity) {
    const BookLevel empty{};
    const BookLevel level{10.5, 1500, 3, 10.75, 2000, 4};
    const BookLevel large{1234.5, 1234567, 1200, 0.0125, 25000, 0};
    const struct {
        BookValue value;
        const char16_t* empty;
        const char16_t* level;
        const char16_t* large;
    } cases[] = {
        {BookValue::kBidOrders, u"0", u"3", u"1.200"},
        {BookValue::kBidQuantity, u"---", u"1500", u"1234567"},
        {BookValue::kBidPrice, u"0", u"10,5", u"1.234,5"},
        {BookValue::kAskPrice, u"0", u"10,75", u"0,0125"},
        {BookValue::kAskQuantity, u"---", u"2000", u"25000"},
        {BookValue::kAskOrders, u"0", u"4", u"0"},
    };
    for (const auto& c : cases) {
        const int column = static_cast<int>(c.value);
        EXPECT_EQ(BookText(empty, c.value), c.empty) << column;
        EXPECT_EQ(BookText(level, c.value), c.level) << column;
        EXPECT_EQ(BookText(large, c.value), c.large) << column;
    }
}

}  // namespace
