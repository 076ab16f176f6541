// The details view on the null back-end: rows by market class, the book's rows,
// columns and layouts with and without the book permission, refreshes by field
// id, and taps.
#include "ui/DetailsView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "UiFixture.h"
#include "core/NumberText.h"
#include "platform/SystemTime.h"
#include "platform/TickCount.h"
#include "platform/null/NullReportList.h"
#include "ui/ChangeHighlighting.h"
#include "ui/ColumnWidths.h"

namespace {

using namespace platform;

// The main window's client area the view is laid out in: 240 wide, h = 300 -
// 24, half = 138.
constexpr Rect kClient{0, 0, 240, 300};

class DetailsViewTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ASSERT_TRUE(MoveWindow(MainWindow, 0, 0, 240, 300, false));
        CreateDetailsView(MainWindow, kClient);
        ASSERT_TRUE(DetailsList);
        ASSERT_TRUE(BookList);
    }

    // Shows a new Instrument of the CurrentTable made from code=name.
    Instrument* Show(const std::string& codeName) {
        auto* instrument = new Instrument(codeName);
        CurrentTable.Append(instrument->Code(), instrument);
        ShowDetails(instrument);
        return instrument;
    }

    static std::vector<std::u16string> Labels() {
        std::vector<std::u16string> labels;
        for (int row = 0; row < RowCount(DetailsList); ++row) {
            labels.push_back(SubItemText(DetailsList, row, 0));
        }
        return labels;
    }
    static std::u16string ValueOf(std::u16string_view label) {
        for (int row = 0; row < RowCount(DetailsList); ++row) {
            if (SubItemText(DetailsList, row, 0) == label) {
                return SubItemText(DetailsList, row, 1);
            }
        }
        return u"<no row>";
    }
    static std::vector<int> BookWidths() {
        std::vector<int> widths;
        for (int c = 0; c < ColumnCount(BookList); ++c) {
            widths.push_back(GetColumn(BookList, c)->width);
        }
        return widths;
    }
};

TEST_F(DetailsViewTest, StartsHiddenAndPlacedForTheBook) {
    EXPECT_FALSE(IsWindowVisible(DetailsList));
    EXPECT_FALSE(IsWindowVisible(BookList));
    EXPECT_EQ(ReportListPlacement(DetailsList), (Rect{0, 0, 240, 138 + 48}));
    EXPECT_EQ(ReportListPlacement(BookList), (Rect{0, 186, 240, 186 + 90}));
    // Fonts one step smaller each.
    const FontDescription system = *ReportListFont(QuoteListView);
    const auto smaller = [](int h) { return h > 0 ? h - 2 : h + 1; };
    EXPECT_EQ(ReportListFont(DetailsList)->height, smaller(system.height));
    EXPECT_EQ(ReportListFont(BookList)->height, smaller(smaller(system.height)));
}

