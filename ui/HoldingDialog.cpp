// The dialog of a holding: its fields, their checks and the holding they make.
#include "ui/HoldingDialog.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/DialogFrame.h"

namespace {

// A number as the user edits it: the decimal comma, no grouping.
QString EditText(double value) {
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString EditDate(const std::string& iso) {
    const QDate date = QDate::fromString(QString::fromStdString(iso), Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

}  // namespace

HoldingDialog::HoldingDialog(const std::string& code, const QString& displayName,
                             const Holding* current, QWidget* parent)
    : QDialog(parent), code_(code) {
    setObjectName(QStringLiteral("holdingDialog"));
    SetDialogFrame(*this, QStringLiteral("Posizione"));

    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* name = new QLabel(displayName);
    name->setObjectName(QStringLiteral("holdingName"));
    name->setTextFormat(Qt::PlainText);
    fields->addRow(QStringLiteral("Titolo:"), name);
    quantity_ = new QLineEdit;
    quantity_->setObjectName(QStringLiteral("holdingQuantity"));
    quantity_->setMaxLength(40);
    quantity_->setPlaceholderText(QStringLiteral("vuoto: nessuna posizione"));
    fields->addRow(QStringLiteral("&Quantità:"), quantity_);
    price_ = new QLineEdit;
    price_->setObjectName(QStringLiteral("holdingPrice"));
    price_->setMaxLength(40);
    fields->addRow(QStringLiteral("&Prezzo di carico:"), price_);
    date_ = new QLineEdit;
    date_->setObjectName(QStringLiteral("holdingDate"));
    date_->setMaxLength(10);
    date_->setPlaceholderText(QStringLiteral("GG/MM/AAAA (facoltativa)"));
    fields->addRow(QStringLiteral("&Data di acquisto:"), date_);

    QDialogButtonBox* buttons =
        MakeDialogButtons(*this, QStringLiteral("holdingButtons"), QStringLiteral("OK"));
    ok_ = DialogOkButton(*buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addWidget(buttons);

    if (current != nullptr) {
        quantity_->setText(EditText(current->quantity));
        price_->setText(EditText(current->price));
        date_->setText(EditDate(current->date));
    }
    for (QLineEdit* edit : {quantity_, price_, date_}) {
        connect(edit, &QLineEdit::textChanged, this, &HoldingDialog::Check);
    }
    Check();
    QLineEdit* first = quantity_->text().isEmpty() ? quantity_
                       : price_->text().isEmpty()  ? price_
                       : date_->text().isEmpty()   ? date_
                                                   : quantity_;
    first->setFocus();
    SizeDialogToContents(*this);
    FixDialogSize(*this);
}

std::optional<double> HoldingDialog::ParseTypedNumber(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    double value = QLocale().toDouble(text, &ok);
    if (!ok) {
        // The decimal comma in any locale, or the point.
        QString plain = text;
        if (plain.count(QLatin1Char(',')) == 1 && !plain.contains(QLatin1Char('.'))) {
            plain.replace(QLatin1Char(','), QLatin1Char('.'));
        }
        value = QLocale::c().toDouble(plain, &ok);
    }
    if (!ok || !std::isfinite(value) || value < 0 || value > kMaxHoldingNumber) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> HoldingDialog::ParseTypedDate(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        return std::string();
    }
    QDate date = QDate::fromString(text, QStringLiteral("d/M/yyyy"));
    if (!date.isValid()) {
        date = QDate::fromString(text, Qt::ISODate);
    }
    const std::string iso = date.isValid() ? date.toString(Qt::ISODate).toStdString() : "";
    if (!IsHoldingDate(iso)) {
        return std::nullopt;
    }
    return iso;
}

void HoldingDialog::Check() {
    bool valid = true;
    if (!quantity_->text().trimmed().isEmpty()) {
        const std::optional<double> quantity = ParseTypedNumber(quantity_->text());
        valid = quantity && *quantity > 0 && ParseTypedNumber(price_->text()) &&
                ParseTypedDate(date_->text());
    }
    if (ok_ != nullptr) {
        ok_->setEnabled(valid);
    }
}

std::optional<Holding> HoldingDialog::Result() const {
    const std::optional<double> quantity = ParseTypedNumber(quantity_->text());
    const std::optional<double> price = ParseTypedNumber(price_->text());
    const std::optional<std::string> date = ParseTypedDate(date_->text());
    if (!quantity || *quantity <= 0 || !price || !date) {
        return std::nullopt;
    }
    Holding holding;
    holding.code = code_;
    holding.quantity = *quantity;
    holding.price = *price;
    holding.date = *date;
    return holding;
}
