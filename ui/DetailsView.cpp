// The instrument details view: the value rows by market class, the order book,
// taps.
#include "ui/DetailsView.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "platform/SystemTime.h"
#include "platform/TickCount.h"
#include "session/LoginSequence.h"
#include "ui/ChangeHighlighting.h"
#include "ui/ColumnWidths.h"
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

namespace {

// The client area the lists are laid out in, and whether a showing without the
// book permission has moved them to the layout with the taller value list.
platform::Rect LayoutArea;
bool SecondLayout = false;
// The book's form (4 or 6 columns) and the list width its columns were shared out for: a resize
// shares them out again, so that a narrower window never hides the ask side.
int BookColumnCount = 0;
int BookColumnsWidth = -1;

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

// The widest texts the book's columns show: order counts, quantities and prices.
constexpr std::u16string_view kOrdersSample = u"9.999";
constexpr std::u16string_view kQuantitySample = u"1.000.000";
constexpr std::u16string_view kPriceSample = u"10.000,000";

// The book's columns in the device's proportions of the list's width, each at least as wide as
// its texts in the book's font (or as the user set it); the empty first column takes what the
// window gains after.
void BuildBookColumns(int bookColumns) {
    const int width = platform::ReportListPlacement(BookList).Width();
    BookColumnCount = bookColumns;
    BookColumnsWidth = width;
    platform::InsertColumn(BookList, 0, platform::ColumnFormat::Centre, 0, u"");
    using platform::ColumnFormat;
    struct BookColumn {
        ColumnFormat format;
        int share;  // of the list's width
        const char16_t* header;
        std::u16string_view sample;
    };
    const bool six = bookColumns > 4;
    const int b = six ? width / bookColumns : width / 4;
    const ColumnFormat price = six ? ColumnFormat::Left : ColumnFormat::Centre;
    const ColumnFormat number = six ? ColumnFormat::Right : ColumnFormat::Centre;
    // Four columns: the order counts are there but have no width.
    const BookColumn columns[] = {
        {number, six ? b - 10 : 0, u"N.", kOrdersSample},
        {number, six ? b + 10 : b, u"Qtà", kQuantitySample},
        {price, b, u"Acq", kPriceSample},
        {price, b, u"Ven", kPriceSample},
        {number, six ? b + 10 : b, u"Qtà", kQuantitySample},
        {number, six ? b - 10 : 0, u"N.", kOrdersSample},
    };
    // A width the user set stays as it was; the others get their share, or what their texts
    // need. When the shares would not fit, they give up what they hold beyond their texts' need.
    int widths[6] = {};
    int needed[6] = {};
    bool user[6] = {};
    int total = 0;
    int totalNeeded = 0;
    for (int c = 0; c < 6; ++c) {
        const BookColumn& column = columns[c];
        const int remembered = RememberedColumnWidth(kBookListId, c + 1);
        user[c] = remembered > 0 && column.share > 0;
        needed[c] = user[c] ? remembered
                    : column.share > 0
                        ? ColumnWidth(BookList, kBookListId, c + 1, {column.header, column.sample})
                        : 0;
        widths[c] = user[c] ? remembered : std::max(column.share, needed[c]);
        total += widths[c];
        totalNeeded += needed[c];
    }
    if (total > width && total > totalNeeded) {
        const int room = std::max(0, width - totalNeeded);
        for (int c = 0; c < 6; ++c) {
            if (!user[c]) {
                widths[c] = needed[c] + (widths[c] - needed[c]) * room / (total - totalNeeded);
            }
        }
    }
    for (int c = 0; c < 6; ++c) {
        platform::InsertColumn(BookList, c + 1, columns[c].format, widths[c], columns[c].header);
    }
    platform::SetStretchColumn(BookList, kBookStretchColumn);
}

void DropColumns(platform::WindowHandle list) {
    while (platform::DeleteColumn(list, 0)) {
    }
}

void DropRowsAndColumns(platform::WindowHandle list) {
    platform::DeleteAllRows(list);
    DropColumns(list);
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
    // The shown book's columns shared out for the new width, its rows and texts kept.
    if (DetailsInstrument != nullptr && BookColumnCount > 0 &&
        platform::ReportListPlacement(BookList).Width() != BookColumnsWidth) {
        platform::SetRedraw(BookList, false);
        DropColumns(BookList);
        BuildBookColumns(BookColumnCount);
        RefreshBook();
        platform::SetRedraw(BookList, true);
    }
}

void ResetDetailsView() {
    DetailsList = platform::kNoWindow;
    BookList = platform::kNoWindow;
    DetailsInstrument = nullptr;
    DetailsClass = kClassOther;
    ClearOrderBook();
    BookRows = 1;
    LayoutArea = {};
    SecondLayout = false;
    BookColumnCount = 0;
    BookColumnsWidth = -1;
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
        // In the area the shell lays the views out in (above the menu bar), which
        // PlaceDetailsView keeps current on every resize: both layouts use the same
        // area, and a resize later moves nothing.
        SecondLayout = true;
        PlaceLists();
    }

