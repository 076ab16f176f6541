// The details pane's values as a table model: rows by market class, values on demand.
#include "ui/DetailsModel.h"

#include <QString>

#include "core/Instrument.h"

DetailsModel::DetailsModel(QObject* parent) : QAbstractTableModel(parent) {}

void DetailsModel::SetInstrument(const Instrument* instrument) {
    beginResetModel();
    instrument_ = instrument;
    rows_.clear();
    delivered_.reset();
    if (instrument != nullptr) {
        const std::uint16_t detailsClass = DetailsClassOf(instrument->Code());
        for (const DetailsRow& row : kDetailsRows) {
            if (ShowsRow(row, detailsClass)) {
                rows_.push_back(&row);
            }
        }
        delivered_.set(kFieldName);
    }
    endResetModel();
}

void DetailsModel::RefreshField(int fieldId) {
    if (instrument_ == nullptr || fieldId < 0 ||
        static_cast<std::size_t>(fieldId) >= delivered_.size()) {
        return;
    }
    delivered_.set(static_cast<std::size_t>(fieldId));
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        if (rows_[static_cast<std::size_t>(row)]->fieldId == fieldId) {
            const QModelIndex value = index(row, kValueColumn);
            emit dataChanged(value, value, {Qt::DisplayRole});
        }
    }
}

int DetailsModel::FieldOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return -1;
    }
    return rows_[static_cast<std::size_t>(row)]->fieldId;
}

int DetailsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DetailsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant DetailsModel::data(const QModelIndex& index, int role) const {
    const int fieldId = FieldOfRow(index.row());
    if (!index.isValid() || fieldId < 0 || instrument_ == nullptr) {
        return {};
    }
    const DetailsRow& row = *rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == kLabelColumn) {
                return QString::fromUtf16(row.label.data(),
                                          static_cast<qsizetype>(row.label.size()));
            }
            if (index.column() == kValueColumn &&
                delivered_.test(static_cast<std::size_t>(fieldId))) {
                const std::u16string text = DetailsText(*instrument_, fieldId);
                return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
            }
            return QString();
        case kFieldIdRole:
            return fieldId;
        default:
            return {};
    }
}
