// Dialogs on the Qt back-end, filled the way a person would: find the active modal dialog, type
// into its edits, tick its box, press its buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "platform/Dialog.h"
#include "platform/DialogBackend.h"
#include "platform/Window.h"
#include "platform/qt/QtWindowBackend.h"

namespace {

using namespace platform;

// Drives modal dialogs from inside their own event loop. DialogBox doesn't return until the dialog
// ends, so each test that opens one first hands its actions to WhenShown and only then calls
// DialogBox; the timer fires in the dialog's loop and works on the Qt widgets, while the dialog
// procedure gets the messages that result. LoginTemplate and EndOnButtons are the dialog and
// procedure of the login tests. An action has to lead to EndDialog, or DialogBox would go on
// waiting.
void WhenShown(std::function<void(QDialog*)> act) {
    QTimer::singleShot(10, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // No dialog yet: look again in 10 ms, with no limit on the tries.
        if (dialog == nullptr) {
            WhenShown(act);
            return;
        }
        act(dialog);
    });
}

QPushButton* ButtonWithText(QDialog* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// Tests take the edits by position, so 1020 (user) has to stay before 1021 (password). OK spans
// units 12 to 62 and Annulla starts at 75 in the same row, which the placement test relies on.
DialogTemplate LoginTemplate() {
    return {u"Login",
            140,
            154,
            u"System",
            8,
            {{ControlKind::Edit, 1020, u"", 12, 52, 113, 14, ES_AUTOHSCROLL, {}},
             {ControlKind::Edit, 1021, u"", 12, 85, 113, 14, ES_AUTOHSCROLL | ES_PASSWORD, {}},
             {ControlKind::CheckBox, 1024, u"Ricorda la password", 12, 108, 80, 10, 0, {}},
             {ControlKind::Button, IDOK, u"OK", 12, 133, 50, 14, BS_DEFPUSHBUTTON, {}},
             {ControlKind::Button, IDCANCEL, u"Annulla", 75, 133, 50, 14, 0, {}}}};
}

// Returns 1 for what it handled and 0 for the rest. The low 16 bits of wParam hold the control's
// id, which becomes DialogBox's result: pressing OK gives IDOK.
LResult EndOnButtons(WindowHandle dialog, Message message, WParam wParam, LParam) {
    if (message == WM_INITDIALOG) {
        ShellInitDialog(dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN);
        SetDlgItemText(dialog, 1020, u"mario");
        return 1;
    }
    if (message == WM_COMMAND && ((wParam & 0xFFFF) == IDOK || (wParam & 0xFFFF) == IDCANCEL)) {
        EndDialog(dialog, static_cast<LResult>(wParam & 0xFFFF));
        return 1;
    }
    return 0;
}

class QtDialogTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(ShutdownWindowSystem()); }
};

TEST_F(QtDialogTest, BackEndIsTheQtOne) {  // also makes the linker take the Qt dialogs
    std::unique_ptr<DialogBackend> backend = CreateDialogBackend();
    ASSERT_NE(backend, nullptr);
    EXPECT_TRUE(backend->IsUiThread());
}

TEST_F(QtDialogTest, TypedTextAndTickReachTheFrontEndAndOkEndsTheDialog) {
    std::u16string user;
    std::u16string password;
    // Neither BST_CHECKED nor BST_UNCHECKED, so a value never read can't pass.
    std::uint32_t remember = 9;
    QString shownUser;
    bool hidden = false;
    WhenShown([&](QDialog* dialog) {
        auto edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        shownUser = edits[0]->text();
        hidden = edits[1]->echoMode() == QLineEdit::Password;
        // Selecting first makes insert replace "mario"; the line break is lost on the way, hence
        // "luigiLOGOUT" below.
        edits[0]->selectAll();
        edits[0]->insert(QStringLiteral("luigi\nLOGOUT"));
        edits[1]->insert(QStringLiteral("pw"));
        dialog->findChild<QCheckBox*>()->click();
        ButtonWithText(dialog, QStringLiteral("OK"))->click();
    });
    auto procedure = [&](WindowHandle dialog, Message message, WParam wParam,
                         LParam lParam) -> LResult {
        // Read while the controls still exist: EndOnButtons ends the dialog below.
        if (message == WM_COMMAND && (wParam & 0xFFFF) == IDOK) {
            user = GetDlgItemText(dialog, 1020);
            password = GetDlgItemText(dialog, 1021);
            remember = IsDlgButtonChecked(dialog, 1024);
        }
        return EndOnButtons(dialog, message, wParam, lParam);
    };
    EXPECT_EQ(DialogBox(LoginTemplate(), kNoWindow, procedure, 0), IDOK);
    EXPECT_EQ(shownUser, QStringLiteral("mario"));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(user, u"luigiLOGOUT");
    EXPECT_EQ(password, u"pw");
    EXPECT_EQ(remember, BST_CHECKED);
}

