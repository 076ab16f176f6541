// The quote list's order: the user's sort over the table's rows, kept as quotes change them.
#include "ui/QuoteSortModel.h"

#include "core/Instrument.h"
#include "ui/QuoteColumns.h"
#include "ui/QuoteTableModel.h"

QuoteSortModel::QuoteSortModel(QuoteTableModel& source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
    setSourceModel(&source);
    setSortRole(QuoteTableModel::kSortKeyRole);
    // Quotes announce their sort keys: the changed rows move to their places.
    setDynamicSortFilter(true);
}

bool QuoteSortModel::IsSortable(int column) {
    return IsSortableColumn(column);
}

void QuoteSortModel::sort(int column, Qt::SortOrder order) {
    if (column >= 0 && !IsSortable(column)) {
        return;
    }
    QSortFilterProxyModel::sort(column, order);
}

bool QuoteSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const Instrument* a = source_.InstrumentAt(left.row());
    const Instrument* b = source_.InstrumentAt(right.row());
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return CompareQuoteCells(*a, *b, left.column()) < 0;
}