TEST_F(DetailsViewTest, ShowsTheRowsOfTheInstrumentsMarketClass) {
    const struct {
        const char* codeName;
        std::uint16_t detailsClass;
        int rows;
        const char16_t* presentOnly;
    } cases[] = {
        {"99X=ALTRO", kClassOther, 17, nullptr},
        {"1=CORTO", kClassOther, 17, nullptr},
        {"11F=AZIONE", kClassShares, 19, u"Fase/Stato"},
        {"17F=AZIONE", kClassShares, 19, u"Apert.Success."},
        {"30F=FUTURE", kClassDerivatives, 20, u"Posiz. aperte"},
        {"12B=BTP", kClassBonds, 21, u"Data U.P.V."},
    };
    for (const auto& c : cases) {
        Show(c.codeName);
        EXPECT_TRUE(IsWindowVisible(DetailsList));
        EXPECT_EQ(DetailsClass, c.detailsClass) << c.codeName;
        EXPECT_EQ(RowCount(DetailsList), c.rows) << c.codeName;
        const std::vector<std::u16string> labels = Labels();
        EXPECT_EQ(labels.front(), u"Nome");
        EXPECT_EQ(labels[4], u"Quantità");
        if (c.presentOnly != nullptr) {
            EXPECT_NE(std::find(labels.begin(), labels.end(), c.presentOnly), labels.end());
        }
        // Only the name is filled at first.
        EXPECT_EQ(SubItemText(DetailsList, 1, 1), u"");
    }
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{
                            u"Nome",           u"Ultimo prezzo", u"Tendenza",     u"Orario",
                            u"Quantità",       u"Variaz. %",     u"Var. netta",   u"Fase/Stato",
                            u"Apertura",       u"Prezzo min",    u"Prezzo max",   u"Vol.Totale",
                            u"Contratti",      u"Controvalore",  u"Pr.Ufficiale", u"U.P.V.",
                            u"Pr.Riferimento", u"Pr.Controllo",  u"Pr.Chiusura",  u"Apert.Success.",
                            u"Data U.P.V."}));
    EXPECT_EQ(SubItemText(DetailsList, 0, 1), u"Btp");
    // The labels as wide as the longest of any class, in the list's font; the values take the
    // rest and stretch with the list.
    int labels = ColumnWidthForText(DetailsList, kUpdatedLabel);
    for (const DetailsRow& row : DetailsRowTable) {
        labels = std::max(labels, ColumnWidthForText(DetailsList, row.label));
    }
    EXPECT_GT(labels, ColumnWidthForText(DetailsList, u"Ultimo prezzo") - 1);
    EXPECT_EQ(GetColumn(DetailsList, 0)->width, labels);
    EXPECT_EQ(GetColumn(DetailsList, 1)->width, 240 - labels - 13);
    EXPECT_EQ(null::StretchColumnOf(DetailsList), 1);
    ShowDetails(nullptr);
    EXPECT_EQ(DetailsInstrument, nullptr);
    EXPECT_FALSE(IsWindowVisible(DetailsList));
    EXPECT_FALSE(IsWindowVisible(BookList));
}

TEST_F(DetailsViewTest, BookRowsAndColumnsFollowTheMarketAndTheBookPermission) {
    ShowBook = true;
    Show("11F=AZIONE");  // six book columns
    EXPECT_EQ(BookRows, 5);
    EXPECT_EQ(RowCount(BookList), 5);
    // The device's shares of the width, or the width of the texts in the book's font.
    const int b = 240 / 6;
    const int orders = std::max(b - 10, ColumnWidthForText(BookList, u"9.999"));
    const int quantity = std::max(b + 10, ColumnWidthForText(BookList, u"1.000.000"));
    const int price = std::max(b, ColumnWidthForText(BookList, u"10.000,000"));
    EXPECT_EQ(BookWidths(),
              (std::vector<int>{0, orders, quantity, price, price, quantity, orders}));
    EXPECT_EQ(null::StretchColumnOf(BookList), kBookStretchColumn);
    EXPECT_EQ(GetColumn(BookList, 1)->format, ColumnFormat::Right);
    EXPECT_EQ(GetColumn(BookList, 3)->header, u"Acq");
    EXPECT_EQ(GetColumn(BookList, 3)->format, ColumnFormat::Left);
    EXPECT_EQ(GetColumn(BookList, 5)->header, u"Qtà");
    // The lists keep the place they were made with.
    EXPECT_EQ(ReportListPlacement(BookList).top, 186);

    const int q = 240 / 4;
    const std::vector<int> four{0,
                                0,
                                std::max(q, ColumnWidthForText(BookList, u"1.000.000")),
                                std::max(q, ColumnWidthForText(BookList, u"10.000,000")),
                                std::max(q, ColumnWidthForText(BookList, u"10.000,000")),
                                std::max(q, ColumnWidthForText(BookList, u"1.000.000")),
                                0};
    Show("30F=FUTURE");  // four columns, five levels
    EXPECT_EQ(RowCount(BookList), 5);
    EXPECT_EQ(BookWidths(), four);
    EXPECT_EQ(GetColumn(BookList, 2)->format, ColumnFormat::Centre);

    Show("99X=ALTRO");  // no book for other markets
    EXPECT_EQ(RowCount(BookList), 1);
    EXPECT_EQ(BookWidths(), four);

    ShowBook = false;
    Show("11F=AZIONE");
    EXPECT_EQ(RowCount(BookList), 1);
    EXPECT_EQ(BookWidths(), four);
    EXPECT_EQ(ReportListPlacement(DetailsList), (Rect{0, 0, 240, 138 + 103}));
    EXPECT_EQ(ReportListPlacement(BookList), (Rect{0, 241, 240, 241 + 122}));
    // A new client area keeps the second layout.
    PlaceDetailsView({0, 0, 200, 200});
    EXPECT_EQ(ReportListPlacement(DetailsList), (Rect{0, 0, 200, 88 + 103}));
}

