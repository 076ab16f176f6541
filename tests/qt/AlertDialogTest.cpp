// The alert dialog driven as a person would: the proposals of a first alert, the choices
// confirmed carried into the next one, "Annulla" keeping them, the thresholds read with a point
// whatever the locale, the address made from what the dialog kept of an instrument freed while it
// was open, and the focus on the empty recipient.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "tests/qt/DialogDriver.h"
#include "ui/AlertDialog.h"

namespace {

using dialogtest::ButtonWithText;
using dialogtest::Press;
using dialogtest::Show;
using dialogtest::Type;

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), std::ssize(text));
}

// What the dialog shows.
struct Shown {
    QString name, prices, upper, lower, recipient;
    std::vector<QString> conditions;
    int condition = -1;
    bool sms = false, email = false;
};

struct AlertFields {
    QComboBox* condition;
    QLineEdit* upper;
    QLineEdit* lower;
    QRadioButton* sms;
    QRadioButton* email;
    QLineEdit* recipient;
};

AlertFields FieldsOf(const AlertDialog& dialog) {
    AlertFields fields{dialog.findChild<QComboBox*>(QStringLiteral("alertCondition")),
                       dialog.findChild<QLineEdit*>(QStringLiteral("alertUpper")),
                       dialog.findChild<QLineEdit*>(QStringLiteral("alertLower")),
                       dialog.findChild<QRadioButton*>(QStringLiteral("alertSms")),
                       dialog.findChild<QRadioButton*>(QStringLiteral("alertEmail")),
                       dialog.findChild<QLineEdit*>(QStringLiteral("alertRecipient"))};
    EXPECT_TRUE(fields.condition && fields.upper && fields.lower && fields.sms && fields.email &&
                fields.recipient);
    return fields;
}

Shown WhatIsShown(const AlertDialog& dialog) {
    const AlertFields fields = FieldsOf(dialog);
    Shown shown;
    shown.name = dialog.findChild<QLabel*>(QStringLiteral("alertName"))->text();
    shown.prices = dialog.findChild<QLabel*>(QStringLiteral("alertPrices"))->text();
    shown.upper = fields.upper->text();
    shown.lower = fields.lower->text();
    shown.recipient = fields.recipient->text();
    for (int i = 0; i < fields.condition->count(); ++i) {
        shown.conditions.push_back(fields.condition->itemText(i));
    }
    shown.condition = fields.condition->currentIndex();
    shown.sms = fields.sms->isChecked();
    shown.email = fields.email->isChecked();
    return shown;
}

// The Italian locale of the process (the desktop's printf writes ","), the one before back at
// the end.
class ItalianLocale {
public:
    ItalianLocale() : before_(std::setlocale(LC_ALL, nullptr)) {
        std::setlocale(LC_ALL, "it_IT.UTF-8");
    }
    ~ItalianLocale() { std::setlocale(LC_ALL, before_.c_str()); }

private:
    std::string before_;
};

class AlertDialogTest : public ::testing::Test {
protected:
    AlertDialogTest() : instrument_(std::make_unique<Instrument>("11ENI=ENI SPA")) {
        instrument_->SetWebCode("X11ENI");
        instrument_->lastPrice = 10;
        instrument_->bestBid = 9.95;
        instrument_->bestAsk = 10.05;
    }

    // The address the caller makes of the confirmed dialog.
    std::u16string Address(const AlertDialog& dialog) const {
        SetAlertRequest request;
        request.host = "alert.test";
        request.webCode = dialog.WebCode();
        request.name = dialog.InstrumentName();
        request.ticket = u"TK9";
        request.condition = settings_.condition;
        request.lower = settings_.lower;
        request.upper = settings_.upper;
        request.bySms = settings_.bySms;
        request.recipient = settings_.recipient;
        return SetAlertAddress(request).value_or(u"(too long)");
    }

    std::unique_ptr<Instrument> instrument_;
    AlertSettings settings_;
};

