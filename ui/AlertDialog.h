// The alert dialog ("Imposta Alert") for one instrument: its name, the line "Last=..., bid=...,
// ask=...", "Se:" with the four conditions, "è maggiore di:" and "o è minore di:" proposed from
// the last price × 1.1 and × 0.9 ("%.2f", "." whatever the locale), "SMS" or "E-mail",
// "Destinatario:", "OK" (default; enabled only while the recipient is a telephone number for
// "SMS" or an e-mail address for "E-mail", IsAlertRecipient) and "Annulla". It opens with the
// condition, the way and the recipient last confirmed in the run; "OK" stores the choices into the
// settings, "Annulla" keeps condition, way and recipient as they were. Showing the SetAlert page is
// the caller's (SetAlertAddress of ui/AlertSetup.h). UI thread only.
//
// The instrument is read only while the dialog is made: the feed handled during exec() may free
// it, so what the address needs of it is kept here (WebCode(), InstrumentName()).
//
// objectNames: "alertDialog"; "alertName", "alertPrices" (QLabel), "alertCondition" (QComboBox),
// "alertUpper", "alertLower", "alertRecipient" (QLineEdit), "alertSms", "alertEmail"
// (QRadioButton); the buttons "OK" and "Annulla" are found by their texts in the QDialogButtonBox
// "alertButtons".
#pragma once

#include <QDialog>
#include <string>

#include "ui/AlertSetup.h"

class Instrument;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class AlertDialog : public QDialog {
    Q_OBJECT

public:
    // A dialog over settings, which must outlive it, for instrument. Its proposed thresholds go
    // into settings at once (lower and upper are always proposed afresh). The recipient has the
    // focus while it is empty, else the condition. Never fails.
    AlertDialog(AlertSettings& settings, const Instrument& instrument, QWidget* parent = nullptr);

    // The instrument's web code and name (as received), 16-bit, as they were when the dialog was
    // made.
    const std::u16string& WebCode() const { return webCode_; }
    const std::u16string& InstrumentName() const { return name_; }

    // "OK": the choices into the settings (the thresholds read up to the first character that is
    // no part of a number, 0 without one; the recipient at most 255 characters, CR and LF
    // dropped), then closes. Nothing while the recipient is none (the dialog stays open).
    void accept() override;

private:
    bool RecipientValid() const;
    void UpdateOkButton();

    AlertSettings& settings_;
    std::u16string webCode_;
    std::u16string name_;
    QComboBox* conditionCombo_ = nullptr;
    QLineEdit* upperEdit_ = nullptr;
    QLineEdit* lowerEdit_ = nullptr;
    QRadioButton* smsButton_ = nullptr;
    QRadioButton* emailButton_ = nullptr;
    QLineEdit* recipientEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
};