TEST_F(DetailsViewTest, BookColumnsFitTheirShareWhereTheTextsAllowAndKeepTheUsersWidths) {
    ShowBook = true;
    PlaceDetailsView({0, 0, 360, 300});
    Show("11F=AZIONE");
    // The shares (50, 70, 60, 60, 70, 50) would not hold the prices and fit together: the columns
    // with more than their texts need give some of it up.
    const std::vector<int> widths = BookWidths();
    int total = 0;
    for (int c = 1; c <= 6; ++c) {
        total += widths[static_cast<std::size_t>(c)];
    }
    EXPECT_LE(total, 360);
    EXPECT_EQ(widths[3], ColumnWidthForText(BookList, u"10.000,000"));
    EXPECT_GE(widths[1], ColumnWidthForText(BookList, u"9.999"));
    EXPECT_GE(widths[2], ColumnWidthForText(BookList, u"1.000.000"));

    // A width the user set (the shell keeps what HDN_ENDTRACK tells) comes back as it was,
    // however wide the shares.
    RememberColumnWidth(kBookListId, 1, 20);
    struct Forget {
        ~Forget() { RememberColumnWidth(kBookListId, 1, 0); }
    } forget;
    PlaceDetailsView({0, 0, 900, 300});
    for (int showing = 0; showing < 2; ++showing) {
        Show("11G=AZIONE DUE");
        EXPECT_EQ(BookWidths()[1], 20);
        EXPECT_EQ(BookWidths()[2], 900 / 6 + 10);
    }
}

TEST_F(DetailsViewTest, AResizeSharesTheShownBooksColumnsOutAgainKeepingItsTexts) {
    ShowBook = true;
    PlaceDetailsView({0, 0, 900, 300});
    Show("11F=AZIONE");
    OrderBook[0].askPrice = 42.25;
    OrderBook[0].askQuantity = 1500;
    RefreshBook();
    const std::u16string ask = SubItemText(BookList, 0, 4);
    ASSERT_FALSE(ask.empty());
    EXPECT_EQ(BookWidths()[3], 900 / 6);

    // Narrower: the ask side stays in view rather than keeping the wide window's shares.
    PlaceDetailsView({0, 0, 360, 300});
    const std::vector<int> widths = BookWidths();
    int total = 0;
    for (int c = 1; c <= 6; ++c) {
        total += widths[static_cast<std::size_t>(c)];
    }
    EXPECT_LE(total, 360);
    EXPECT_EQ(RowCount(BookList), 5);
    EXPECT_EQ(SubItemText(BookList, 0, 4), ask);
    EXPECT_EQ(GetColumn(BookList, 4)->header, u"Ven");
}

