// The dialog of one local alert.
#include "ui/LocalAlertDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Instrument.h"
#include "feed/LocalAlertsFile.h"
#include "platform/CodePage.h"
#include "ui/DialogFrame.h"
#include "ui/LocalAlertTexts.h"
#include "ui/QtText.h"

namespace {

QString DisplayNameOf(const AlertInstrument& instrument) {
    const Instrument named(instrument.code + "=" + instrument.name);
    return FromUtf16(platform::MultiByteToWide(instrument.name.empty() ? instrument.code.c_str()
                                                                       : named.DisplayName()));
}

// A value as the user types it: the decimal comma, no thousands separator; decimals < 0 as many
// as the value needs.
QString EditText(double value, int decimals) {
    QString text =
        decimals < 0 ? QString::number(value, 'g', 15) : QString::number(value, 'f', decimals);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

LocalAlertDialog::LocalAlertDialog(std::vector<AlertInstrument> instruments,
                                   const LocalAlert* editing, QWidget* parent)
    : QDialog(parent), instruments_(std::move(instruments)) {
    setObjectName(QStringLiteral("localAlertDialog"));
    SetDialogFrame(*this, QStringLiteral("Avviso locale"));

    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    if (editing == nullptr && instruments_.size() != 1) {
        instrumentCombo_ = new QComboBox;
        instrumentCombo_->setObjectName(QStringLiteral("localAlertInstrument"));
        for (const AlertInstrument& instrument : instruments_) {
            instrumentCombo_->addItem(DisplayNameOf(instrument));
        }
        fields->addRow(QStringLiteral("Titolo:"), instrumentCombo_);
        connect(instrumentCombo_, &QComboBox::currentIndexChanged, this,
                &LocalAlertDialog::ProposeValue);
    } else {
        auto* name = new QLabel(instruments_.empty() ? QString() : DisplayNameOf(instruments_[0]));
        name->setObjectName(QStringLiteral("localAlertName"));
        name->setTextFormat(Qt::PlainText);
        fields->addRow(QStringLiteral("Titolo:"), name);
    }
    conditionCombo_ = new QComboBox;
    conditionCombo_->setObjectName(QStringLiteral("localAlertCondition"));
    for (const char16_t* condition : kAlertConditionNames) {
        conditionCombo_->addItem(FromUtf16(condition));
    }
    fields->addRow(QStringLiteral("Condizione:"), conditionCombo_);
    valueEdit_ = new QLineEdit;
    valueEdit_->setObjectName(QStringLiteral("localAlertValue"));
    valueEdit_->setMaxLength(40);
    fields->addRow(QStringLiteral("Valore:"), valueEdit_);

    QDialogButtonBox* buttons =
        MakeDialogButtons(*this, QStringLiteral("localAlertButtons"), QStringLiteral("OK"));
    ok_ = DialogOkButton(*buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addWidget(buttons);

    if (editing != nullptr) {
        state_ = editing->state;
        conditionCombo_->setCurrentIndex(static_cast<int>(editing->condition) & 3);
        valueEdit_->setText(EditText(editing->value, -1));
        typed_ = true;
    } else {
        ProposeValue();
    }
    connect(conditionCombo_, &QComboBox::currentIndexChanged, this,
            &LocalAlertDialog::ProposeValue);
    connect(valueEdit_, &QLineEdit::textEdited, this, [this] {
        typed_ = true;
        Check();
    });
    Check();
    valueEdit_->setFocus();
    SizeDialogToContents(*this);
    FixDialogSize(*this);
}

void LocalAlertDialog::ProposeValue() {
    if (typed_ || instruments_.empty()) {
        Check();
        return;
    }
    const int chosen =
        instrumentCombo_ != nullptr ? std::max(instrumentCombo_->currentIndex(), 0) : 0;
    const AlertInstrument& instrument = instruments_[static_cast<std::size_t>(chosen)];
    double value = 0;
    switch (static_cast<AlertCondition>(conditionCombo_->currentIndex() & 3)) {
        case AlertCondition::kPriceAtOrAbove:
            value = instrument.lastPrice * 1.05;
            break;
        case AlertCondition::kPriceAtOrBelow:
            value = instrument.lastPrice * 0.95;
            break;
        case AlertCondition::kChangeAtOrAbove:
            value = instrument.percentChange + 3;
            break;
        case AlertCondition::kChangeAtOrBelow:
            value = instrument.percentChange - 3;
            break;
    }
    valueEdit_->setText(EditText(value, 2));
    Check();
}

void LocalAlertDialog::Check() {
    if (ok_ == nullptr) {
        return;
    }
    ok_->setEnabled(!instruments_.empty() &&
                    ReadAlertValue(valueEdit_->text().toStdString()).has_value());
}

LocalAlert LocalAlertDialog::Alert() const {
    LocalAlert alert;
    if (!instruments_.empty()) {
        const int chosen =
            instrumentCombo_ != nullptr ? std::max(instrumentCombo_->currentIndex(), 0) : 0;
        alert.code = instruments_[static_cast<std::size_t>(chosen)].code;
        alert.name = instruments_[static_cast<std::size_t>(chosen)].name;
    }
    alert.condition = static_cast<AlertCondition>(conditionCombo_->currentIndex() & 3);
    alert.value = ReadAlertValue(valueEdit_->text().toStdString()).value_or(0);
    alert.state = state_;
    return alert;
}
