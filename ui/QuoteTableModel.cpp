// The quote list's model: rows from the CurrentTable, the index by code, texts on demand, quote
// lines into the rows' Instruments with their changes gathered per frame, and the fade.
#include "ui/QuoteTableModel.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/Instrument.h"
#include "core/KeyHash.h"
#include "core/NumberText.h"
#include "feed/QuoteLineParser.h"
#include "ui/Holdings.h"
#include "ui/QtText.h"
#include "ui/QuoteDetailsTarget.h"
#include "ui/Tables.h"

namespace {

// Changed rows at most this far apart are announced as one range: one announcement for the
// rows of a screen, without re-announcing a whole large table for two rows far apart.
constexpr int kRangeGap = 32;

// Under the run's secret key: a server can't send a table of codes that share a slot and make
// every quote line's lookup walk them.
std::size_t HashOfCode(std::string_view code) {
    return static_cast<std::size_t>(KeyHash(code));
}

QString Wide(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

QuoteTableModel::QuoteTableModel(Tables& tables, QObject* parent)
    : QAbstractTableModel(parent), tables_(tables) {
    announceTimer_.setSingleShot(true);
    announceTimer_.setTimerType(Qt::PreciseTimer);
    connect(&announceTimer_, &QTimer::timeout, this, &QuoteTableModel::AnnounceChanges);
    fadeTimer_.setInterval(kFadeIntervalMs);
    connect(&fadeTimer_, &QTimer::timeout, this, &QuoteTableModel::FadeTickDue);
    connect(&tables_, &Tables::TableAboutToChange, this, &QuoteTableModel::OnTableAboutToChange);
    connect(&tables_, &Tables::TableChanged, this, &QuoteTableModel::OnTableChanged);
}

void QuoteTableModel::OnTableAboutToChange() {
    // The rows point to the table's Instruments: they go before any of them does.
    if (!resetting_) {
        beginResetModel();
        resetting_ = true;
    }
    ClearRows();
}

void QuoteTableModel::OnTableChanged() {
    // The rows come back with the refill that follows, under the new title.
    if (resetting_) {
        resetting_ = false;
        endResetModel();
    }
}

void QuoteTableModel::ClearRows() {
    rows_.clear();
    slots_.clear();
    changedRows_.clear();
    fadedRows_.clear();
    dirtyColumns_ = 0;
    announceTimer_.stop();
}

void QuoteTableModel::IndexRows() {
    slots_.clear();
    if (rows_.empty()) {
        return;
    }
    const std::size_t size = std::bit_ceil(rows_.size() * 2);
    slots_.assign(size, -1);
    const std::size_t mask = size - 1;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const char* code = rows_[row].instrument->Code();
        if (code == nullptr) {
            continue;
        }
        for (std::size_t slot = HashOfCode(code) & mask;; slot = (slot + 1) & mask) {
            const std::int32_t held = slots_[slot];
            if (held < 0) {
                slots_[slot] = static_cast<std::int32_t>(row);
                break;
            }
            // The first row of a code wins.
            if (std::strcmp(rows_[static_cast<std::size_t>(held)].instrument->Code(), code) == 0) {
                break;
            }
        }
    }
}

void QuoteTableModel::Refill(std::string_view title) {
    if (!resetting_) {
        beginResetModel();
    }
    resetting_ = false;
    ClearRows();
    title_ = Wide(ToWide(title));
    const KeyedList& table = tables_.CurrentTable();
    rows_.reserve(static_cast<std::size_t>(table.Count()));
    for (int i = 0; i < table.Count(); ++i) {
        if (auto* instrument = static_cast<Instrument*>(table.ObjectAt(i))) {
            rows_.push_back(Row{instrument});
        }
    }
    rows_.shrink_to_fit();
    IndexRows();
    endResetModel();
    fadeTimer_.start();
    if (refillHook_) {
        refillHook_();
    }
    emit Refilled();
}

int QuoteTableModel::RowOfCode(std::string_view code) const {
    if (slots_.empty()) {
        return -1;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = HashOfCode(code) & mask;; slot = (slot + 1) & mask) {
        const std::int32_t row = slots_[slot];
        if (row < 0) {
            return -1;
        }
        const char* held = rows_[static_cast<std::size_t>(row)].instrument->Code();
        if (std::string_view(held) == code) {
            return row;
        }
    }
}

Instrument* QuoteTableModel::InstrumentAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        return nullptr;
    }
    return rows_[static_cast<std::size_t>(row)].instrument;
}