TEST_F(DetailsViewTest, StalePricesAreGreyedWithTheTimeOfTheLastQuoteUntilLiveAgain) {
    ShowBook = true;
    Instrument* shown = Show("11F=AZIONE");
    shown->lastPrice = 42.5;
    RefreshDetails(kFieldLastPrice);
    const int rows = RowCount(DetailsList);
    ASSERT_TRUE(SelectRow(DetailsList, 1));
    // Whether every cell the list draws has its text in colour.
    auto drawnIn = [](WindowHandle list, Colour colour) {
        const null::ListPaint paint = null::PaintReportList(list);
        return !paint.cells.empty() &&
               std::all_of(paint.cells.begin(), paint.cells.end(),
                           [colour](const null::DrawnCell& c) { return c.textColour == colour; });
    };
    EXPECT_TRUE(drawnIn(BookList, 0x000000));

    // The last quote came 5 s ago, and the feed has been silent since.
    LastQuoteTick = GetTickCount() - 5000;
    StaleData = true;
    ShowDetailsStaleness();
    ASSERT_EQ(RowCount(DetailsList), rows + 1);
    EXPECT_EQ(SubItemText(DetailsList, rows, 0), kUpdatedLabel);
    EXPECT_EQ(RowItemValue(DetailsList, rows), kFieldUpdated);
    const SystemTime at = GetLocalTime(5000);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%02u:%02u:%02u", at.hour, at.minute, at.second);
    const std::u16string time = SubItemText(DetailsList, rows, 1);
    ASSERT_EQ(time.size(), 8u);
    // Within a second of it (the clock may tick between the two readings).
    EXPECT_EQ(time.substr(0, 5), ToWide(std::string_view(expected, 5)));
    EXPECT_TRUE(drawnIn(DetailsList, kStaleTextColour));
    EXPECT_TRUE(drawnIn(BookList, kStaleTextColour));
    // Once only, however often asked.
    ShowDetailsStaleness();
    EXPECT_EQ(RowCount(DetailsList), rows + 1);

    // Live again: the row goes, the values and the current row stay.
    StaleData = false;
    ShowDetailsStaleness();
    EXPECT_EQ(RowCount(DetailsList), rows);
    EXPECT_EQ(ValueOf(u"Ultimo prezzo"), FormatNumber(42.5, kShowZero, -1));
    EXPECT_EQ(ValueOf(u"Nome"), u"Azione");
    EXPECT_EQ(SelectedRow(DetailsList), 1);
    EXPECT_TRUE(drawnIn(DetailsList, 0x000000));
}

TEST_F(DetailsViewTest, ABookJustShownReadsZerosAndNoQuantities) {
    ShowBook = true;
    OrderBook[0].bidPrice = 5;  // left from the previous Instrument
    Show("11F=AZIONE");
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(SubItemText(BookList, row, 1), u"0");
        EXPECT_EQ(SubItemText(BookList, row, 2), u"---");
        EXPECT_EQ(SubItemText(BookList, row, 3), u"0");
        EXPECT_EQ(SubItemText(BookList, row, 4), u"0");
        EXPECT_EQ(SubItemText(BookList, row, 5), u"---");
        EXPECT_EQ(SubItemText(BookList, row, 6), u"0");
    }
    OrderBook[1] = {10.5, 1500, 3, 10.75, 2000, 4};
    RefreshDetails(kFieldBook);
    EXPECT_EQ(SubItemText(BookList, 1, 1), u"3");
    EXPECT_EQ(SubItemText(BookList, 1, 2), u"1500");
    EXPECT_EQ(SubItemText(BookList, 1, 3), u"10,5");
    EXPECT_EQ(SubItemText(BookList, 1, 4), u"10,75");
    EXPECT_EQ(SubItemText(BookList, 1, 5), u"2000");
    EXPECT_EQ(SubItemText(BookList, 1, 6), u"4");
}

