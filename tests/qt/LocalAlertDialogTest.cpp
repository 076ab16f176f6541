// The one-alert dialog through its real widgets: the value it proposes from the instrument's
// quote, OK only while the value typed is a number, and the alert it gives back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "feed/LocalAlerts.h"
#include "ui/LocalAlertDialog.h"

namespace {

QPushButton* OkButton(LocalAlertDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("OK")) {
            return button;
        }
    }
    return nullptr;
}

TEST(LocalAlertDialogTest, ProposesAValueTakesOnlyNumbersAndGivesTheAlertBack) {
    LocalAlertDialog dialog({{"11ENI", "ENI SPA", 10, 1.5}}, nullptr);
    auto* value = dialog.findChild<QLineEdit*>(QStringLiteral("localAlertValue"));
    auto* condition = dialog.findChild<QComboBox*>(QStringLiteral("localAlertCondition"));
    QPushButton* ok = OkButton(dialog);
    ASSERT_NE(value, nullptr);
    ASSERT_NE(condition, nullptr);
    ASSERT_NE(ok, nullptr);
    // The last price 5 % up for "at or above", the change 3 points down for "at or below".
    EXPECT_EQ(value->text(), QStringLiteral("10,50"));
    EXPECT_TRUE(ok->isEnabled());
    condition->setCurrentIndex(static_cast<int>(AlertCondition::kChangeAtOrBelow));
    EXPECT_EQ(value->text(), QStringLiteral("-1,50"));

    struct Typed {
        const char* text;
        bool accepted;
    };
    const Typed cases[] = {{"12,5", true}, {"12.5", true},   {" 7 ", true}, {"", false},
                           {"abc", false}, {"1,2,3", false}, {"-", false}};
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.text);
        value->selectAll();
        QTest::keyClicks(value, QString::fromUtf8(c.text));
        if (*c.text == '\0') {
            QTest::keyClick(value, Qt::Key_Backspace);
        }
        EXPECT_EQ(ok->isEnabled(), c.accepted);
    }

    // A value typed stays when the condition changes; the alert is what the dialog shows.
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("9,75"));
    condition->setCurrentIndex(static_cast<int>(AlertCondition::kPriceAtOrBelow));
    EXPECT_EQ(value->text(), QStringLiteral("9,75"));
    const LocalAlert alert = dialog.Alert();
    EXPECT_EQ(alert.code, "11ENI");
    EXPECT_EQ(alert.condition, AlertCondition::kPriceAtOrBelow);
    EXPECT_DOUBLE_EQ(alert.value, 9.75);
    EXPECT_EQ(alert.state, AlertState::kArmed);
}

TEST(LocalAlertDialogTest, WithoutAnInstrumentOkStaysDisabled) {
    LocalAlertDialog dialog({}, nullptr);
    QPushButton* ok = OkButton(dialog);
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->isEnabled());
}

}  // namespace
