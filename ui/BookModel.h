// The details pane's order book as a Qt table model over the pane's five book levels (best
// first): the columns of the shown form (six with order counts, four without; ui/DetailsText.h)
// with their headers, one row per level shown (one or five). The texts are formatted from the
// levels whenever the view asks. While blank, every cell reads empty: a stale book that never
// received a level shows no zeros as if they were prices. UI thread only.
#pragma once

#include <QAbstractTableModel>
#include <span>

#include "ui/DetailsText.h"

class BookModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // levels: the kBookLevels levels the model shows, kept (not owned) for the model's life.
    explicit BookModel(const BookLevel* levels, QObject* parent = nullptr);

    // Shows the form columns (one of kSixColumnBook, kFourColumnBook) over the first rows levels
    // (a reset of the model). rows is kept within 0 to kBookLevels.
    void SetForm(std::span<const BookColumn> columns, int rows);
    int ShownColumns() const { return static_cast<int>(columns_.size()); }

    // The levels changed: every cell announces it.
    void Refresh();

    // Whether the cells read empty (see above); announces the change of every cell.
    void SetBlank(bool blank);

    // What column shows, for a column that is there; kBidOrders otherwise.
    BookValue ValueOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // The alignment of the texts and headers: with order counts every column to the right, so
    // that a quantity and the price beside it stay apart in a narrow book; without them, all
    // centred.
    Qt::Alignment Alignment() const;

    const BookLevel* levels_;
    std::span<const BookColumn> columns_ = kFourColumnBook;
    int rows_ = 1;
    bool blank_ = false;
};