TEST_F(DetailsViewTest, RefreshWritesTheRowsOfOneFieldOnly) {
    Instrument* bond = Show("12B=BTP");
    bond->officialPrice = 101.25;
    bond->openPositions = 7;
    bond->tradeTime[0] = 'M';
    bond->tradeTime[1] = '@' + 45;
    bond->tradeTime[2] = '@';
    bond->trend = '-';
    std::memcpy(bond->priceDate, "31/12/05", 9);
    for (const DetailsField field : {kFieldOfficialPrice, kFieldOpenPositions, kFieldTradeTime,
                                     kFieldTrend, kFieldPriceDate}) {
        RefreshDetails(field);
    }
    // Both rows of the official price show it.
    EXPECT_EQ(ValueOf(u"Pr.Ufficiale"), u"101,25");
    EXPECT_EQ(ValueOf(u"U.P.V."), u"101,25");
    EXPECT_EQ(ValueOf(u"Orario"), u"13:45:00");
    EXPECT_EQ(ValueOf(u"Tendenza"), u"Diminuzione");
    EXPECT_EQ(ValueOf(u"Data U.P.V."), u"31/12/05");
    EXPECT_EQ(ValueOf(u"Posiz. aperte"), u"<no row>");
    EXPECT_EQ(ValueOf(u"Ultimo prezzo"), u"");  // not refreshed

    Instrument* share = Show("99X=ALTRO");
    share->netChange = -0.5;
    share->percentChange = 1.234;
    RefreshDetails(kFieldNetChange);
    RefreshDetails(kFieldPercentChange);
    EXPECT_EQ(ValueOf(u"Var. netta"), u"-0,5");
    EXPECT_EQ(ValueOf(u"Variaz. %"), u"+1,23");
}

TEST_F(DetailsViewTest, DetailsTextsOfTheFields) {
    Instrument* item = Show("11F=AZIONE");
    const struct {
        char trend;
        const char16_t* text;
    } trends[] = {
        {'+', u"Aumento"}, {'-', u"Diminuzione"}, {'=', u"Stabile"}, {' ', u""}, {'x', u""}};
    for (const auto& t : trends) {
        item->trend = t.trend;
        EXPECT_EQ(std::u16string(DetailsText(kFieldTrend)), t.text) << t.trend;
    }
    std::memcpy(item->phaseText, "Asta di chiusura", 17);
    EXPECT_EQ(std::u16string(DetailsText(kFieldPhase)), u"Asta di chiusura");
    item->lastQuantity = 0;
    EXPECT_EQ(std::u16string(DetailsText(kFieldLastQuantity)), u"0");
    for (int none : {int{kFieldAsk}, int{kFieldBook}, 26, -1}) {
        EXPECT_EQ(std::u16string(DetailsText(none)), u"") << none;
    }
    ShowDetails(nullptr);
    EXPECT_EQ(std::u16string(DetailsText(kFieldName)), u"");
    RefreshDetails(kFieldLastPrice);  // nothing shown: nothing to write
}

TEST_F(DetailsViewTest, ATapAnywhereOpensTheMenuOfTheShownInstrument) {
    Instrument* item = Show("11F=AZIONE");
    ViewSelector = 1;
    null::ScriptMenuChoices({kInstrumentDetails, 0});
    // Below the last row of the book, and on a row of the values.
    EXPECT_EQ(null::Click(BookList, {30, 100}), 1);
    EXPECT_EQ(null::Click(DetailsList, {5, 5}), 1);
    const std::vector<null::TrackedMenu> menus = null::TakeTrackedMenus();
    ASSERT_EQ(menus.size(), 2u);
    std::vector<std::u16string> texts;
    for (const MenuItem& entry : menus[0].items) {
        texts.push_back(entry.text);
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Grafico", u"Imposta Alert...", u"Chiudi"}));
    const std::vector<uitest::PostedMessage> messages = TakePosted();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, 1029u);  // WM_SHOW_TABLE
    EXPECT_EQ(messages[0].lParam, reinterpret_cast<LParam>(item));
    // Other notifications are answered too, and a missing one does nothing.
    EXPECT_EQ(HandleDetailsNotify(MainWindow, 0), 1);
}

}  // namespace
