// The instrument details view: the value rows by market class, the order book,
// taps.
#include "ui/DetailsView.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "session/LoginSequence.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

platform::WindowHandle DetailsList;
platform::WindowHandle BookList;
Instrument* DetailsInstrument = nullptr;
std::uint16_t DetailsClass = kClassOther;
BookLevel OrderBook[kBookLevels];
int BookRows = 1;

namespace {

constexpr std::uint16_t kTradingClasses = kClassDerivatives | kClassBonds | kClassShares;

}  // namespace

const DetailsRow DetailsRowTable[kDetailsRowCount] = {
    {u"Nome", 0, kAllClasses},
    {u"Ultimo prezzo", 1, kAllClasses},
    {u"Tendenza", 2, kAllClasses},
    {u"Orario", 3, kAllClasses},
    {u"Quantità", 4, kAllClasses},
    {u"Variaz. %", 6, kAllClasses},
    {u"Var. netta", 11, kAllClasses},
    {u"Fase/Stato", 5, kTradingClasses},
    {u"Apertura", 12, kAllClasses},
    {u"Prezzo min", 14, kAllClasses},
    {u"Prezzo max", 15, kAllClasses},
    {u"Vol.Totale", 16, kAllClasses},
    {u"Contratti", 17, kAllClasses},
    {u"Controvalore", 18, kAllClasses},
    {u"Pr.Ufficiale", 19, kAllClasses},
    {u"U.P.V.", 19, kClassBonds},
    {u"Pr.Riferimento", 20, kAllClasses},
    {u"Pr.Controllo", 21, kAllClasses},
    {u"Pr.Chiusura", 22, kAllClasses},
    {u"Apert.Success.", 23, kTradingClasses},
    {u"Posiz. aperte", 24, kClassDerivatives},
    {u"Data U.P.V.", 25, kClassBonds},
};

namespace {

// The client area the lists are laid out in, and whether a showing without the
// book permission has moved them to the layout with the taller value list.
platform::WindowHandle Parent;
platform::Rect LayoutArea;
bool SecondLayout = false;

// DetailsText's area.
char16_t DetailsTextArea[128];

// Codes whose book has five levels when the profile allows the book.
bool HasDeepBook(const char* code) {
    if (code == nullptr || std::strlen(code) < 2) {
        return false;
    }
    const std::string_view prefix(code, 2);
    return prefix == "11" || prefix == "27" || prefix == "26" || prefix == "30" || prefix == "17" ||
           prefix == "12";
}

void PlaceLists() {
    const int height = LayoutArea.bottom - 24;
    const int half = height / 2;
    const int width = LayoutArea.right;
    // The first layout gives the book room; the second, used when no book is
    // allowed, gives it to the value rows.
    const int upper = SecondLayout ? half + 103 : half + 48;
    const int lower = SecondLayout ? half - 16 : half - 48;
    platform::MoveReportList(DetailsList, 0, 0, width, upper, false);
    platform::MoveReportList(BookList, 0, upper, width, lower > 0 ? lower : 0, false);
}

// One pixel smaller, as the device's font descriptions count: a positive (cell)
// height loses 2, a negative (character) height loses 1 in size.
int SmallerFontHeight(int height) {
    return height > 0 ? height - 2 : height + 1;
}

void SetSmallerFonts() {
    std::optional<platform::FontDescription> font = platform::ReportListFont(DetailsList);
    if (!font || font->height == 0) {
        return;
    }
    font->height = SmallerFontHeight(font->height);
    if (font->height == 0) {
        return;
    }
    platform::SetReportListFont(DetailsList, *font, true);
    font->height = SmallerFontHeight(font->height);
    if (font->height == 0) {
        return;
    }
    platform::SetReportListFont(BookList, *font, true);
}

const char16_t* KeepText(std::u16string_view text) {
    const std::size_t length = std::min(text.size(), std::size(DetailsTextArea) - 1);
    std::memcpy(DetailsTextArea, text.data(), length * sizeof(char16_t));
    DetailsTextArea[length] = u'\0';
    return DetailsTextArea;
}

const char16_t* PriceText(double value) {
    return KeepText(FormatNumber(value, kShowZero, -1));
}

void BuildBookColumns(int bookColumns) {
    const int width = platform::ReportListPlacement(BookList).Width();
    platform::InsertColumn(BookList, 0, platform::ColumnFormat::Centre, 0, u"");
    using platform::ColumnFormat;
    if (bookColumns > 4) {
        const int b = width / bookColumns;
        platform::InsertColumn(BookList, 1, ColumnFormat::Right, std::max(b - 10, 0), u"N.");
        platform::InsertColumn(BookList, 2, ColumnFormat::Right, b + 10, u"Qtà");
        platform::InsertColumn(BookList, 3, ColumnFormat::Left, b, u"Acq");
        platform::InsertColumn(BookList, 4, ColumnFormat::Left, b, u"Ven");
        platform::InsertColumn(BookList, 5, ColumnFormat::Right, b + 10, u"Qtà");
        platform::InsertColumn(BookList, 6, ColumnFormat::Right, std::max(b - 10, 0), u"N.");
    } else {
        // Four columns: the order counts are there but have no width.
        const int q = width / 4;
        platform::InsertColumn(BookList, 1, ColumnFormat::Centre, 0, u"N.");
        platform::InsertColumn(BookList, 2, ColumnFormat::Centre, q, u"Qtà");
        platform::InsertColumn(BookList, 3, ColumnFormat::Centre, q, u"Acq");
        platform::InsertColumn(BookList, 4, ColumnFormat::Centre, q, u"Ven");
        platform::InsertColumn(BookList, 5, ColumnFormat::Centre, q, u"Qtà");
        platform::InsertColumn(BookList, 6, ColumnFormat::Centre, 0, u"N.");
    }
}

void DropRowsAndColumns(platform::WindowHandle list) {
    platform::DeleteAllRows(list);
    while (platform::DeleteColumn(list, 0)) {
    }
}

}  // namespace

