// The quote list: refill from the CurrentTable, rows by code, visible rows, cell texts, and the
// quote lines that write them.
#include "ui/QuoteListView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "feed/QuoteLineParser.h"
#include "feed/Subscriptions.h"
#include "ui/ApplicationShell.h"
#include "ui/ColumnWidths.h"
#include "ui/DetailsView.h"
#include "ui/Tables.h"

void InitListViewControls() {}

platform::WindowHandle CreateReportList(platform::WindowHandle parent, int controlId,
                                        bool withHeaders) {
    platform::ReportListSpec spec;
    spec.parent = parent;
    spec.id = controlId;
    spec.headers = withHeaders;
    spec.visible = true;
    return platform::CreateReportList(spec);
}

namespace {

// The first row of each code the list shows, made whenever the rows are made. A look-up checks
// the row it finds, so that a list changed behind it answers as the scan would.
struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view code) const {
        return std::hash<std::string_view>{}(code);
    }
};
std::unordered_map<std::string, int, CodeHash, std::equal_to<>> RowsByCode;
int RowsByCodeCount = -1;  // the list's row count when RowsByCode was made; -1: not made

void IndexRowsByCode() {
    RowsByCode.clear();
    const int rows = platform::RowCount(QuoteListView);
    RowsByCode.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const Instrument* instrument = InstrumentAtRow(row);
        if (instrument != nullptr && instrument->Code() != nullptr) {
            RowsByCode.try_emplace(instrument->Code(), row);  // the first row of a code wins
        }
    }
    RowsByCodeCount = rows;
}

// The rows in the order the list shows the CurrentTable: the table's own, or by the sort column.
std::vector<Instrument*> RowOrder() {
    std::vector<Instrument*> rows;
    const int count = CurrentTable.Count();
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows.push_back(static_cast<Instrument*>(CurrentTable.ObjectAt(i)));
    }
    if (QuoteSortColumn < 0) {
        return rows;
    }
    // Entries without an Instrument go last whichever way the list is sorted: they are set apart
    // before the others are sorted.
    std::stable_partition(rows.begin(), rows.end(), [](Instrument* i) { return i != nullptr; });
    const auto end = std::find(rows.begin(), rows.end(), nullptr);
    auto key = [](const Instrument* a, const Instrument* b) {
        switch (QuoteSortColumn) {
            case kPercentColumn:
                return a->percentChange < b->percentChange;
            case kLastColumn:
                return a->lastPrice < b->lastPrice;
            default: {
                const char* x = a->DisplayName();
                const char* y = b->DisplayName();
                return CompareTextNoCase(x != nullptr ? x : "", y != nullptr ? y : "") < 0;
            }
        }
    };
    if (QuoteSortDescending) {
        std::stable_sort(rows.begin(), end,
                         [&](const Instrument* a, const Instrument* b) { return key(b, a); });
    } else {
        std::stable_sort(rows.begin(), end, key);
    }
    return rows;
}

// Inserts the rows in RowOrder, with the texts of columns 1 to 3 that texts holds for their
// Instruments, and indexes them.
void InsertQuoteRows(const std::map<const Instrument*, std::vector<std::u16string>>& texts) {
    const platform::WindowHandle list = QuoteListView;
    platform::SetRedraw(list, false);
    const std::vector<Instrument*> rows = RowOrder();
    platform::SetItemCount(list, static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Instrument* instrument = rows[i];
        const int row = static_cast<int>(i);
        // An entry without an Instrument still gets its row; it shows nothing and no quote
        // reaches it.
        const char16_t* text = instrument != nullptr ? ToWide(instrument->DisplayName()) : u"";
        platform::InsertRow(list, row, text, reinterpret_cast<platform::ItemValue>(instrument));
        if (auto it = texts.find(instrument); instrument != nullptr && it != texts.end()) {
            for (int column = kPercentColumn; column <= kLastColumn; ++column) {
                platform::SetSubItemText(list, row, column,
                                         it->second[static_cast<std::size_t>(column)]);
            }
        }
    }
    platform::SetRedraw(list, true);
    IndexRowsByCode();
}

// The quote list's columns, each as wide as its widest expected text in the list's font (or as
// the user set it last); the name takes the width the others leave.
struct QuoteColumn {
    platform::ColumnFormat format;
    const char16_t* sample;  // the widest text expected
};
constexpr QuoteColumn kQuoteColumns[] = {
    {platform::ColumnFormat::Left, u"Banca Pop. Di Sondrio"},
    {platform::ColumnFormat::Right, u"+10,00"},
    {platform::ColumnFormat::Centre, u""},
    {platform::ColumnFormat::Right, u"10.000,000"},
};
// The trend picture's width, beside the cell's margins.
constexpr int kTrendPictureWidth = 9;

}  // namespace

int QuoteSortColumn = -1;
bool QuoteSortDescending = false;

void ResetQuoteListView() {
    RowsByCode.clear();
    RowsByCodeCount = -1;
    QuoteSortColumn = -1;
    QuoteSortDescending = false;
}

