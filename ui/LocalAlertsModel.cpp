// The local alerts as a table.
#include "ui/LocalAlertsModel.h"

#include "core/Instrument.h"
#include "platform/CodePage.h"
#include "ui/DesktopAlerts.h"
#include "ui/LocalAlertTexts.h"
#include "ui/QtText.h"

LocalAlertsModel::LocalAlertsModel(DesktopAlerts& alerts, QObject* parent)
    : QAbstractTableModel(parent), alerts_(alerts) {
    connect(&alerts_, &DesktopAlerts::AlertsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int LocalAlertsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : alerts_.Alerts().Count();
}

int LocalAlertsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant LocalAlertsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= alerts_.Alerts().Count()) {
        return {};
    }
    const LocalAlert& alert = alerts_.Alerts().At(index.row());
    if (role == Qt::CheckStateRole && index.column() == kTitleColumn) {
        return alert.state == AlertState::kOff ? Qt::Unchecked : Qt::Checked;
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
        case kTitleColumn: {
            // The name title-cased as the list shows it.
            const Instrument named(alert.code + "=" + alert.name);
            const char* name = alert.name.empty() ? alert.code.c_str() : named.DisplayName();
            return FromUtf16(platform::MultiByteToWide(name));
        }
        case kConditionColumn:
            return FromUtf16(kAlertConditionNames[static_cast<std::size_t>(alert.condition) & 3]);
        case kValueColumn:
            return FromUtf16(AlertValueText(alert.condition, alert.value));
        case kStateColumn:
            return FromUtf16(AlertStateName(alert.state));
        default:
            return {};
    }
}

QVariant LocalAlertsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case kTitleColumn:
            return QStringLiteral("Titolo");
        case kConditionColumn:
            return QStringLiteral("Condizione");
        case kValueColumn:
            return QStringLiteral("Valore");
        case kStateColumn:
            return QStringLiteral("Stato");
        default:
            return {};
    }
}

Qt::ItemFlags LocalAlertsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == kTitleColumn) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

bool LocalAlertsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != kTitleColumn || role != Qt::CheckStateRole) {
        return false;
    }
    return alerts_.SetOn(index.row(), value.toInt() == Qt::Checked);
}
