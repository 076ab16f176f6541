// The details pane's values as a Qt table model: one row per value row the shown instrument's
// market class has (ui/DetailsText.h), column 0 its label, column 1 its value. The values are
// formatted from the Instrument whenever the view asks; a value reads empty until the feed has
// delivered its field since the instrument was shown (the name is there from the start), so that
// nothing passes for a price that never came. UI thread only.
#pragma once

#include <QAbstractTableModel>
#include <bitset>
#include <vector>

#include "ui/DetailsText.h"

class Instrument;

class DetailsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kLabelColumn = 0;
    static constexpr int kValueColumn = 1;
    // The field id of a row (either column), as an int.
    static constexpr int kFieldIdRole = Qt::UserRole + 1;

    explicit DetailsModel(QObject* parent = nullptr);

    // Shows instrument's rows (a reset of the model): those of its class, only the name filled.
    // nullptr shows no rows. The instrument must outlive its showing (show another or nullptr
    // before deleting it).
    void SetInstrument(const Instrument* instrument);

    // The feed changed field fieldId of the shown instrument: its value is shown from now on, and
    // its rows (both official-price rows of a bond) announce the change in their value column.
    // A field with no row for this class, or no instrument shown, announces nothing.
    void RefreshField(int fieldId);

    // The field id of row, or -1 for a row that is not there.
    int FieldOfRow(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const Instrument* instrument_ = nullptr;
    std::vector<const DetailsRow*> rows_;
    // Fields delivered since the instrument was shown (every id is below 32).
    std::bitset<32> delivered_;
};
