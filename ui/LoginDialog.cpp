// The login dialog.
#include "ui/LoginDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/DataProtection.h"
#include "ui/DialogFrame.h"

namespace {

QString FieldText(std::u16string_view text) {
    const std::size_t length = std::min<std::size_t>(text.size(), LoginDialog::kFieldLength);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(length));
}

bool IsLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

}  // namespace

LoginDialog::LoginDialog(std::u16string_view user, std::u16string_view password, bool remember,
                         QWidget* parent)
    : QDialog(parent), user_(user.substr(0, kFieldLength)), remember_(remember) {
    setObjectName(QStringLiteral("loginDialog"));
    SetDialogFrame(*this, QStringLiteral("Login"));

    auto* intro = new QLabel(
        QStringLiteral("Inserire le informazioni personali necessarie per accedere al servizio."));
    intro->setObjectName(QStringLiteral("loginIntro"));
    intro->setWordWrap(true);
    // A few words a line, as a paragraph reads best, whatever the font.
    intro->setMinimumWidth(intro->fontMetrics().averageCharWidth() * 36);
    auto* head = new QHBoxLayout;
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        // The program's icon at two lines of text, drawn for the screen's pixel ratio.
        const int side = 2 * fontMetrics().height();
        auto* picture = new QLabel;
        picture->setObjectName(QStringLiteral("loginIcon"));
        picture->setPixmap(icon.pixmap(QSize(side, side), devicePixelRatioF()));
        picture->setAlignment(Qt::AlignTop);
        head->addWidget(picture);
    }
    head->addWidget(intro, 1);

    userEdit_ = new QLineEdit(FieldText(user));
    userEdit_->setObjectName(QStringLiteral("loginUser"));
    userEdit_->setMaxLength(kFieldLength);
    passwordEdit_ = new QLineEdit;
    passwordEdit_->setObjectName(QStringLiteral("loginPassword"));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    passwordEdit_->setMaxLength(kFieldLength);
    passwordEdit_->setText(FieldText(password));
    rememberBox_ = new QCheckBox(QStringLiteral("Ricorda la password"));
    rememberBox_->setObjectName(QStringLiteral("loginRemember"));
    rememberBox_->setChecked(remember);

    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->addRow(QStringLiteral("Utente:"), userEdit_);
    fields->addRow(QStringLiteral("Password:"), passwordEdit_);
    fields->addRow(rememberBox_);

    QDialogButtonBox* buttons =
        MakeDialogButtons(*this, QStringLiteral("loginButtons"), QStringLiteral("OK"));
    okButton_ = DialogOkButton(*buttons);
    // No login without a user and a password: OK waits for both.
    connect(userEdit_, &QLineEdit::textChanged, this, &LoginDialog::UpdateOkButton);
    connect(passwordEdit_, &QLineEdit::textChanged, this, &LoginDialog::UpdateOkButton);
    UpdateOkButton();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addWidget(buttons);

    if (userEdit_->text().isEmpty() || !passwordEdit_->text().isEmpty()) {
        userEdit_->setFocus();
    } else {
        passwordEdit_->setFocus();
    }
    SizeDialogToContents(*this);
    FixDialogSize(*this);
}

LoginDialog::~LoginDialog() {
    WipePassword();
}

std::u16string_view LoginDialog::Password() const {
    return std::u16string_view(password_.data(), passwordLength_);
}

void LoginDialog::WipePassword() {
    platform::WipeMemory(password_.data(), sizeof password_);
    passwordLength_ = 0;
    ClearPasswordEdit();
}

bool LoginDialog::FieldsFilled() const {
    return !userEdit_->text().isEmpty() && !passwordEdit_->text().isEmpty();
}

void LoginDialog::UpdateOkButton() {
    if (okButton_ != nullptr) {
        okButton_->setEnabled(FieldsFilled());
    }
}

void LoginDialog::done(int result) {
    // Enter in a field with OK disabled, or an accept() from elsewhere: not without both fields.
    if (result == QDialog::Accepted && !FieldsFilled()) {
        return;
    }
    if (result == QDialog::Accepted) {
        user_.clear();
        for (QChar c : userEdit_->text()) {
            if (!IsLineBreak(c)) {
                user_ += c.unicode();
            }
        }
        remember_ = rememberBox_->isChecked();
        TakePassword();
    }
    ClearPasswordEdit();
    QDialog::done(result);
}

void LoginDialog::TakePassword() {
    platform::WipeMemory(password_.data(), sizeof password_);
    passwordLength_ = 0;
    const QString text = passwordEdit_->text();
    for (QChar c : text) {
        if (!IsLineBreak(c) && passwordLength_ < kFieldLength) {
            password_[passwordLength_++] = c.unicode();
        }
    }
}

void LoginDialog::ClearPasswordEdit() {
    if (passwordEdit_ == nullptr) {
        return;
    }
    {
        // text() shares the edit's own buffer: overwriting it through this reference reaches the
        // characters the edit holds, where a copy would only wipe itself. Only a buffer on the
        // heap is written: a text put in from a literal lives in read-only memory.
        const QString text = passwordEdit_->text();
        if (!text.isEmpty() && text.data_ptr().isMutable()) {
            platform::WipeMemory(const_cast<QChar*>(text.constData()),
                                 static_cast<std::size_t>(text.size()) * sizeof(QChar));
        }
    }
    // setText, unlike clear(), also drops the edit's undo steps.
    passwordEdit_->setText(QString());
}
