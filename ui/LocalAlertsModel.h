// The local alerts as a table for the list of alerts: "Titolo" (the instrument's name, with a
// check box that switches the alert on or off), "Condizione", "Valore" and "Stato" ("Attivo",
// "Scattato", "Spento"). Follows the alerts' changes. UI thread only.
#pragma once

#include <QAbstractTableModel>

class DesktopAlerts;

class LocalAlertsModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kTitleColumn, kConditionColumn, kValueColumn, kStateColumn, kColumnCount };

    explicit LocalAlertsModel(DesktopAlerts& alerts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The check box of "Titolo": the alert on or off (saved at once). False for any other cell.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    DesktopAlerts& alerts_;
};