void QuoteTableModel::MarkChanged(int row, int column) {
    Row& changed = rows_[static_cast<std::size_t>(row)];
    const std::uint32_t bit = 1u << column;
    changed.state |= bit;
    if ((changed.state & kDirty) == 0) {
        changed.state |= kDirty;
        changedRows_.push_back(row);
    }
    dirtyColumns_ |= bit;
}

namespace {

// A best price's flash after a record wrote it: in the direction of the change, grey when it
// came again unchanged or for the first time.
void FlashPrice(double before, double now, bool hadValue, std::uint8_t& step, char& trend) {
    trend = !hadValue || now == before ? (hadValue ? '=' : ' ') : (now > before ? '+' : '-');
    step = static_cast<std::uint8_t>(kFadeSteps);
}

}  // namespace

void QuoteTableModel::ApplyQuoteLine(const char* line, int length, QuoteDetailsTarget* details) {
    Instrument* shown = details != nullptr ? details->DetailsInstrument() : nullptr;
    BookLevel* book = shown != nullptr ? details->DetailsBook() : nullptr;
    QuoteTarget target;
    int row = -1;
    bool isDetails = false;
    ForEachQuoteRecord(line, length, [&](const char* record, int recordLength) {
        if (record[0] == 'a') {
            char code[kMaxQuoteCodeLength + 1];
            row = QuoteRecordCode(record, recordLength, code) ? RowOfCode(code) : -1;
            target.instrument =
                row >= 0 ? rows_[static_cast<std::size_t>(row)].instrument : nullptr;
            isDetails = row >= 0 && shown != nullptr && shown->Code() != nullptr &&
                        std::strcmp(shown->Code(), code) == 0;
            // The book is the details' instrument's: rows subscribed in full bring books of
            // their own, which must not overwrite it.
            target.book = isDetails ? book : nullptr;
            target.detailsShown = isDetails;
            return;
        }
        if (target.instrument == nullptr) {
            return;
        }
        Row& changed = rows_[static_cast<std::size_t>(row)];
        const double bid = target.instrument->bestBid;
        const double ask = target.instrument->bestAsk;
        const QuoteRecordChanges changes = ApplyQuoteRecord(record, recordLength, target);
        for (int i = 0; i < changes.fieldCount; ++i) {
            const int field = changes.fields[i];
            if (field == kFieldBid) {
                FlashPrice(bid, target.instrument->bestBid,
                           (changed.state & (1u << kColumnBid)) != 0, changed.bidStep,
                           changed.bidTrend);
            } else if (field == kFieldAsk) {
                FlashPrice(ask, target.instrument->bestAsk,
                           (changed.state & (1u << kColumnAsk)) != 0, changed.askStep,
                           changed.askTrend);
            }
            const int column = QuoteColumnOfField(field);
            if (column >= 0) {
                MarkChanged(row, column);
            }
        }
        if (isDetails) {
            for (int i = 0; i < changes.fieldCount; ++i) {
                details->RefreshDetailsField(changes.fields[i]);
            }
        }
    });
    ScheduleAnnouncement();
}