    platform::SetRedraw(DetailsList, false);
    DropRowsAndColumns(DetailsList);
    // The labels as wide as the longest of every class (so that the column keeps its width from
    // one instrument to the next) or as the user set it; the values take the rest.
    const int width = platform::ReportListPlacement(DetailsList).Width();
    std::vector<std::u16string_view> labels{kUpdatedLabel};
    for (const DetailsRow& entry : DetailsRowTable) {
        labels.push_back(entry.label);
    }
    const int labelWidth = ColumnWidth(DetailsList, kDetailsListId, 0, labels);
    platform::InsertColumn(DetailsList, 0, platform::ColumnFormat::Left, labelWidth, u"");
    platform::InsertColumn(DetailsList, 1, platform::ColumnFormat::Left,
                           std::max(width - labelWidth - 13, 0), u"");
    platform::SetStretchColumn(DetailsList, 1);
    platform::SetItemCount(DetailsList, 26);
    int row = 0;
    for (const DetailsRow& entry : DetailsRowTable) {
        if ((entry.classes & DetailsClass) != 0) {
            platform::InsertRow(DetailsList, row++, entry.label, entry.fieldId);
        }
    }
    RefreshDetails(kFieldName);
    platform::SetRedraw(DetailsList, true);
    ShowDetailsStaleness();
    // The arrows move through the values at once.
    platform::SetFocus(DetailsList);
}

void RefreshDetails(int fieldId) {
    if (fieldId == kFieldAsk || fieldId == kFieldAskQuantity || fieldId == kFieldBid ||
        fieldId == kFieldBidQuantity || fieldId == kFieldBook) {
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
        case kFieldName:
            return KeepText(ToWide(instrument->DisplayName()));
        case kFieldLastPrice:
            return PriceText(instrument->lastPrice);
        case kFieldTrend:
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
        case kFieldTradeTime: {
            char time[48];
            std::snprintf(time, sizeof time, "%02d:%02d:%02d",
                          static_cast<unsigned char>(instrument->tradeTime[0]) - 64,
                          static_cast<unsigned char>(instrument->tradeTime[1]) - 64,
                          static_cast<unsigned char>(instrument->tradeTime[2]) - 64);
            return KeepText(ToWide(time));
        }
        case kFieldLastQuantity:
            return PriceText(instrument->lastQuantity);
        case kFieldPhase:
            return KeepText(ToWide(
                std::string_view(instrument->phaseText,
                                 strnlen(instrument->phaseText, sizeof instrument->phaseText))));
        case kFieldPercentChange:
            return KeepText(FormatNumber(instrument->percentChange, kShowZero | kShowPlus, 2));
        case kFieldNetChange:
            return KeepText(FormatNumber(instrument->netChange, kShowZero | kShowPlus, -1));
        case kFieldOpen:
            return PriceText(instrument->openPrice);
        case kFieldLow:
            return PriceText(instrument->lowPrice);
        case kFieldHigh:
            return PriceText(instrument->highPrice);
        case kFieldTotalVolume:
            return PriceText(instrument->totalVolume);
        case kFieldTradeCount:
            return PriceText(instrument->tradeCount);
        case kFieldTurnover:
            return PriceText(instrument->turnover);
        case kFieldOfficialPrice:
            return PriceText(instrument->officialPrice);
        case kFieldReferencePrice:
            return PriceText(instrument->referencePrice);
        case kFieldControlPrice:
            return PriceText(instrument->controlPrice);
        case kFieldClosingPrice:
            return PriceText(instrument->closingPrice);
        case kFieldNextOpening:
            return PriceText(instrument->nextOpening);
        case kFieldOpenPositions:
            return PriceText(instrument->openPositions);
        case kFieldPriceDate:
            return KeepText(ToWide(
                std::string_view(instrument->priceDate,
                                 strnlen(instrument->priceDate, sizeof instrument->priceDate))));
        default:
            return KeepText(u"");
    }
}

