// Dialogs on the null back-end, on the login dialog as the program builds it: the procedure's
// messages, the controls' state, single-line edits, auto buttons, sorted drop-down lists with
// their data, hosted windows, and the checks of the front end.
#include "platform/Dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/null/NullDialog.h"
#include "platform/null/NullWindowBackend.h"

namespace {

using namespace platform;
using ::testing::ElementsAre;

// Runs modal dialogs without a screen. A test queues a script with ScriptDialogs and calls
// DialogBox, which first sends WM_INITDIALOG to the procedure and then lets the script act as the
// user. Typing, clicking and selecting change the controls and reach the procedure as WM_COMMAND,
// until it calls EndDialog with the value that DialogBox returns. With no script left, or a
// procedure that never ends the dialog, the result is IDCANCEL. Scripts and the list of shown
// dialogs are shared state, so the fixture resets them around each test.
DialogTemplate LoginTemplate() {
    return {u"Login",
            140,
            154,
            u"System",
            8,
            {
                {ControlKind::Static, kNoControlId, u"Utente:", 12, 43, 70, 8, 0, {}},
                {ControlKind::Edit, 1020, u"", 12, 52, 113, 14, ES_AUTOHSCROLL, {}},
                {ControlKind::Edit, 1021, u"", 12, 85, 113, 14, ES_AUTOHSCROLL | ES_PASSWORD, {}},
                {ControlKind::CheckBox, 1024, u"Ricorda la password", 12, 108, 80, 10, 0, {}},
                {ControlKind::Button, IDOK, u"OK", 12, 133, 50, 14, BS_DEFPUSHBUTTON, {}},
                {ControlKind::Button, IDCANCEL, u"Annulla", 75, 133, 50, 14, 0, {}},
            }};
}

// Stands for the program's stored login: the procedure reads it to fill the dialog and writes it
// back only on OK. The commands list keeps the raw wParam of each WM_COMMAND, in order of arrival.
struct Login {
    std::u16string user = u"mario";
    std::u16string password = u"segreto";
    bool remember = true;
    std::vector<WParam> commands;
};

// The login dialog's procedure: fills the edits, reads them back on OK (or Done).
DialogProcedure LoginProcedure(Login* login) {
    // The procedure keeps the bare pointer, so the Login must outlive the dialog; a local of the
    // test does, since DialogBox returns only after the dialog has ended.
    return [login](WindowHandle dialog, Message message, WParam wParam, LParam) -> LResult {
        if (message == WM_INITDIALOG) {
            ShellInitDialog(dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN);
            SetDlgItemText(dialog, 1020, login->user);
            SetDlgItemText(dialog, 1021, login->password);
            CheckDlgButton(dialog, 1024, login->remember ? BST_CHECKED : BST_UNCHECKED);
            return 1;
        }
        if (message != WM_COMMAND) {
            return 0;
        }
        login->commands.push_back(wParam);
        // The low 16 bits carry the control's id and the high ones the notification code. An
        // EN_CHANGE from edit 1020 therefore arrives as 1020 here and falls to the default case.
        switch (wParam & 0xFFFF) {
            case IDOK:
                login->user = GetDlgItemText(dialog, 1020, 127);
                login->password = GetDlgItemText(dialog, 1021, 127);
                login->remember = IsDlgButtonChecked(dialog, 1024) == BST_CHECKED;
                EndDialog(dialog, IDOK);
                return 1;
            case IDCANCEL:
                EndDialog(dialog, IDCANCEL);
                return 1;
            default:
                return 0;
        }
    };
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        null::ResetDialogs();
        ASSERT_TRUE(RegisterWindowClass(u"LIRNATO", DefaultWindowProcedure));
        WindowSpec spec;
        spec.className = u"LIRNATO";
        owner = CreateWindow(spec);
        ASSERT_TRUE(owner);
    }
    void TearDown() override {
        null::ResetDialogs();
        // No test destroys the owner window, so it still exists when the window system is shut
        // down here.
        EXPECT_TRUE(ShutdownWindowSystem());
    }
    WindowHandle owner;
};