void QuoteTableModel::ScheduleAnnouncement() {
    if (changedRows_.empty() && fadedRows_.empty()) {
        return;
    }
    const qint64 since = sinceAnnouncement_.isValid() ? sinceAnnouncement_.nsecsElapsed() : -1;
    if (since < 0 || since >= kFrameNs) {
        AnnounceChanges();
    } else if (!announceTimer_.isActive()) {
        announceTimer_.start(static_cast<int>((kFrameNs - since + 999'999) / 1'000'000));
    }
}

void QuoteTableModel::AnnounceChanges() {
    announceTimer_.stop();
    if (changedRows_.empty() && fadedRows_.empty()) {
        return;
    }
    sinceAnnouncement_.start();
    // A fade step repaints its cells alone.
    static const QList<int> kFadeRoles{kFadeStepRole, Qt::BackgroundRole};
    std::vector<int> faded;
    faded.swap(fadedRows_);
    for (int row : faded) {
        Row& fading = rows_[static_cast<std::size_t>(row)];
        auto announce = [&](int column) {
            const QModelIndex cell = index(row, column);
            emit dataChanged(cell, cell, kFadeRoles);
        };
        if ((fading.state & kFadedLast) != 0) {
            announce(kTrendColumn);
            announce(kLastColumn);
        }
        if ((fading.state & kFadedBid) != 0) {
            announce(kColumnBid);
        }
        if ((fading.state & kFadedAsk) != 0) {
            announce(kColumnAsk);
        }
        fading.state &= ~kFadedAny;
    }
    std::vector<int> changed;
    changed.swap(changedRows_);
    std::uint32_t columns = dirtyColumns_;
    dirtyColumns_ = 0;
    // A holding's values follow the last price and the net change.
    if (holdings_ != nullptr && !holdings_->IsEmpty() &&
        (columns & ((1u << kColumnLast) | (1u << kColumnNetChange))) != 0) {
        columns |= 1u << kColumnDayChange;
    }
    if (changed.empty()) {
        return;
    }
    std::sort(changed.begin(), changed.end());
    // What a quote changes: the texts, the sort keys, and the flash of a new price. One range of
    // columns for the frame: the cells between changed ones are repainted too, which costs less
    // than an announcement for each.
    static const QList<int> kRoles{Qt::DisplayRole, kSortKeyRole, kFadeStepRole, kTrendRole};
    const int from = std::countr_zero(columns);
    const int to = 31 - std::countl_zero(columns);
    std::size_t first = 0;
    while (first < changed.size()) {
        std::size_t last = first;
        while (last + 1 < changed.size() && changed[last + 1] - changed[last] <= kRangeGap) {
            ++last;
        }
        for (std::size_t i = first; i <= last; ++i) {
            rows_[static_cast<std::size_t>(changed[i])].state &= ~kDirty;
        }
        if (columns != 0) {
            emit dataChanged(index(changed[first], from), index(changed[last], to), kRoles);
        }
        first = last + 1;
    }
}

void QuoteTableModel::FadeTick(const std::vector<int>& rows) {
    for (int row : rows) {
        Instrument* instrument = InstrumentAt(row);
        if (instrument == nullptr) {
            continue;
        }
        Row& fading = rows_[static_cast<std::size_t>(row)];
        std::uint32_t stepped = 0;
        if (instrument->fadeStep > 0) {
            --instrument->fadeStep;
            stepped |= kFadedLast;
        }
        if (fading.bidStep > 0) {
            --fading.bidStep;
            stepped |= kFadedBid;
        }
        if (fading.askStep > 0) {
            --fading.askStep;
            stepped |= kFadedAsk;
        }
        if (stepped == 0) {
            continue;
        }
        if ((fading.state & kFadedAny) == 0) {
            fadedRows_.push_back(row);
        }
        fading.state |= stepped;
    }
    // With the frame's quotes: a fade step is no reason for a paint of its own.
    ScheduleAnnouncement();
}

void QuoteTableModel::SetStale(bool stale) {
    if (stale == stale_) {
        return;
    }
    stale_ = stale;
    if (!rows_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1),
                         {kStaleRole, Qt::ForegroundRole, Qt::BackgroundRole});
    }
}

int QuoteTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int QuoteTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString QuoteTableModel::CellText(int index, int column) const {
    if (IsHoldingColumn(column)) {
        return HoldingText(index, column);
    }
    const Row& row = rows_[static_cast<std::size_t>(index)];
    const Instrument& instrument = *row.instrument;
    if (column == kNameColumn) {
        return Wide(ToWide(instrument.DisplayName()));
    }
    if (column == kColumnCode) {
        return Wide(ToWide(instrument.Code() != nullptr ? instrument.Code() : ""));
    }
    // A column shows nothing until the feed has written it since the refill.
    if ((row.state & (1u << column)) == 0) {
        return QString();
    }
    if (column <= kLastColumn) {
        return Wide(QuoteColumnText(instrument, column));
    }
    return QString::fromStdU16String(QuoteCellText(instrument, column));
}

Qt::Alignment QuoteTableModel::ColumnAlignment(int column) {
    const ColumnAlign align = kQuoteColumns[column].align;
    const Qt::Alignment horizontal = align == ColumnAlign::kLeft     ? Qt::AlignLeft
                                     : align == ColumnAlign::kCentre ? Qt::AlignHCenter
                                                                     : Qt::AlignRight;
    return horizontal | Qt::AlignVCenter;
}

bool QuoteTableModel::ReadCell(int row, int column, CellView& cell) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount) {
        return false;
    }
    const Row& shown = rows_[static_cast<std::size_t>(row)];
    cell.text = CellText(row, column);
    cell.alignment = ColumnAlignment(column);
    cell.fadeStep = column == kColumnBid   ? shown.bidStep
                    : column == kColumnAsk ? shown.askStep
                                           : shown.instrument->fadeStep;
    cell.trend = column == kColumnBid   ? shown.bidTrend
                 : column == kColumnAsk ? shown.askTrend
                                        : shown.instrument->trend;
    cell.stale = stale_;
    return true;
}