TEST_F(QtDialogTest, DoneButtonGivesOkAndEscapeGivesCancel) {
    WhenShown([](QDialog* dialog) {
        auto* done = dialog->findChild<QToolButton*>(QStringLiteral("done"));
        ASSERT_NE(done, nullptr);
        EXPECT_TRUE(done->isVisible());
        done->click();
    });
    EXPECT_EQ(DialogBox(LoginTemplate(), kNoWindow, EndOnButtons, 0), IDOK);
    // Qt's Escape key ends a QDialog through reject too.
    WhenShown([](QDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(DialogBox(LoginTemplate(), kNoWindow, EndOnButtons, 0), IDCANCEL);
}

TEST_F(QtDialogTest, ControlsArePlacedInDialogUnitsScaledByTheFont) {
    WhenShown([](QDialog* dialog) {
        QPushButton* ok = ButtonWithText(dialog, QStringLiteral("OK"));
        QPushButton* cancel = ButtonWithText(dialog, QStringLiteral("Annulla"));
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(ok->y(), cancel->y());
        // The last pixel column of OK is x + width - 1, so this demands that the two don't
        // overlap.
        EXPECT_GT(cancel->x(), ok->x() + ok->width() - 1);
        // 50 x 14 units: wider than high, by about the ratio of the units.
        EXPECT_GT(ok->width(), ok->height());
        EXPECT_TRUE(ok->isDefault());
        ButtonWithText(dialog, QStringLiteral("Annulla"))->click();
    });
    EXPECT_EQ(DialogBox(LoginTemplate(), kNoWindow, EndOnButtons, 0), IDCANCEL);
}

TEST_F(QtDialogTest, SortedDropDownShowsTheFrontEndsOrderAndReportsThePick) {
    DialogTemplate search{
        u"Ricerca titoli",
        140,
        154,
        u"System",
        8,
        {{ControlKind::ComboBox, 1029, u"", 7, 38, 126, 30, CBS_DROPDOWNLIST | CBS_SORT, {}}}};
    QStringList shown;
    WhenShown([&](QDialog* dialog) {
        auto* combo = dialog->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        for (int i = 0; i < combo->count(); ++i) {
            shown << combo->itemText(i);
        }
        EXPECT_EQ(combo->currentText(), QStringLiteral("Parigi"));
        // Setting the index in code doesn't emit activated, so the next line sends it by hand.
        combo->setCurrentIndex(0);
        emit combo->activated(0);  // what a person's pick sends
    });
    LParam picked = -1;
    auto procedure = [&](WindowHandle dialog, Message message, WParam wParam, LParam) -> LResult {
        if (message == WM_INITDIALOG) {
            const char16_t* names[] = {u"Milano", u"Parigi", u"Amsterdam"};
            for (int i = 0; i < 3; ++i) {
                // ComboAddString returns where sorting put the string, and the data i has to go to
                // that position: Amsterdam, added last with 2, lands at 0 before Milano (0) and
                // Parigi (1).
                ComboSetItemData(dialog, 1029, ComboAddString(dialog, 1029, names[i]), i);
            }
            // A position in the sorted list, not the order of adding: 2 is Parigi.
            ComboSetCurSel(dialog, 1029, 2);
            return 1;
        }
        if (message == WM_COMMAND && (wParam >> 16) == CBN_SELCHANGE) {
            picked = ComboGetItemData(dialog, 1029, ComboGetCurSel(dialog, 1029));
            EndDialog(dialog, IDOK);
            return 1;
        }
        return 0;
    };
    EXPECT_EQ(DialogBox(search, kNoWindow, procedure, 0), IDOK);
    EXPECT_EQ(shown, (QStringList{"Amsterdam", "Milano", "Parigi"}));
    // Row 0 was picked, yet Amsterdam's data is 2; a mix-up of position and data would give 0.
    EXPECT_EQ(picked, 2);
}

}  // namespace