TEST_F(DialogTest, LoginDialogShowsTheValuesAndReadsBackWhatWasTyped) {
    Login login;
    std::u16string shownUser;
    null::ScriptDialogs({[&](WindowHandle dialog) {
        shownUser = GetDlgItemText(dialog, 1020);
        null::TypeText(dialog, 1020, u"luigi\r\nLOGOUT");  // pasted with a line break
        null::ClickButton(dialog, 1024);                   // unticks it
        // Done acts as OK: IDOK is the last command recorded although the OK button is never
        // clicked.
        null::PressDone(dialog);
    }});
    EXPECT_EQ(DialogBox(LoginTemplate(), owner, LoginProcedure(&login), 0), IDOK);
    EXPECT_EQ(shownUser, u"mario");
    EXPECT_EQ(login.user, u"luigiLOGOUT");
    EXPECT_EQ(login.password, u"segreto");
    EXPECT_FALSE(login.remember);
    // The single EN_CHANGE comes from the typing; filling both edits during WM_INITDIALOG sent
    // none. A click has code 0 in the high half, so its wParam is just the id.
    EXPECT_THAT(login.commands,
                ElementsAre(WParam{1020} | (WParam{EN_CHANGE} << 16), WParam{1024}, WParam{IDOK}));
    auto shown = null::TakeShownDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, owner);
    EXPECT_EQ(shown[0].dialogTemplate.title, u"Login");
    // These flags are not in the template: the procedure passed them to ShellInitDialog while the
    // dialog was starting.
    EXPECT_EQ(shown[0].shellFlags, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN);
}

TEST_F(DialogTest, CancelAndAnUnscriptedDialogEndWithCancelAndChangeNothing) {
    Login login;
    null::ScriptDialogs({[](WindowHandle dialog) {
        null::TypeText(dialog, 1020, u"altro");
        null::ClickButton(dialog, IDCANCEL);
        null::ClickButton(dialog, IDOK);  // too late: the dialog has ended
    }});
    EXPECT_EQ(DialogBox(LoginTemplate(), owner, LoginProcedure(&login), 0), IDCANCEL);
    // The only script was used up by the call before, so this dialog has no user and ends with
    // cancel by itself. It also shows that a dialog may do without an owner.
    EXPECT_EQ(DialogBox(LoginTemplate(), kNoWindow, LoginProcedure(&login), 0), IDCANCEL);
    // The typed text reached the edit but not the Login, which is written only in the IDOK case.
    EXPECT_EQ(login.user, u"mario");
    EXPECT_EQ(login.commands.back(), WParam{IDCANCEL});

    // A procedure that handles nothing is still ended, with cancel.
    EXPECT_EQ(DialogBox(
                  LoginTemplate(), owner,
                  [](WindowHandle, Message, WParam, LParam) { return LResult{0}; }, 0),
              IDCANCEL);
}

TEST_F(DialogTest, EditsHoldOneLineAndUpperCaseWhereAsked) {
    DialogTemplate search{
        u"Ricerca titoli",
        140,
        154,
        u"System",
        8,
        {{ControlKind::Edit, 1027, u"", 7, 62, 126, 14, ES_UPPERCASE | ES_AUTOHSCROLL, {}},
         {ControlKind::Static, 5, u"a\r\nb", 0, 0, 1, 1, 0, {}}}};
    std::vector<std::u16string> seen;
    null::ScriptDialogs({[&](WindowHandle dialog) {
        // Text set by the program follows the same rules as typed text: the line break goes and
        // the letters are raised, giving ENI.
        SetDlgItemText(dialog, 1027, u"eni\r\n");
        seen.push_back(GetDlgItemText(dialog, 1027));
        // Upper-casing reaches beyond ASCII, and the text after the line break is joined on rather
        // than lost.
        null::TypeText(dialog, 1027, u"\u00e0bc\nd");
        seen.push_back(GetDlgItemText(dialog, 1027));
        // The limit counts characters of text without a terminator: 2 gives the first two.
        seen.push_back(GetDlgItemText(dialog, 1027, 2));
        seen.push_back(GetDlgItemText(dialog, 5));  // static texts may hold line breaks
        EXPECT_FALSE(SetDlgItemText(dialog, 9999, u"x"));
    }});
    DialogBox(
        search, owner, [](WindowHandle, Message, WParam, LParam) { return LResult{0}; }, 0);
    EXPECT_THAT(seen, ElementsAre(u"ENI", u"\u00c0BCD", u"\u00c0B", u"a\r\nb"));
}