QVariant QuoteTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const Instrument& instrument = *row.instrument;
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return CellText(index.row(), column);
        case Qt::TextAlignmentRole:
            return static_cast<int>(ColumnAlignment(column));
        case kInstrumentRole:
            return QVariant::fromValue(static_cast<void*>(row.instrument));
        case kFadeStepRole:
            return column == kColumnBid   ? row.bidStep
                   : column == kColumnAsk ? row.askStep
                                          : instrument.fadeStep;
        case kTrendRole:
            return static_cast<int>(column == kColumnBid   ? row.bidTrend
                                    : column == kColumnAsk ? row.askTrend
                                                           : instrument.trend);
        case kStaleRole:
            return stale_;
        default:
            return {};
    }
}

// --- Holdings.

void QuoteTableModel::SetHoldings(const Holdings* holdings) {
    if (holdings == holdings_) {
        return;
    }
    disconnect(holdingsChanged_);
    holdings_ = holdings;
    if (holdings_ != nullptr) {
        holdingsChanged_ = connect(holdings_, &Holdings::Changed, this, [this] {
            if (!rows_.empty()) {
                emit dataChanged(index(0, kColumnHeldQuantity),
                                 index(rowCount() - 1, kColumnDayChange), {Qt::DisplayRole});
            }
        });
    }
    if (!rows_.empty()) {
        emit dataChanged(index(0, kColumnHeldQuantity), index(rowCount() - 1, kColumnDayChange),
                         {Qt::DisplayRole});
    }
}

const Holding* QuoteTableModel::HoldingAt(int row) const {
    const Instrument* instrument = InstrumentAt(row);
    return instrument != nullptr && holdings_ != nullptr && instrument->Code() != nullptr
               ? holdings_->Find(instrument->Code())
               : nullptr;
}

HoldingValues QuoteTableModel::HoldingValuesAt(int row) const {
    const Holding* holding = HoldingAt(row);
    if (holding == nullptr) {
        return {};
    }
    const Instrument* instrument = InstrumentAt(row);
    const std::uint32_t state = rows_[static_cast<std::size_t>(row)].state;
    // Values of before the refill are no quote of this list's.
    const double last = (state & (1u << kColumnLast)) != 0 ? instrument->lastPrice : 0.0;
    // The net change is known once the price it is measured from has come (the details'
    // subscription brings it); before, the feed leaves it 0.
    return ValuesOfHolding(*holding, last, instrument->netChange,
                           (state & (1u << kColumnNetChange)) != 0 && instrument->changeBase != 0);
}

HoldingTotals QuoteTableModel::Totals() const {
    HoldingTotals totals;
    if (holdings_ == nullptr) {
        return totals;
    }
    for (const Holding& holding : holdings_->All()) {
        const int row = RowOfCode(holding.code);
        if (row >= 0) {
            AddToTotals(totals, holding, HoldingValuesAt(row));
        }
    }
    FinishTotals(totals);
    return totals;
}

QString QuoteTableModel::HoldingText(int row, int column) const {
    const Holding* holding = HoldingAt(row);
    if (holding == nullptr) {
        return {};
    }
    if (column == kColumnHeldQuantity) {
        return Wide(FormatNumber(holding->quantity, kShowZero, -1));
    }
    if (column == kColumnPurchasePrice) {
        return Wide(FormatNumber(holding->price, kShowZero, -1));
    }
    const HoldingValues values = HoldingValuesAt(row);
    const std::optional<double>& value = column == kColumnMarketValue     ? values.marketValue
                                         : column == kColumnProfit        ? values.profit
                                         : column == kColumnProfitPercent ? values.profitPercent
                                                                          : values.dayChange;
    if (!value) {
        return {};
    }
    const std::uint16_t flags = column == kColumnMarketValue
                                    ? kShowZero
                                    : static_cast<std::uint16_t>(kShowZero | kShowPlus);
    return Wide(FormatNumber(*value, flags, 2));
}

QVariant QuoteTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return section == kNameColumn ? title_ : FromUtf16(kQuoteColumns[section].header);
        case Qt::ToolTipRole:
            // The details' labels of the same values.
            return section == kNameColumn ? title_ : FromUtf16(kQuoteColumns[section].label);
        case Qt::TextAlignmentRole:
            return static_cast<int>(ColumnAlignment(section));
        default:
            return {};
    }
}

Qt::ItemFlags QuoteTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}