std::uint16_t DetailsClassOf(const char* code) {
    if (code == nullptr || std::strlen(code) < 2) {
        return kClassOther;
    }
    const std::string_view prefix(code, 2);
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

void CreateDetailsView(platform::WindowHandle parent, const platform::Rect& clientArea) {
    Parent = parent;
    LayoutArea = clientArea;
    SecondLayout = false;
    DetailsList = CreateReportList(parent, kDetailsListId, false);
    BookList = CreateReportList(parent, kBookListId, true);
    PlaceLists();
    platform::ShowWindow(DetailsList, false);
    platform::ShowWindow(BookList, false);
    SetSmallerFonts();
}

void PlaceDetailsView(const platform::Rect& clientArea) {
    if (!DetailsList && !BookList) {
        return;
    }
    LayoutArea = clientArea;
    PlaceLists();
}

void ResetDetailsView() {
    DetailsList = platform::kNoWindow;
    BookList = platform::kNoWindow;
    DetailsInstrument = nullptr;
    DetailsClass = kClassOther;
    ClearOrderBook();
    BookRows = 1;
    Parent = platform::kNoWindow;
    LayoutArea = {};
    SecondLayout = false;
}

Instrument* CurrentDetailsInstrument() {
    return DetailsInstrument;
}

void ShowDetails(Instrument* instrument) {
    ClearOrderBook();
    DetailsInstrument = instrument;
    platform::ShowWindow(DetailsList, instrument != nullptr);
    platform::ShowWindow(BookList, instrument != nullptr);
    if (instrument == nullptr) {
        return;
    }
    const char* code = instrument->Code();

    int bookColumns = ShowBook ? instrument->bookColumns : 0;
    if (bookColumns == 0) {
        bookColumns = 4;
    }
    platform::SetRedraw(BookList, false);
    DropRowsAndColumns(BookList);
    BuildBookColumns(bookColumns);
    BookRows = ShowBook && HasDeepBook(code) ? kBookLevels : 1;
    DetailsClass = DetailsClassOf(code);
    platform::SetItemCount(BookList, BookRows);
    for (int i = 0; i < BookRows; ++i) {
        platform::InsertRow(BookList, i, u"", 0);
    }
    platform::SetRedraw(BookList, true);
    RefreshBook();

    if (!ShowBook) {
        // The parent's client area as it is now (the window may have been resized
        // since).
        platform::GetClientRect(Parent, &LayoutArea);
        SecondLayout = true;
        PlaceLists();
    }

    platform::SetRedraw(DetailsList, false);
    DropRowsAndColumns(DetailsList);
    const int width = platform::ReportListPlacement(DetailsList).Width();
    platform::InsertColumn(DetailsList, 0, platform::ColumnFormat::Left, 78, u"");
    platform::InsertColumn(DetailsList, 1, platform::ColumnFormat::Left,
                           std::max(width - 78 - 13, 0), u"");
    platform::SetItemCount(DetailsList, 26);
    int row = 0;
    for (const DetailsRow& entry : DetailsRowTable) {
        if ((entry.classes & DetailsClass) != 0) {
            platform::InsertRow(DetailsList, row++, entry.label, entry.fieldId);
        }
    }
    RefreshDetails(0);
    platform::SetRedraw(DetailsList, true);
}

void RefreshDetails(int fieldId) {
    if (fieldId == kBookFieldAsk || fieldId == kBookFieldAskQuantity || fieldId == kBookFieldBid ||
        fieldId == kBookFieldBidQuantity || fieldId == kBookFieldAll) {
        RefreshBook();
        return;
    }
    if (DetailsInstrument == nullptr) {
        return;
    }
    // Every row of the field is written: for bonds the official price is both
    // "Pr.Ufficiale" and "U.P.V.", and both rows show it.
    const int rows = platform::RowCount(DetailsList);
    for (int row = 0; row < rows; ++row) {
        if (platform::RowItemValue(DetailsList, row) == fieldId) {
            platform::SetSubItemText(DetailsList, row, 1, DetailsText(fieldId));
        }
    }
}

void RefreshBook() {
    platform::SetRedraw(BookList, false);
    for (int i = 0; i < BookRows && i < kBookLevels; ++i) {
        const BookLevel& level = OrderBook[i];
        platform::SetSubItemText(BookList, i, 1, FormatNumber(level.bidOrders, kShowZero, -1));
        platform::SetSubItemText(BookList, i, 2, FormatNumber(level.bidQuantity, kPlainDigits, -1));
        platform::SetSubItemText(BookList, i, 3, FormatNumber(level.bidPrice, kShowZero, -1));
        platform::SetSubItemText(BookList, i, 4, FormatNumber(level.askPrice, kShowZero, -1));
        platform::SetSubItemText(BookList, i, 5, FormatNumber(level.askQuantity, kPlainDigits, -1));
        platform::SetSubItemText(BookList, i, 6, FormatNumber(level.askOrders, kShowZero, -1));
    }
    platform::SetRedraw(BookList, true);
}

void ClearOrderBook() {
    for (BookLevel& level : OrderBook) {
        level = BookLevel{};
    }
}

const char16_t* DetailsText(int fieldId) {
    const Instrument* instrument = DetailsInstrument;
    if (instrument == nullptr) {
        return KeepText(u"");
    }
    switch (fieldId) {
        case 0:
            return KeepText(ToWide(instrument->DisplayName()));
        case 1:
            return PriceText(instrument->lastPrice);
        case 2:
            switch (instrument->trend) {
                case '+':
                    return KeepText(u"Aumento");
                case '-':
                    return KeepText(u"Diminuzione");
                case '=':
                    return KeepText(u"Stabile");
                default:
                    return KeepText(u"");
            }
        case 3: {
            char time[48];
            std::snprintf(time, sizeof time, "%02d:%02d:%02d",
                          static_cast<unsigned char>(instrument->tradeTime[0]) - 64,
                          static_cast<unsigned char>(instrument->tradeTime[1]) - 64,
                          static_cast<unsigned char>(instrument->tradeTime[2]) - 64);
            return KeepText(ToWide(time));
        }
        case 4:
            return PriceText(instrument->lastQuantity);
        case 5:
            return KeepText(ToWide(
                std::string_view(instrument->phaseText,
                                 strnlen(instrument->phaseText, sizeof instrument->phaseText))));
        case 6:
            return KeepText(FormatNumber(instrument->percentChange, kShowZero | kShowPlus, 2));
        case 11:
            return KeepText(FormatNumber(instrument->netChange, kShowZero | kShowPlus, -1));
        case 12:
            return PriceText(instrument->openPrice);
        case 14:
            return PriceText(instrument->lowPrice);
        case 15:
            return PriceText(instrument->highPrice);
        case 16:
            return PriceText(instrument->totalVolume);
        case 17:
            return PriceText(instrument->tradeCount);
        case 18:
            return PriceText(instrument->turnover);
        case 19:
            return PriceText(instrument->officialPrice);
        case 20:
            return PriceText(instrument->referencePrice);
        case 21:
            return PriceText(instrument->controlPrice);
        case 22:
            return PriceText(instrument->closingPrice);
        case 23:
            return PriceText(instrument->nextOpening);
        case 24:
            return PriceText(instrument->openPositions);
        case 25:
            return KeepText(ToWide(
                std::string_view(instrument->priceDate,
                                 strnlen(instrument->priceDate, sizeof instrument->priceDate))));
        default:
            return KeepText(u"");
    }
}

platform::LResult HandleDetailsNotify(platform::WindowHandle owner, platform::LParam lParam) {
    if (lParam == 0) {
        return 1;
    }
    const auto* header = reinterpret_cast<const platform::NotifyHeader*>(lParam);
    if (header->code == platform::NM_CLICK) {
        // Anywhere on either list, also below the last row: the menu is the
        // instrument's.
        const auto* click = reinterpret_cast<const platform::ClickNotify*>(lParam);
        ShowInstrumentMenu(owner, header->sender, click->action, DetailsInstrument);
    }
    return 1;
}