TEST_F(DialogTest, RadioButtonsOfAGroupExcludeEachOtherAndGreyedOnesDoNotReact) {
    // A group runs from a control with WS_GROUP up to the next one that has it, so 1041 and 1042
    // belong together and the OK button starts another.
    DialogTemplate alert{u"Imposta Alert",
                         140,
                         154,
                         u"System",
                         8,
                         {{ControlKind::RadioButton, 1041, u"SMS", 55, 76, 27, 10, WS_GROUP, {}},
                          {ControlKind::RadioButton, 1042, u"E-mail", 101, 76, 33, 10, 0, {}},
                          {ControlKind::Button, IDOK, u"OK", 26, 137, 50, 14, WS_GROUP, {}}}};
    std::vector<std::uint32_t> states;
    null::ScriptDialogs({[&](WindowHandle dialog) {
        CheckDlgButton(dialog, 1041, BST_CHECKED);
        // The procedure of this dialog handles nothing, so it is the buttons themselves that check
        // 1042 and clear 1041.
        null::ClickButton(dialog, 1042);
        states.push_back(IsDlgButtonChecked(dialog, 1041));
        states.push_back(IsDlgButtonChecked(dialog, 1042));
        EnableDlgItem(dialog, 1041, false);
        // A click on the greyed button must neither check it nor clear 1042.
        null::ClickButton(dialog, 1041);
        states.push_back(IsDlgButtonChecked(dialog, 1041));
        EXPECT_FALSE(IsDlgItemEnabled(dialog, 1041));
        EXPECT_TRUE(SetDlgItemFocus(dialog, 1042));
        EXPECT_EQ(GetDlgFocusId(dialog), 1042);
    }});
    DialogBox(
        alert, owner, [](WindowHandle, Message, WParam, LParam) { return LResult{0}; }, 0);
    EXPECT_THAT(states, ElementsAre(BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED));
}

TEST_F(DialogTest, SortedDropDownKeepsEachItemsDataAndSelection) {
    DialogTemplate search{
        u"Ricerca titoli",
        140,
        154,
        u"System",
        8,
        {{ControlKind::ComboBox, 1029, u"", 7, 38, 126, 30, CBS_DROPDOWNLIST | CBS_SORT, {}}}};
    // No item carries -5, so it would remain if the selection message never came.
    LParam chosenData = -5;
    std::vector<int> positions;
    null::ScriptDialogs({[&](WindowHandle dialog) { null::SelectItem(dialog, 1029, 0); }});
    auto procedure = [&](WindowHandle dialog, Message message, WParam wParam, LParam) -> LResult {
        if (message == WM_INITDIALOG) {
            // The small f is deliberate input: sorting by character value would put it after
            // Parigi, while the expected order ignores case.
            const char16_t* exchanges[] = {u"Milano", u"francoforte", u"Parigi", u"Amsterdam"};
            for (int i = 0; i < 4; ++i) {
                // The list is sorted, so the returned position can differ from i, and it holds
                // only until the next insertion. The data must be attached at once: the positions
                // are 0, 0, 2, 0, and Amsterdam's arrival moves the other three down by one.
                int at = ComboAddString(dialog, 1029, exchanges[i]);
                positions.push_back(at);
                ComboSetItemData(dialog, 1029, at, i);
                if (i == 2) {
                    ComboSetCurSel(dialog, 1029, at);  // Parigi, moved by Amsterdam after it
                }
            }
            // The selection belongs to the item, not to the index: Parigi was selected at 2 and
            // now stands at 3.
            EXPECT_EQ(ComboGetItemText(dialog, 1029, ComboGetCurSel(dialog, 1029)), u"Parigi");
            return 1;
        }
        if (message == WM_COMMAND && wParam == (WParam{CBN_SELCHANGE} << 16 | 1029)) {
            int selected = ComboGetCurSel(dialog, 1029);
            EXPECT_EQ(GetDlgItemText(dialog, 1029), u"Amsterdam");
            chosenData = ComboGetItemData(dialog, 1029, selected);
            // Four items have indexes 0 to 3, so 4 is the first one out of range, for reading data
            // and for selecting alike.
            EXPECT_EQ(ComboGetItemData(dialog, 1029, 4), CB_ERR);
            EXPECT_FALSE(ComboSetCurSel(dialog, 1029, 4));
            EndDialog(dialog, IDOK);
            return 1;
        }
        return 0;
    };
    EXPECT_EQ(DialogBox(search, owner, procedure, 0), IDOK);
    EXPECT_THAT(positions, ElementsAre(0, 0, 2, 0));
    // The script picked index 0, which is Amsterdam; it was added last, with i at 3, and its data
    // moved with it through the sort.
    EXPECT_EQ(chosenData, 3);
}

