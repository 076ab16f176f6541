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
    const auto bit = static_cast<std::uint8_t>(1u << column);
    changed.written |= bit;
    if (changed.dirty == 0) {
        changedRows_.push_back(row);
    }
    changed.dirty |= bit;
}

void QuoteTableModel::ApplyQuoteLine(const char* line, int length, QuoteDetailsTarget* details) {
    Instrument* shown = details != nullptr ? details->DetailsInstrument() : nullptr;
    QuoteTarget target;
    target.book = shown != nullptr ? details->DetailsBook() : nullptr;
    target.detailsShown = shown != nullptr;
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
            return;
        }
        if (target.instrument == nullptr) {
            return;
        }
        const QuoteRecordChanges changes = ApplyQuoteRecord(record, recordLength, target);
        for (int i = 0; i < changes.columnCount; ++i) {
            MarkChanged(row, changes.columns[i]);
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
    // A fade step repaints its two cells alone.
    static const QList<int> kFadeRoles{kFadeStepRole, Qt::BackgroundRole};
    std::vector<int> faded;
    faded.swap(fadedRows_);
    for (int row : faded) {
        rows_[static_cast<std::size_t>(row)].faded = false;
        for (int column : {kTrendColumn, kLastColumn}) {
            const QModelIndex cell = index(row, column);
            emit dataChanged(cell, cell, kFadeRoles);
        }
    }
    std::vector<int> changed;
    changed.swap(changedRows_);
    if (changed.empty()) {
        return;
    }
    std::sort(changed.begin(), changed.end());
    // What a quote changes: the texts, the sort keys, and the flash of a new price.
    static const QList<int> kRoles{Qt::DisplayRole, kSortKeyRole, kFadeStepRole, kTrendRole};
    std::size_t first = 0;
    while (first < changed.size()) {
        std::size_t last = first;
        std::uint8_t columns = rows_[static_cast<std::size_t>(changed[first])].dirty;
        while (last + 1 < changed.size() && changed[last + 1] - changed[last] <= kRangeGap) {
            ++last;
            columns |= rows_[static_cast<std::size_t>(changed[last])].dirty;
        }
        for (std::size_t i = first; i <= last; ++i) {
            rows_[static_cast<std::size_t>(changed[i])].dirty = 0;
        }
        const int from = std::countr_zero(columns);
        const int to = 7 - std::countl_zero(columns);
        emit dataChanged(index(changed[first], from), index(changed[last], to), kRoles);
        first = last + 1;
    }
}

void QuoteTableModel::FadeTick(const std::vector<int>& rows) {
    for (int row : rows) {
        Instrument* instrument = InstrumentAt(row);
        if (instrument == nullptr || instrument->fadeStep <= 0) {
            continue;
        }
        --instrument->fadeStep;
        Row& faded = rows_[static_cast<std::size_t>(row)];
        if (!faded.faded) {
            faded.faded = true;
            fadedRows_.push_back(row);
        }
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

QVariant QuoteTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const Instrument& instrument = *row.instrument;
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            if (column == kNameColumn) {
                return Wide(ToWide(instrument.DisplayName()));
            }
            // A column shows nothing until the feed has written it since the refill.
            if ((row.written & (1u << column)) == 0) {
                return QString();
            }
            return Wide(QuoteColumnText(instrument, column));
        case Qt::TextAlignmentRole:
            return headerData(column, Qt::Horizontal, role);
        case kInstrumentRole:
            return QVariant::fromValue(static_cast<void*>(row.instrument));
        case kFadeStepRole:
            return instrument.fadeStep;
        case kTrendRole:
            return static_cast<int>(instrument.trend);
        case kStaleRole:
            return stale_;
        default:
            return {};
    }
}

QVariant QuoteTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole: {
            static const QString kHeaders[] = {QString(), QStringLiteral("%"), QStringLiteral(" "),
                                               QStringLiteral("Last")};
            return section == kNameColumn ? title_ : kHeaders[section];
        }
        case Qt::ToolTipRole: {
            // The details' labels of the same values.
            static const QString kTips[] = {QString(), QStringLiteral("Variaz. %"),
                                            QStringLiteral("Tendenza"),
                                            QStringLiteral("Ultimo prezzo")};
            return section == kNameColumn ? title_ : kTips[section];
        }
        case Qt::TextAlignmentRole: {
            const Qt::Alignment horizontal = section == kNameColumn    ? Qt::AlignLeft
                                             : section == kTrendColumn ? Qt::AlignHCenter
                                                                       : Qt::AlignRight;
            return static_cast<int>(horizontal | Qt::AlignVCenter);
        }
        default:
            return {};
    }
}

Qt::ItemFlags QuoteTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}
