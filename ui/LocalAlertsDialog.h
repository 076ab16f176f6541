// The list of local alerts ("Avvisi locali"): a table of the alerts (ui/LocalAlertsModel.h, its
// check boxes switch an alert on or off) and "Aggiungi...", "Modifica...", "Elimina" (after a
// question) and "Chiudi" (the default). Every change is saved at once by the alerts. UI thread
// only.
//
// objectNames: "localAlertsDialog"; "localAlertsList" (QTableView); the buttons "localAlertsAdd",
// "localAlertsEdit", "localAlertsDelete", "localAlertsClose".
#pragma once

#include <QDialog>
#include <QShowEvent>
#include <functional>
#include <vector>

#include "ui/LocalAlertDialog.h"

class DesktopAlerts;
class LocalAlertsModel;
class QPushButton;
class QTableView;

class LocalAlertsDialog final : public QDialog {
    Q_OBJECT

public:
    // instruments gives, when "Aggiungi..." is chosen, the instruments a new alert may be set on.
    LocalAlertsDialog(DesktopAlerts& alerts,
                      std::function<std::vector<AlertInstrument>()> instruments,
                      QWidget* parent = nullptr);

    // The buttons' work, also for the tests.
    void AddAlert();
    void EditAlert();
    void DeleteAlert();

protected:
    // Sized again to its contents as it first shows: the columns are measured in the fonts the
    // dialog is shown in.
    void showEvent(QShowEvent* event) override;

private:
    int CurrentRow() const;
    void EnableButtons();

    DesktopAlerts& alerts_;
    std::function<std::vector<AlertInstrument>()> instruments_;
    LocalAlertsModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
    bool sizedAtShow_ = false;
};