TEST_F(DialogTest, HostedWindowIsAChildOfTheDialogThatNotifiesIt) {
    // A hosted control is a window of the class named in the template, so that class has to be
    // registered before the dialog is built.
    ASSERT_TRUE(RegisterWindowClass(u"SysListView32", DefaultWindowProcedure));
    DialogTemplate results{
        u"Risultati ricerca",
        140,
        154,
        u"System",
        8,
        {{ControlKind::Hosted, 1028, u"", 0, 29, 139, 105, 0, u"SysListView32"}}};
    LParam init = 0;
    LResult answered = 0;
    null::ScriptDialogs({[&](WindowHandle dialog) {
        WindowHandle list = GetDlgItem(dialog, 1028);
        // A failure here leaves only the script, not the test; answered then stays 0 and the check
        // for 7 fails as well.
        ASSERT_TRUE(IsWindow(list));
        // The procedure's return value must come back as the result of the message.
        answered = SendMessage(dialog, WM_NOTIFY, 1028, 0);  // as the list notifies its parent
    }});
    auto procedure = [&](WindowHandle, Message message, WParam, LParam lParam) -> LResult {
        if (message == WM_INITDIALOG) {
            init = lParam;
        }
        return message == WM_NOTIFY ? 7 : 0;
    };
    DialogBox(results, owner, procedure, 42);
    EXPECT_EQ(init, 42);
    EXPECT_EQ(answered, 7);

    // With an unknown class the control cannot be made, and the whole dialog is refused with -1.
    results.controls[0].className = u"NOSUCHCLASS";
    EXPECT_EQ(DialogBox(results, owner, procedure, 0), -1);
}

TEST_F(DialogTest, RefusesBadArguments) {
    auto procedure = [](WindowHandle, Message, WParam, LParam) { return LResult{0}; };
    DialogTemplate twice = LoginTemplate();
    // The password edit takes the id of the user edit, and two controls with one id make the
    // template invalid.
    twice.controls[2].id = 1020;
    EXPECT_EQ(DialogBox(twice, owner, procedure, 0), -1);
    EXPECT_EQ(DialogBox(LoginTemplate(), owner, nullptr, 0), -1);
    // A handle that names no window is refused, unlike kNoWindow, which means having no owner.
    EXPECT_EQ(DialogBox(LoginTemplate(), WindowHandle{999999}, procedure, 0), -1);
    LResult offThread = 0;
    // The arguments are otherwise acceptable, so the foreign thread is the only reason to refuse;
    // join makes the result ready to read.
    std::thread([&] { offThread = DialogBox(LoginTemplate(), kNoWindow, procedure, 0); }).join();
    EXPECT_EQ(offThread, -1);
    EXPECT_TRUE(null::TakeShownDialogs().empty());
    // The owner is an ordinary window, not a dialog, so there is nothing to end.
    EXPECT_FALSE(EndDialog(owner, IDOK));
}

}  // namespace
