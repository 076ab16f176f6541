// The quote list in the order the user chose: by any column but the trend (names ignoring case,
// numbers by value; ui/QuoteColumns), either way round. The list stays sorted as quotes
// move, and a refill keeps the user's sort; the table itself (and My Securities' file) keeps its
// own order. Without a sort the rows stand in the table's order. UI thread only.
#pragma once

#include <QSortFilterProxyModel>

class QuoteTableModel;

class QuoteSortModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    // Sorts source's rows; source must outlive this model.
    explicit QuoteSortModel(QuoteTableModel& source, QObject* parent = nullptr);

    // Whether column may be sorted by: every column but the trend.
    static bool IsSortable(int column);

    // Sorts by column in order; column -1 brings the table's own order back. A column that can't
    // be sorted by changes nothing.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    // By CompareQuoteCells: names by CompareTextNoCase (A to Z as a to z, then byte values),
    // values by number; rows that compare equal keep the table's order.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QuoteTableModel& source_;
};
