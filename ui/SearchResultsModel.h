// The rows of the results dialog: one per item of a search answer that has "=", in the answer's
// order, with the name (checkable, column 0, "Nome") and the market (column 1, "Mercato") read
// as ParseSearchResultRow reads them. Each row carries a copy of its item, made with the model:
// the answer may change later (a second search's answer arriving while the dialog is up) without
// touching the rows or what a tick adds. UI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <vector>

class KeyedList;

class SearchResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kNameColumn = 0, kMarketColumn = 1, kColumnCount = 2 };
    // The row's item as the answer had it (code=name{market}, the program's code page), a
    // QByteArray, for every cell of a row.
    static constexpr int kResultItemRole = Qt::UserRole + 1;

    // The rows of results (the feed's SearchResults: keys code=name{market}, the program's code
    // page), none ticked. Never fails.
    explicit SearchResultsModel(const KeyedList& results, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display texts, the name's check state, kResultItemRole. An invalid QVariant
    // for an index outside the model or another role.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Ticks or unticks a row through its name's Qt::CheckStateRole. False for any other cell or
    // role.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Ticks the row if it is not, else unticks it. False for a row outside the model.
    bool ToggleRow(int row);
    // The items of the ticked rows, in row order.
    std::vector<std::string> TickedItems() const;

private:
    struct Row {
        std::string item;
        QString name;
        QString market;
        bool ticked;
    };
    std::vector<Row> rows_;
};
