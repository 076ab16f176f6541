// The rows of the results dialog.
#include "ui/SearchResultsModel.h"

#include "core/KeyedList.h"
#include "platform/CodePage.h"
#include "ui/InstrumentSearch.h"

namespace {

QString ToQString(std::string_view codePageText) {
    const std::u16string wide = platform::MultiByteToWide(codePageText);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

}  // namespace

SearchResultsModel::SearchResultsModel(const KeyedList& results, QObject* parent)
    : QAbstractTableModel(parent) {
    for (int i = 0; i < results.Count(); ++i) {
        const char* item = results.KeyAt(i);
        SearchResultRow parsed;
        if (item != nullptr && ParseSearchResultRow(item, &parsed)) {
            rows_.push_back({item, ToQString(parsed.name), ToQString(parsed.market), false});
        }
    }
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SearchResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return index.column() == kNameColumn ? row.name : row.market;
        case Qt::CheckStateRole:
            if (index.column() == kNameColumn) {
                return row.ticked ? Qt::Checked : Qt::Unchecked;
            }
            return {};
        case kResultItemRole:
            return QByteArray::fromStdString(row.item);
        default:
            return {};
    }
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case kNameColumn:
            return QStringLiteral("Nome");
        case kMarketColumn:
            return QStringLiteral("Mercato");
        default:
            return {};
    }
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == kNameColumn) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

bool SearchResultsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != kNameColumn ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    Row& row = rows_[static_cast<std::size_t>(index.row())];
    const bool ticked = value.toInt() == Qt::Checked;
    if (row.ticked != ticked) {
        row.ticked = ticked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
    }
    return true;
}

bool SearchResultsModel::ToggleRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    const bool ticked = rows_[static_cast<std::size_t>(row)].ticked;
    return setData(index(row, kNameColumn), ticked ? Qt::Unchecked : Qt::Checked,
                   Qt::CheckStateRole);
}

std::vector<std::string> SearchResultsModel::TickedItems() const {
    std::vector<std::string> ticked;
    for (const Row& row : rows_) {
        if (row.ticked) {
            ticked.push_back(row.item);
        }
    }
    return ticked;
}
