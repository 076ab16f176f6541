// The preferences dialog.
#include "ui/PreferencesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "platform/Log.h"
#include "session/Preferences.h"
#include "ui/DialogFrame.h"

PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("preferencesDialog"));
    SetDialogFrame(*this, QStringLiteral("Preferenze"));
    palette_ = new QComboBox;
    palette_->setObjectName(QStringLiteral("flashPalette"));
    palette_->addItem(QStringLiteral("Rosso, verde e grigio"));
    palette_->addItem(
        QStringLiteral("Arancio, azzurro e grigio (per chi distingue male i colori)"));
    palette_->setCurrentIndex(FlashPalette.Value());
    flash_ = new QCheckBox(QStringLiteral("&Lampeggia i prezzi nuovi"));
    flash_->setObjectName(QStringLiteral("flashOn"));
    flash_->setChecked(FlashOn.Value() != 0);
    notifications_ = new QCheckBox(QStringLiteral("&Notifiche sul desktop per gli avvisi locali"));
    notifications_->setObjectName(QStringLiteral("alertNotifications"));
    notifications_->setChecked(AlertNotifications.Value() != 0);

    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->addRow(QStringLiteral("&Colori del lampeggio:"), palette_);
    fields->addRow(flash_);
    fields->addRow(notifications_);
    QDialogButtonBox* buttons =
        MakeDialogButtons(*this, QStringLiteral("preferencesButtons"), QStringLiteral("OK"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addWidget(buttons);
    palette_->setFocus();
    SizeDialogToContents(*this);
    FixDialogSize(*this);
}

int PreferencesDialog::Palette() const {
    return palette_->currentIndex() == 1 ? 1 : 0;
}

bool PreferencesDialog::Flash() const {
    return flash_->isChecked();
}

bool PreferencesDialog::Notifications() const {
    return notifications_->isChecked();
}

void PreferencesDialog::accept() {
    if (!FlashPalette.Write(Palette()) || !FlashOn.Write(Flash() ? 1 : 0) ||
        !AlertNotifications.Write(Notifications() ? 1 : 0)) {
        platform::Log(platform::LogLevel::Warning,
                      "preferences: the settings file can't be written");
    }
    QDialog::accept();
}
