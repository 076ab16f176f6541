// The alert dialog.
#include "ui/AlertDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "ui/DialogFrame.h"
#include "ui/WebPages.h"

namespace {

constexpr int kTypedLength = kAlertRecipientSize - 1;

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

QLineEdit* MakeEdit(const char* name, const QString& text) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(kTypedLength);
    edit->setText(text);
    return edit;
}

}  // namespace

AlertDialog::AlertDialog(AlertSettings& settings, const Instrument& instrument, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      webCode_(WideText(instrument.WebCode())),
      name_(WideText(instrument.Name())) {
    setObjectName(QStringLiteral("alertDialog"));
    SetDialogFrame(*this, QStringLiteral("Imposta Alert"));

    settings.upper = instrument.lastPrice * 1.1;
    settings.lower = instrument.lastPrice * 0.9;

    auto* name = new QLabel(ToQString(WideText(instrument.DisplayName())));
    name->setObjectName(QStringLiteral("alertName"));
    name->setTextFormat(Qt::PlainText);
    std::u16string prices = u"Last=";
    prices += FormatNumber(instrument.lastPrice, kShowZero, -1);
    prices += u", bid=";
    prices += FormatNumber(instrument.bestBid, kShowZero, -1);
    prices += u", ask=";
    prices += FormatNumber(instrument.bestAsk, kShowZero, -1);
    auto* priceLine = new QLabel(ToQString(prices));
    priceLine->setObjectName(QStringLiteral("alertPrices"));
    priceLine->setTextFormat(Qt::PlainText);

    conditionCombo_ = new QComboBox;
    conditionCombo_->setObjectName(QStringLiteral("alertCondition"));
    for (std::u16string_view condition : kAlertConditionTexts) {
        conditionCombo_->addItem(ToQString(condition));
    }
    const bool known = settings.condition >= 0 && settings.condition < kAlertConditionCount;
    conditionCombo_->setCurrentIndex(known ? settings.condition : 0);

    upperEdit_ = MakeEdit("alertUpper", QString::fromStdString(FixedText(settings.upper, 2)));
    lowerEdit_ = MakeEdit("alertLower", QString::fromStdString(FixedText(settings.lower, 2)));

    smsButton_ = new QRadioButton(QStringLiteral("SMS"));
    smsButton_->setObjectName(QStringLiteral("alertSms"));
    emailButton_ = new QRadioButton(QStringLiteral("E-mail"));
    emailButton_->setObjectName(QStringLiteral("alertEmail"));
    auto* way = new QButtonGroup(this);
    way->addButton(smsButton_);
    way->addButton(emailButton_);
    (settings.bySms ? smsButton_ : emailButton_)->setChecked(true);
    recipientEdit_ =
        MakeEdit("alertRecipient",
                 ToQString(std::u16string_view(settings.recipient).substr(0, kTypedLength)));

    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->addRow(QStringLiteral("Se:"), conditionCombo_);
    fields->addRow(QString::fromUtf16(u"\u00e8 maggiore di:"), upperEdit_);
    fields->addRow(QString::fromUtf16(u"o \u00e8 minore di:"), lowerEdit_);
    auto* ways = new QHBoxLayout;
    ways->addWidget(smsButton_);
    ways->addWidget(emailButton_);
    ways->addStretch(1);
    // The label names the recipient's edit below the way it is sent by.
    auto* recipientLabel = new QLabel(QStringLiteral("Destinatario:"));
    recipientLabel->setBuddy(recipientEdit_);
    fields->addRow(recipientLabel, ways);
    fields->addRow(recipientEdit_);

    QDialogButtonBox* buttons =
        MakeDialogButtons(*this, QStringLiteral("alertButtons"), QStringLiteral("OK"));
    okButton_ = DialogOkButton(*buttons);
    // The server notifies only a number or an address it can reach: OK waits for one of the way
    // chosen.
    connect(recipientEdit_, &QLineEdit::textChanged, this, &AlertDialog::UpdateOkButton);
    connect(smsButton_, &QRadioButton::toggled, this, &AlertDialog::UpdateOkButton);
    UpdateOkButton();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(priceLine);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addWidget(buttons);

    if (recipientEdit_->text().isEmpty()) {
        recipientEdit_->setFocus();
    } else {
        conditionCombo_->setFocus();
    }
    SizeDialogToContents(*this);
    FixDialogSize(*this);
}

bool AlertDialog::RecipientValid() const {
    return IsAlertRecipient(ToU16(recipientEdit_->text()), smsButton_->isChecked());
}

void AlertDialog::UpdateOkButton() {
    if (okButton_ != nullptr) {
        okButton_->setEnabled(RecipientValid());
    }
}

void AlertDialog::accept() {
    // Enter in a field while OK is disabled: the dialog stays open.
    if (!RecipientValid()) {
        return;
    }
    settings_.condition = std::max(conditionCombo_->currentIndex(), 0);
    settings_.upper = ReadDecimal(ToU16(upperEdit_->text()));
    settings_.lower = ReadDecimal(ToU16(lowerEdit_->text()));
    settings_.bySms = smsButton_->isChecked();
    std::u16string recipient;
    for (QChar c : recipientEdit_->text()) {
        if (c != u'\r' && c != u'\n' && recipient.size() < static_cast<std::size_t>(kTypedLength)) {
            recipient += c.unicode();
        }
    }
    settings_.recipient = std::move(recipient);
    QDialog::accept();
}
