// The details pane's order book as a table model over the pane's levels.
#include "ui/BookModel.h"

#include <QString>
#include <algorithm>

namespace {

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

BookModel::BookModel(const BookLevel* levels, QObject* parent)
    : QAbstractTableModel(parent), levels_(levels) {}

void BookModel::SetForm(std::span<const BookColumn> columns, int rows) {
    beginResetModel();
    columns_ = columns;
    rows_ = std::clamp(rows, 0, kBookLevels);
    endResetModel();
}

void BookModel::Refresh() {
    if (rows_ > 0 && !columns_.empty()) {
        emit dataChanged(index(0, 0), index(rows_ - 1, ShownColumns() - 1), {Qt::DisplayRole});
    }
}

void BookModel::SetBlank(bool blank) {
    if (blank != blank_) {
        blank_ = blank;
        Refresh();
    }
}

BookValue BookModel::ValueOfColumn(int column) const {
    if (column < 0 || column >= ShownColumns()) {
        return BookValue::kBidOrders;
    }
    return columns_[static_cast<std::size_t>(column)].value;
}

Qt::Alignment BookModel::Alignment() const {
    if (columns_.size() <= 4) {
        return Qt::AlignCenter;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

int BookModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || levels_ == nullptr ? 0 : rows_;
}

int BookModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ShownColumns();
}

QVariant BookModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || levels_ == nullptr || index.row() >= rows_ ||
        index.column() >= ShownColumns()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            if (blank_) {
                return QString();
            }
            return ToQString(BookText(levels_[index.row()], ValueOfColumn(index.column())));
        case Qt::TextAlignmentRole:
            return Alignment().toInt();
        default:
            return {};
    }
}

QVariant BookModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ShownColumns()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return ToQString(columns_[static_cast<std::size_t>(section)].header);
        case Qt::TextAlignmentRole:
            return Alignment().toInt();
        default:
            return {};
    }
}