void ShowDetailsStaleness() {
    if (DetailsInstrument == nullptr || !DetailsList) {
        return;
    }
    const int rows = platform::RowCount(DetailsList);
    const bool shown = rows > 0 && platform::RowItemValue(DetailsList, rows - 1) == kFieldUpdated;
    if (StaleData && LastQuoteTick) {
        const int row = shown ? rows - 1 : rows;
        if (!shown) {
            platform::InsertRow(DetailsList, row, kUpdatedLabel, kFieldUpdated);
        }
        const platform::SystemTime now = platform::GetLocalTime();
        const platform::SystemTime at =
            platform::GetLocalTime(platform::GetTickCount() - *LastQuoteTick);
        char text[48];
        if (at.year == now.year && at.month == now.month && at.day == now.day) {
            std::snprintf(text, sizeof text, "%02u:%02u:%02u", at.hour, at.minute, at.second);
        } else {
            std::snprintf(text, sizeof text, "%02u/%02u/%04u %02u:%02u:%02u", at.day, at.month,
                          at.year, at.hour, at.minute, at.second);
        }
        platform::SetSubItemText(DetailsList, row, 1, ToWide(text));
    } else if (shown) {
        // The list drops rows only all together: the others are made again with their texts and
        // the current row.
        struct KeptRow {
            std::u16string label;
            platform::ItemValue value;
            std::u16string text;
        };
        std::vector<KeptRow> kept;
        for (int row = 0; row + 1 < rows; ++row) {
            kept.push_back({platform::SubItemText(DetailsList, row, 0),
                            platform::RowItemValue(DetailsList, row).value_or(-1),
                            platform::SubItemText(DetailsList, row, 1)});
        }
        const int selected = platform::SelectedRow(DetailsList);
        platform::SetRedraw(DetailsList, false);
        platform::DeleteAllRows(DetailsList);
        for (int row = 0; row + 1 < rows; ++row) {
            const KeptRow& entry = kept[static_cast<std::size_t>(row)];
            platform::InsertRow(DetailsList, row, entry.label, entry.value);
            platform::SetSubItemText(DetailsList, row, 1, entry.text);
        }
        if (selected >= 0 && selected + 1 < rows) {
            platform::SelectRow(DetailsList, selected);
        }
        platform::SetRedraw(DetailsList, true);
    }
    // The texts change colour.
    platform::InvalidateRect(DetailsList, nullptr, false);
    platform::InvalidateRect(BookList, nullptr, false);
}

platform::LResult HandleDetailsNotify(platform::WindowHandle owner, platform::LParam lParam) {
    if (lParam == 0) {
        return 1;
    }
    const auto* header = reinterpret_cast<const platform::NotifyHeader*>(lParam);
    if (header->code == platform::NM_CUSTOMDRAW) {
        auto* paint = reinterpret_cast<platform::CustomDrawNotify*>(lParam);
        if (paint->drawStage == platform::CDDS_PREPAINT) {
            return platform::CDRF_NOTIFYITEMDRAW;
        }
        // The row's colour holds for its cells.
        if (paint->drawStage == platform::CDDS_ITEMPREPAINT && StaleData) {
            paint->textColour = kStaleTextColour;
        }
        return platform::CDRF_DODEFAULT;
    }
    if (header->code == platform::NM_CLICK) {
        // Anywhere on either list, also below the last row: the menu is the
        // instrument's.
        const auto* click = reinterpret_cast<const platform::ClickNotify*>(lParam);
        ShowInstrumentMenu(owner, header->sender, click->action, DetailsInstrument);
    }
    return 1;
}
