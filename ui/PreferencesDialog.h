// The preferences ("Preferenze"): "Colori del lampeggio:" (red, green and grey, or blue, orange
// and grey for colour-blind users), "Lampeggia i prezzi nuovi" and "Notifiche sul desktop per gli
// avvisi locali". It opens with the saved values; "OK" saves them (session/Preferences.h); the
// caller applies them. UI thread only.
//
// objectNames: "preferencesDialog"; "flashPalette" (QComboBox), "flashOn", "alertNotifications"
// (QCheckBox); "OK" and "Annulla" in the QDialogButtonBox "preferencesButtons".
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

class PreferencesDialog final : public QDialog {
    Q_OBJECT

public:
    explicit PreferencesDialog(QWidget* parent = nullptr);

    // Saves the choices (a settings file that can't be written keeps them for the run only: the
    // caller applies them all the same), then closes.
    void accept() override;

    int Palette() const;
    bool Flash() const;
    bool Notifications() const;

private:
    QComboBox* palette_ = nullptr;
    QCheckBox* flash_ = nullptr;
    QCheckBox* notifications_ = nullptr;
};
