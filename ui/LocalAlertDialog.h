// The dialog of one local alert ("Avviso locale"): the instrument (its name, or a list to choose
// from when the alert is new and no instrument was given), "Condizione:" with the four conditions
// and "Valore:", proposed from the instrument's quote (5 % above or below the last price, a change
// of 3 % up or down) until the user types one. "OK" (the default) is enabled only while the value
// is a number ("," or "." as the point). UI thread only.
//
// objectNames: "localAlertDialog"; "localAlertInstrument" (QComboBox, only for a choice),
// "localAlertName" (QLabel, otherwise), "localAlertCondition" (QComboBox), "localAlertValue"
// (QLineEdit); the buttons "OK" and "Annulla" in the QDialogButtonBox "localAlertButtons".
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "feed/LocalAlerts.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// An instrument an alert can be set on, with its quote as the window knows it.
struct AlertInstrument {
    std::string code;
    std::string name;
    double lastPrice = 0;
    double percentChange = 0;
};

class LocalAlertDialog final : public QDialog {
    Q_OBJECT

public:
    // A new alert on one of instruments (a list when there are several), or, with editing, that
    // alert on instruments' first (its instrument). The value's edit has the focus. With no
    // instrument OK stays disabled.
    LocalAlertDialog(std::vector<AlertInstrument> instruments, const LocalAlert* editing,
                     QWidget* parent = nullptr);

    // The alert as the dialog says it now (armed, or as edited with its state kept).
    LocalAlert Alert() const;

private:
    void ProposeValue();
    void Check();

    std::vector<AlertInstrument> instruments_;
    AlertState state_ = AlertState::kArmed;
    QComboBox* instrumentCombo_ = nullptr;
    QComboBox* conditionCombo_ = nullptr;
    QLineEdit* valueEdit_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool typed_ = false;
};
