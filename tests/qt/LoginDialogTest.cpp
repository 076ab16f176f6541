// The login dialog driven as a person would: what it opens with, what "OK" takes from what was
// typed, what "Annulla" leaves, where the focus starts, and the password let go of as it closes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <string>

#include "tests/qt/DialogDriver.h"
#include "ui/LoginDialog.h"

namespace {

using dialogtest::ButtonWithText;
using dialogtest::Press;
using dialogtest::Show;
using dialogtest::Type;

struct LoginFields {
    QLineEdit* user;
    QLineEdit* password;
    QCheckBox* remember;
};

LoginFields FieldsOf(const LoginDialog& dialog) {
    LoginFields fields{dialog.findChild<QLineEdit*>(QStringLiteral("loginUser")),
                       dialog.findChild<QLineEdit*>(QStringLiteral("loginPassword")),
                       dialog.findChild<QCheckBox*>(QStringLiteral("loginRemember"))};
    EXPECT_NE(fields.user, nullptr);
    EXPECT_NE(fields.password, nullptr);
    EXPECT_NE(fields.remember, nullptr);
    return fields;
}

TEST(LoginDialogTest, OkTakesWhatWasTypedAsOneLineEach) {
    LoginDialog dialog(u"old", u"oldpw", true);
    Show(dialog);
    const LoginFields fields = FieldsOf(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Login"));
    EXPECT_EQ(fields.user->text(), QStringLiteral("old"));
    EXPECT_EQ(fields.password->text(), QStringLiteral("oldpw"));
    EXPECT_EQ(fields.password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(fields.remember->isChecked());

    fields.user->selectAll();
    Type(fields.user, QString::fromUtf16(u"Nicol\u00f2"));
    // A pasted line break would end the credentials command early: it goes.
    fields.user->insert(QStringLiteral("\nLOGOUT"));
    fields.password->clear();
    Type(fields.password, QString(200, QLatin1Char('p')));
    fields.remember->click();
    ButtonWithText(&dialog, QStringLiteral("OK"))->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.User(), u"Nicol\u00f2LOGOUT");
    EXPECT_EQ(dialog.Password(), std::u16string(127, u'p'));
    EXPECT_FALSE(dialog.Remember());
}

TEST(LoginDialogTest, AnnullaChangesNothingAndEscapeIsAnnulla) {
    for (bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape);
        LoginDialog dialog(u"anna", u"segreta", false);
        Show(dialog);
        const LoginFields fields = FieldsOf(dialog);
        fields.user->selectAll();
        Type(fields.user, QStringLiteral("other"));
        fields.remember->click();
        if (byEscape) {
            Press(fields.user, Qt::Key_Escape);
        } else {
            ButtonWithText(&dialog, QStringLiteral("Annulla"))->click();
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.User(), u"anna");
        EXPECT_EQ(dialog.Password(), u"");
        EXPECT_FALSE(dialog.Remember());
    }
}

TEST(LoginDialogTest, EnterInAFieldIsOkTheOnlyOkOfTheDialog) {
    LoginDialog dialog(u"anna", u"", true);
    Show(dialog);
    const LoginFields fields = FieldsOf(dialog);
    // One default "OK" and "Annulla": no second OK in a corner.
    const auto buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_TRUE(ButtonWithText(&dialog, QStringLiteral("OK"))->isDefault());
    EXPECT_FALSE(ButtonWithText(&dialog, QStringLiteral("Annulla"))->isDefault());
    EXPECT_TRUE(dialog.findChildren<QToolButton*>().isEmpty());

    Type(fields.password, QStringLiteral("pw"));
    Press(fields.password, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.User(), u"anna");
    EXPECT_EQ(dialog.Password(), u"pw");
    EXPECT_TRUE(dialog.Remember());
}

TEST(LoginDialogTest, OkIsEnabledOnlyWhileUserAndPasswordAreFilled) {
    struct Case {
        const char16_t* user;
        const char16_t* password;
        QString typedUser;      // replaces the user name when not null
        QString typedPassword;  // replaces the password when not null
        bool okEnabled;
    };
    const Case cases[] = {
        {u"", u"", {}, {}, false},
        {u"anna", u"", {}, {}, false},
        {u"", u"segreta", {}, {}, false},
        {u"anna", u"segreta", {}, {}, true},
        {u"anna", u"", {}, QStringLiteral("x"), true},
        {u"", u"", QStringLiteral("a"), QStringLiteral("b"), true},
        {u"anna", u"segreta", QStringLiteral(""), {}, false},
        {u"anna", u"segreta", {}, QStringLiteral(""), false},
        // A space is a character of a password; only an empty field stops OK.
        {u"anna", u"", {}, QStringLiteral(" "), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.user).toStdString() + "/" +
                     QString::fromUtf16(c.password).toStdString() + "/" +
                     c.typedUser.toStdString() + "/" + c.typedPassword.toStdString());
        LoginDialog dialog(c.user, c.password, false);
        Show(dialog);
        const LoginFields fields = FieldsOf(dialog);
        if (!c.typedUser.isNull()) {
            fields.user->selectAll();
            fields.user->del();
            Type(fields.user, c.typedUser);
        }
        if (!c.typedPassword.isNull()) {
            fields.password->selectAll();
            fields.password->del();
            Type(fields.password, c.typedPassword);
        }
        QPushButton* ok = ButtonWithText(&dialog, QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->isEnabled(), c.okEnabled);
        // Enter in the password's field does what OK would.
        Press(fields.password, Qt::Key_Return);
        EXPECT_EQ(dialog.isVisible(), !c.okEnabled);
        EXPECT_EQ(dialog.result(), c.okEnabled ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(LoginDialogTest, TheFirstEmptyFieldHasTheFocus) {
    struct Case {
        const char16_t* user;
        const char16_t* password;
        const char* focused;
    };
    const Case cases[] = {
        {u"", u"", "loginUser"},
        {u"anna", u"", "loginPassword"},
        {u"", u"segreta", "loginUser"},
        {u"anna", u"segreta", "loginUser"},
    };
    for (const Case& c : cases) {
        LoginDialog dialog(c.user, c.password, false);
        Show(dialog);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focused)
            << std::u16string(c.user).size() << "/" << std::u16string(c.password).size();
    }
}

TEST(LoginDialogTest, ThePasswordIsLetGoOfAsTheDialogCloses) {
    LoginDialog dialog(u"anna", u"", true);
    Show(dialog);
    const LoginFields fields = FieldsOf(dialog);
    Type(fields.password, QStringLiteral("segreta"));
    // A reference to the edit's own characters, to see what is left of them after the close.
    const QString held = fields.password->text();
    ASSERT_EQ(held, QStringLiteral("segreta"));
    ButtonWithText(&dialog, QStringLiteral("OK"))->click();

    EXPECT_EQ(dialog.Password(), u"segreta");
    EXPECT_TRUE(fields.password->text().isEmpty());
    EXPECT_EQ(held, QString(7, QChar(u'\0')));
    dialog.WipePassword();
    EXPECT_EQ(dialog.Password(), u"");

    // A cancelled dialog lets go of the password it was filled with too.
    LoginDialog cancelled(u"anna", u"segreta", true);
    Show(cancelled);
    QLineEdit* password = FieldsOf(cancelled).password;
    const QString shown = password->text();
    cancelled.reject();
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_EQ(shown, QString(7, QChar(u'\0')));
}

TEST(LoginDialogTest, TheProgramsIconIsDrawnForTheScreensPixelRatio) {
    {
        // No window icon (a test process): no empty picture either.
        LoginDialog dialog(u"", u"", false);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("loginIcon")), nullptr);
    }
    // An icon with a small and a large picture, as the program's own has.
    QIcon icon;
    for (int side : {16, 128}) {
        QPixmap picture(side, side);
        picture.fill(Qt::darkBlue);
        icon.addPixmap(picture);
    }
    const QIcon before = QApplication::windowIcon();
    QApplication::setWindowIcon(icon);
    LoginDialog dialog(u"", u"", false);
    QApplication::setWindowIcon(before);
    Show(dialog);
    const auto* label = dialog.findChild<QLabel*>(QStringLiteral("loginIcon"));
    ASSERT_NE(label, nullptr);
    const QPixmap shown = label->pixmap();
    const qreal ratio = dialog.devicePixelRatioF();
    const int side = 2 * dialog.fontMetrics().height();
    // As many device pixels as the screen has for it, never a small picture blown up.
    EXPECT_EQ(shown.devicePixelRatio(), ratio);
    EXPECT_EQ(shown.size(), QSize(side, side) * ratio);
    EXPECT_GE(label->width(), side);
}

}  // namespace
