// The quote list: refill from the CurrentTable, rows by code, visible rows, cell texts, and the
// quote lines that write them.
#include "ui/QuoteListView.h"

#include <algorithm>
#include <cstring>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "feed/QuoteLineParser.h"
#include "ui/ApplicationShell.h"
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

void RefillQuoteList(std::string_view title) {
    platform::KillTimer(MainWindow, kWatchdogTimer);
    platform::KillTimer(MainWindow, kFadeTimer);

    const platform::WindowHandle list = QuoteListView;
    if (list) {
        platform::DeleteAllRows(list);
        while (platform::DeleteColumn(list, 0)) {
        }
        platform::InsertColumn(list, kNameColumn, platform::ColumnFormat::Left, 106, ToWide(title));
        platform::InsertColumn(list, kPercentColumn, platform::ColumnFormat::Right, 47, u"%");
        platform::InsertColumn(list, kTrendColumn, platform::ColumnFormat::Centre, 9, u" ");
        platform::InsertColumn(list, kLastColumn, platform::ColumnFormat::Right, 65, u"Last");

        platform::SetRedraw(list, false);
        const int count = CurrentTable.Count();
        platform::SetItemCount(list, count);
        for (int i = 0; i < count; ++i) {
            auto* instrument = static_cast<Instrument*>(CurrentTable.ObjectAt(i));
            // An entry without an Instrument still gets its row, so that rows stay in
            // the order of the table; it shows nothing and no quote reaches it.
            const char16_t* text = instrument != nullptr ? ToWide(instrument->DisplayName()) : u"";
            platform::InsertRow(list, i, text, reinterpret_cast<platform::ItemValue>(instrument));
        }
        platform::SetRedraw(list, true);
    }

    platform::SetTimer(MainWindow, kWatchdogTimer, kWatchdogPeriodMs);
    platform::SetTimer(MainWindow, kFadeTimer, kFadePeriodMs);
}

int RowOfCode(std::string_view code) {
    return platform::FindRowByValue(QuoteListView, [code](platform::ItemValue value) {
        const auto* instrument = reinterpret_cast<const Instrument*>(value);
        return instrument != nullptr && instrument->Code() != nullptr &&
               std::string_view(instrument->Code()) == code;
    });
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