void RefillQuoteList(std::string_view title) {
    platform::KillTimer(MainWindow, kWatchdogTimer);
    platform::KillTimer(MainWindow, kFadeTimer);

    const platform::WindowHandle list = QuoteListView;
    if (list) {
        platform::DeleteAllRows(list);
        while (platform::DeleteColumn(list, 0)) {
        }
        // A new table comes in its own order.
        QuoteSortColumn = -1;
        QuoteSortDescending = false;
        platform::SetHeaderClicks(list, true);
        const std::u16string header(ToWide(title));
        const char16_t* headers[] = {header.c_str(), u"%", u" ", u"Last"};
        for (int c = kNameColumn; c <= kLastColumn; ++c) {
            const QuoteColumn& column = kQuoteColumns[c];
            // A width the user set comes back as it was; a measured trend column has room for
            // the picture.
            const int width = ColumnWidth(list, kQuoteListId, c, {column.sample, headers[c]},
                                          c == kTrendColumn ? kTrendPictureWidth : 0);
            platform::InsertColumn(list, c, column.format, width, headers[c]);
        }
        platform::SetStretchColumn(list, kNameColumn);
        platform::SetSortMark(list, -1, false);
        InsertQuoteRows({});
    }

    platform::SetTimer(MainWindow, kWatchdogTimer, kWatchdogPeriodMs);
    platform::SetTimer(MainWindow, kFadeTimer, kFadePeriodMs);
}

void SortQuoteList(int column) {
    const platform::WindowHandle list = QuoteListView;
    if (!list || column < kNameColumn || column > kLastColumn || column == kTrendColumn) {
        return;
    }
    QuoteSortDescending = column == QuoteSortColumn && !QuoteSortDescending;
    QuoteSortColumn = column;
    // The rows are made anew in the new order with the texts they showed.
    std::map<const Instrument*, std::vector<std::u16string>> texts;
    const int rows = platform::RowCount(list);
    for (int row = 0; row < rows; ++row) {
        if (const Instrument* instrument = InstrumentAtRow(row)) {
            std::vector<std::u16string>& cells = texts[instrument];
            cells.resize(kLastColumn + 1);
            for (int c = kPercentColumn; c <= kLastColumn; ++c) {
                cells[static_cast<std::size_t>(c)] = platform::SubItemText(list, row, c);
            }
        }
    }
    platform::DeleteAllRows(list);
    InsertQuoteRows(texts);
    platform::SetSortMark(list, QuoteSortColumn, QuoteSortDescending);
    platform::EnsureVisible(list, 0);
    // The rows in view are others now.
    Subscribe(false);
}

int RowOfCode(std::string_view code) {
    if (!QuoteListView) {
        return -1;
    }
    if (RowsByCodeCount != platform::RowCount(QuoteListView)) {
        IndexRowsByCode();
    }
    const auto it = RowsByCode.find(code);
    if (it == RowsByCode.end()) {
        return -1;
    }
    const Instrument* instrument = InstrumentAtRow(it->second);
    if (instrument != nullptr && instrument->Code() != nullptr &&
        std::string_view(instrument->Code()) == code) {
        return it->second;
    }
    // The rows changed without a refill: the scan answers, and the index is made anew.
    IndexRowsByCode();
    const auto again = RowsByCode.find(code);
    return again != RowsByCode.end() ? again->second : -1;
}

Instrument* InstrumentAtRow(int row) {
    const std::optional<platform::ItemValue> value = platform::RowItemValue(QuoteListView, row);
    if (!value) {
        return nullptr;
    }
    return reinterpret_cast<Instrument*>(*value);
}

RowRange VisibleRowRange() {
    const platform::WindowHandle list = QuoteListView;
    if (!list) {
        return {};
    }
    const int rows = platform::RowCount(list);
    const int first = std::clamp(platform::TopIndex(list), 0, rows);
    const int perPage = std::max(platform::RowsPerPage(list), 0);
    return {first, std::min(rows, first + perPage)};
}

bool SetQuoteCellText(int row, int column, std::u16string_view text) {
    if (column < kPercentColumn || column > kLastColumn) {
        return false;
    }
    return platform::SetSubItemText(QuoteListView, row, column, text);
}

// --- Quote lines into the list and the details view.

int CurrentQuoteRow = -1;
Instrument* CurrentQuoteInstrument = nullptr;
bool CurrentIsDetails = false;

namespace {

void NameQuoteInstrument(const char* record, int length) {
    char code[kMaxQuoteCodeLength + 1];
    CurrentQuoteRow = QuoteRecordCode(record, length, code) ? RowOfCode(code) : -1;
    if (CurrentQuoteRow < 0) {
        CurrentQuoteInstrument = nullptr;
        CurrentIsDetails = false;
        return;
    }
    CurrentQuoteInstrument = InstrumentAtRow(CurrentQuoteRow);
    CurrentIsDetails = DetailsInstrument != nullptr && DetailsInstrument->Code() != nullptr &&
                       std::strcmp(DetailsInstrument->Code(), code) == 0;
}

void HandleQuoteRecord(const char* record, int length) {
    if (record[0] == 'a') {
        NameQuoteInstrument(record, length);
        return;
    }
    if (CurrentQuoteRow < 0 || CurrentQuoteInstrument == nullptr) {
        return;
    }
    QuoteTarget target;
    target.instrument = CurrentQuoteInstrument;
    target.book = OrderBook;
    target.detailsShown = DetailsInstrument != nullptr;
    const QuoteRecordChanges changes = ApplyQuoteRecord(record, length, target);
    for (int i = 0; i < changes.columnCount; ++i) {
        const int column = changes.columns[i];
        SetQuoteCellText(CurrentQuoteRow, column, QuoteColumnText(*CurrentQuoteInstrument, column));
    }
    if (CurrentIsDetails) {
        for (int i = 0; i < changes.fieldCount; ++i) {
            RefreshDetails(changes.fields[i]);
        }
    }
}

}  // namespace

void QuoteLineParser(const char* line, int length) {
    CurrentQuoteRow = -1;
    CurrentQuoteInstrument = nullptr;
    CurrentIsDetails = false;
    ForEachQuoteRecord(line, length, HandleQuoteRecord);
}