TEST_F(AlertDialogTest, AFirstAlertProposesTenPercentAroundTheLastPrice) {
    AlertDialog dialog(settings_, *instrument_);
    Show(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Imposta Alert"));
    const Shown shown = WhatIsShown(dialog);
    EXPECT_EQ(shown.name, QString::fromLatin1(instrument_->DisplayName()));
    const QChar point(DecimalSeparator[0]);
    EXPECT_EQ(shown.prices, QStringLiteral("Last=10, bid=9") + point +
                                QStringLiteral("95, ask=10") + point + QStringLiteral("05"));
    EXPECT_EQ(shown.upper, QStringLiteral("11.00"));
    EXPECT_EQ(shown.lower, QStringLiteral("9.00"));
    std::vector<QString> conditions;
    for (std::u16string_view condition : kAlertConditionTexts) {
        conditions.push_back(Q(condition));
        EXPECT_TRUE(condition.starts_with(u" "));
    }
    EXPECT_EQ(shown.conditions, conditions);
    EXPECT_EQ(shown.condition, 0);
    EXPECT_TRUE(shown.sms);
    EXPECT_FALSE(shown.email);
    EXPECT_EQ(shown.recipient, QString());

    Type(FieldsOf(dialog).recipient, QStringLiteral("+393331234567"));
    ButtonWithText(&dialog, QStringLiteral("OK"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Address(dialog),
              u"http://alert.test/SetAlert_ppc.html?cod=11ENI&dsc=ENI+SPA&eu=TK9&chk=Lst"
              u"&mn=9.000000&mx=11.000000&n=1&d=%2B393331234567");
}

TEST_F(AlertDialogTest, TheConfirmedChoicesAreProposedForTheNextAlert) {
    const ItalianLocale italian;
    {
        AlertDialog dialog(settings_, *instrument_);
        Show(dialog);
        const AlertFields fields = FieldsOf(dialog);
        fields.condition->setCurrentIndex(3);
        fields.upper->selectAll();
        Type(fields.upper, QStringLiteral("12,75"));
        fields.lower->selectAll();
        Type(fields.lower, QStringLiteral("8.5"));
        fields.email->click();
        Type(fields.recipient, QStringLiteral("m.r@posta.it"));
        Press(fields.recipient, Qt::Key_Return);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        // A comma ends the number; the name's spaces are "+", the recipient is encoded.
        EXPECT_EQ(Address(dialog),
                  u"http://alert.test/SetAlert_ppc.html?cod=11ENI&dsc=ENI+SPA&eu=TK9&chk=Vol"
                  u"&mn=8.500000&mx=12.000000&n=0&d=m.r%40posta.it");
    }

    instrument_->lastPrice = 20;
    AlertDialog dialog(settings_, *instrument_);
    Show(dialog);
    const Shown second = WhatIsShown(dialog);
    EXPECT_EQ(second.condition, 3);
    EXPECT_FALSE(second.sms);
    EXPECT_TRUE(second.email);
    EXPECT_EQ(second.recipient, QStringLiteral("m.r@posta.it"));
    // The thresholds are proposed afresh from the price, with a point in the Italian locale too.
    EXPECT_EQ(second.upper, QStringLiteral("22.00"));
    EXPECT_EQ(second.lower, QStringLiteral("18.00"));
    FieldsOf(dialog).condition->setCurrentIndex(1);
    ButtonWithText(&dialog, QStringLiteral("OK"))->click();
    EXPECT_NE(Address(dialog).find(u"&chk=Bid&mn=18.000000&mx=22.000000&n=0&d=m.r%40posta.it"),
              std::u16string::npos);
}

TEST_F(AlertDialogTest, AnnullaKeepsTheConditionTheWayAndTheRecipient) {
    settings_.condition = 2;
    settings_.bySms = true;
    settings_.recipient = u"3331234567";
    for (bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape);
        AlertDialog dialog(settings_, *instrument_);
        Show(dialog);
        const AlertFields fields = FieldsOf(dialog);
        fields.condition->setCurrentIndex(0);
        fields.email->click();
        Type(fields.recipient, QStringLiteral("x@y.it"));
        if (byEscape) {
            Press(fields.recipient, Qt::Key_Escape);
        } else {
            ButtonWithText(&dialog, QStringLiteral("Annulla"))->click();
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(settings_.condition, 2);
        EXPECT_TRUE(settings_.bySms);
        EXPECT_EQ(settings_.recipient, u"3331234567");
    }
}

TEST_F(AlertDialogTest, AnInstrumentFreedWhileTheDialogIsOpenStillGetsItsAlert) {
    settings_.recipient = u"3331234567";
    AlertDialog dialog(settings_, *instrument_);
    Show(dialog);
    // The feed handled by the dialog's loop may reload the table and free the Instrument.
    instrument_.reset();
    ButtonWithText(&dialog, QStringLiteral("OK"))->click();
    EXPECT_NE(Address(dialog).find(u"?cod=11ENI&dsc=ENI+SPA&"), std::u16string::npos);
}

TEST_F(AlertDialogTest, OkIsEnabledOnlyForARecipientOfTheWayChosen) {
    struct Case {
        const char* recipient;
        bool bySms;
        bool okEnabled;
    };
    const Case cases[] = {
        {"", true, false},
        {"", false, false},
        {"3331234567", true, true},
        {"+393331234567", true, true},
        {"123456", true, true},
        {"12345", true, false},             // too short for a number
        {"1234567890123456", true, false},  // longer than any number
        {"++393331234567", true, false},
        {"39+3331234567", true, false},
        {"333 1234567", true, false},
        {"333-1234567", true, false},
        {"mario.rossi@posta.it", true, false},  // an address, but SMS is chosen
        {"3331234567", false, false},           // a number, but e-mail is chosen
        {"mario.rossi@posta.it", false, true},
        {"m_r+avvisi@mail.posta-uno.it", false, true},
        {"mario@posta", false, false},  // no dot in the domain
        {"mario@@posta.it", false, false},
        {"@posta.it", false, false},
        {"mario@", false, false},
        {".mario@posta.it", false, false},
        {"ma..rio@posta.it", false, false},
        {"mario@posta..it", false, false},
        {"mario@-posta.it", false, false},
        {"mario@posta.i", false, false},   // a one-letter last label
        {"mario@posta.1t", false, false},  // digits in the last label
        {"mario rossi@posta.it", false, false},
        {"mario&d=x@posta.it", false, false},  // nothing that reads as another parameter
        {"mar\xc3\xacio@posta.it", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recipient) + (c.bySms ? " SMS" : " E-mail"));
        settings_.recipient = QString::fromUtf8(c.recipient).toStdU16String();
        settings_.bySms = c.bySms;
        AlertDialog dialog(settings_, *instrument_);
        Show(dialog);
        QPushButton* ok = ButtonWithText(&dialog, QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->isEnabled(), c.okEnabled);
        Press(FieldsOf(dialog).recipient, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), c.okEnabled ? QDialog::Accepted : QDialog::Rejected);
    }
    // Switching the way judges the same text again.
    settings_.recipient = u"3331234567";
    settings_.bySms = true;
    AlertDialog dialog(settings_, *instrument_);
    Show(dialog);
    QPushButton* ok = ButtonWithText(&dialog, QStringLiteral("OK"));
    EXPECT_TRUE(ok->isEnabled());
    FieldsOf(dialog).email->click();
    EXPECT_FALSE(ok->isEnabled());
    FieldsOf(dialog).sms->click();
    EXPECT_TRUE(ok->isEnabled());
}

TEST_F(AlertDialogTest, TheEmptyRecipientHasTheFocusAndKeeps255Characters) {
    {
        AlertDialog dialog(settings_, *instrument_);
        Show(dialog);
        EXPECT_EQ(QApplication::focusWidget(), FieldsOf(dialog).recipient);
        // An e-mail address of 255 characters and three more that the edit does not take.
        const QString longest = QString(64, u'a') + u'@' + QString(63, u'b') + u'.' +
                                QString(63, u'c') + u'.' + QString(59, u'd') +
                                QStringLiteral(".it");
        ASSERT_EQ(longest.size(), 255);
        FieldsOf(dialog).email->click();
        FieldsOf(dialog).recipient->insert(longest + QStringLiteral("xyz"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(settings_.recipient, longest.toStdU16String());
    }
    AlertDialog dialog(settings_, *instrument_);
    Show(dialog);
    EXPECT_EQ(QApplication::focusWidget(), FieldsOf(dialog).condition);
}

}  // namespace
