// Alert setup on the null back-end: the dialog's proposals and texts, the choices remembered for
// the next alert, the reading of the thresholds (also with the Italian locale set in the
// process), the SetAlert address with its encoded values, an address too long, and Cancel.
#include <clocale>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Dialog.h"
#include "platform/HtmlView.h"
#include "platform/null/NullDialog.h"
#include "platform/null/NullHtmlView.h"
#include "session/DataSession.h"
#include "tests/unit/ui/ShellTestSupport.h"
#include "ui/AlertSetup.h"
#include "ui/WebViews.h"

namespace {

using platform::null::HtmlOperation;
using Kind = platform::null::HtmlOperation::Kind;

// Sets the user's Italian locale for the process, as the Qt application object does, and puts
// the C locale back at the end.
class ItalianLocale {
public:
    // setlocale returns null and changes nothing when the system lacks the locale, so set_ tells a
    // test whether it really runs under Italian rules.
    ItalianLocale() : set_(std::setlocale(LC_ALL, "it_IT.UTF-8") != nullptr) {}
    // Runs on every way out of a test, a skip included; the locale is process-wide and would
    // otherwise leak into the tests that follow.
    ~ItalianLocale() { std::setlocale(LC_ALL, "C"); }
    bool Set() const { return set_; }

private:
    bool set_;
};

TEST(AlertNumbersTest, ThresholdsAreWrittenAndReadWithAPointWhateverTheLocale) {
    ItalianLocale italian;
    if (!italian.Set()) {
        GTEST_SKIP() << "no it_IT.UTF-8 locale here";
    }
    // In binary, 10 * 1.1 comes out a hair above 11; the fixed number of decimals hides that
    // remainder.
    EXPECT_EQ(FixedText(10 * 1.1, 2), "11.00");
    EXPECT_EQ(FixedText(10 * 0.9, 6), "9.000000");
    // -0.125 is exact in binary, so this is a true tie between -0.12 and -0.13, and it goes to the
    // even digit.
    EXPECT_EQ(FixedText(-0.125, 2), "-0.12");
    EXPECT_EQ(FixedText(1234567.891, 2), "1234567.89");
    struct Case {
        const char16_t* text;
        double value;
    };
    // Reading takes the longest number at the start and ignores the rest: "12,5" stops at the
    // comma even where the locale's decimal sign is a comma. Leading spaces, one sign and an
    // exponent are accepted; text with no number gives 0. Overflow gives an infinity of the right
    // sign, underflow 0.
    const Case cases[] = {
        {u"12.5", 12.5},
        {u"12,5", 12},
        {u" +7.25xyz", 7.25},
        {u"-3", -3},
        {u"abc", 0},
        {u"", 0},
        {u".5", 0.5},
        {u"1e3", 1000},
        {u"+-2", 0},
        {u"1e999", HUGE_VAL},
        {u"-1e999", -HUGE_VAL},
        {u"1e-999", 0},
        {u"7\u00E8", 7},
    };
    for (const Case& c : cases) {
        // Exact comparison works because each finite value here has an exact binary form. The
        // pointer difference prints the index of the failing case.
        EXPECT_EQ(ReadDecimal(c.text), c.value) << (&c - cases);
    }
}

TEST(SetAlertAddressTest, EveryValueIsEncodedInItsPlace) {
    SetAlertRequest request;
    request.host = "alert.test:8080";
    // The address carries the code without its first character: X11ENI becomes cod=11ENI.
    request.webCode = u"X11ENI";
    request.name = u"ENI S+P A&B";
    request.ticket = u"TK=9/1";
    request.condition = 7;  // any other condition reads as the last price
    request.lower = -1.5;
    request.upper = 12;
    request.bySms = false;
    // The "&n=1" inside the recipient must arrive as data: left unencoded, it would add a second n
    // parameter that contradicts the n=0 of bySms.
    request.recipient = u"mario.rossi@posta.it&n=1";
    char16_t area[kSetAlertAddressArea];
    ASSERT_GT(ComposeSetAlertAddress(request, area), 0);
    // In the name a space becomes "+", so a real plus has to be %2B to stay distinct. The lower
    // threshold goes to mn and the upper to mx, both with six decimals.
    EXPECT_EQ(std::u16string(area),
              u"http://alert.test:8080/SetAlert_ppc.html?cod=11ENI&dsc=ENI+S%2BP+A%26B"
              u"&eu=TK%3D9%2F1&chk=Lst&mn=-1.500000&mx=12.000000&n=0"
              u"&d=mario.rossi%40posta.it%26n%3D1");
}

class AlertSetupTest : public RunningShell {
protected:
    void SetUp() override {
        RunningShell::SetUp();
        // Gives the expected addresses below a fixed host, with no port.
        AlertHost.Override("alert.test");
        std::strcpy(Ticket, "TK9");
        platform::null::ResetDialogs();
        platform::ShowWindow(MainWindow, true);
        ConnectPeer();
        IsConnected = true;
        Dispatch("SUBSET:S&P/MIB:11A=ALFA");
        Dispatch("START-MARKER");
        platform::null::RunUntilIdle();
        // Drops what the start of the session sent, so that a later Sent() returns only what the
        // dialog caused. The WebView's operations are emptied next for the same reason.
        Sent();
        platform::null::TakeHtmlOperations(WebView);
        // Built by hand and not put in a table, so the fixture owns it. Its web code is set apart
        // from the feed code, as the address uses the former.
        instrument_ = new Instrument("11ENI=ENI SPA");
        instrument_->SetWebCode("X11ENI");
        // A round price keeps the ten percent proposals easy to check: 11.00 above and 9.00 below.
        instrument_->lastPrice = 10;
        instrument_->bestBid = 9.95;
        instrument_->bestAsk = 10.05;
    }
    void TearDown() override {
        // May be null already, when a test freed the instrument during the dialog; delete then
        // does nothing.
        delete instrument_;
        platform::null::ResetDialogs();
        RunningShell::TearDown();
    }

    // What the dialog showed as it opened.
    struct Shown {
        std::u16string name, prices, upper, lower, recipient;
        std::vector<std::u16string> conditions;
        // No list selection has the index -1, so a test that expects 0 fails if the dialog was
        // never opened.
        int condition = -1;
        bool sms = false, email = false;
    };

    // Runs the alert dialog: records what it shows, then act (may be empty) and the button.
    int RunDialog(Shown* shown, std::function<void(platform::WindowHandle)> act, int button) {
        // The script has to be queued first, because ShowAlertDialog returns only once the dialog
        // is closed. The lambda copies the pointer and act, and fills the caller's Shown through
        // the pointer.
        platform::null::ScriptDialogs({[=](platform::WindowHandle d) {
            using platform::GetDlgItemText;
            // All fields are read before act runs, so Shown holds the dialog's own proposals and
            // not what the test types.
            shown->name = GetDlgItemText(d, kAlertNameText);
            shown->prices = GetDlgItemText(d, kAlertPricesText);
            shown->upper = GetDlgItemText(d, kAlertUpperEdit);
            shown->lower = GetDlgItemText(d, kAlertLowerEdit);
            shown->recipient = GetDlgItemText(d, kAlertRecipientEdit);
            for (int i = 0; i < platform::ComboGetCount(d, kAlertConditionList); ++i) {
                shown->conditions.push_back(platform::ComboGetItemText(d, kAlertConditionList, i));
            }
            shown->condition = platform::ComboGetCurSel(d, kAlertConditionList);
            shown->sms = platform::IsDlgButtonChecked(d, kAlertSmsButton) == platform::BST_CHECKED;
            shown->email =
                platform::IsDlgButtonChecked(d, kAlertEmailButton) == platform::BST_CHECKED;
            if (act) {
                act(d);
            }
            // The click ends the dialog, and its button becomes the result that RunDialog returns.
            platform::null::ClickButton(d, button);
        }});
        return ShowAlertDialog(MainWindow, instrument_);
    }

    // The address the WebView was sent to after the SetAlert loading text; empty without one.
    std::u16string NavigatedAddress() {
        // Taking the operations also empties the record, so a second call in one test sees only
        // the later alert.
        const std::vector<HtmlOperation> operations = platform::null::TakeHtmlOperations(WebView);
        // A navigation counts only as the last of exactly three operations, after the loading text
        // and with the web page flags; anything else gives an empty string, which no expected
        // address matches.
        if (operations.size() != 3 || operations[1].text != kSetAlertLoadingText ||
            operations[2].kind != Kind::kNavigate || operations[2].flags != kWebPageFlags) {
            return {};
        }
        return operations[2].text;
    }

    // Owned by the fixture; a test that frees it must set it to null, or TearDown deletes it
    // twice.
    Instrument* instrument_ = nullptr;
};

TEST_F(AlertSetupTest, AFirstAlertProposesTenPercentAroundTheLastPrice) {
    Shown shown;
    EXPECT_EQ(RunDialog(&shown, nullptr, platform::IDOK), platform::IDOK);
    const std::vector<platform::null::ShownDialog> dialogs = platform::null::TakeShownDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].dialogTemplate.title, u"Imposta Alert");
    EXPECT_EQ(dialogs[0].owner, MainWindow);
    EXPECT_EQ(dialogs[0].shellFlags, platform::SHIDIF_SIZEDLGFULLSCREEN | platform::SHIDIF_SIPDOWN);
    EXPECT_EQ(shown.name, ToWide(instrument_->DisplayName()));
    // The prices follow the user's decimal separator, while the thresholds below keep a point, the
    // form ReadDecimal understands.
    EXPECT_EQ(shown.prices, std::u16string(u"Last=10, bid=9") + DecimalSeparator[0] +
                                u"95, ask=10" + DecimalSeparator[0] + u"05");
    EXPECT_EQ(shown.upper, u"11.00");
    EXPECT_EQ(shown.lower, u"9.00");
    EXPECT_EQ(shown.conditions, std::vector<std::u16string>(std::begin(kAlertConditionTexts),
                                                            std::end(kAlertConditionTexts)));
    EXPECT_EQ(shown.condition, 0);
    EXPECT_TRUE(shown.sms);
    EXPECT_FALSE(shown.email);
    EXPECT_EQ(shown.recipient, u"");

    // With SMS chosen n is 1, and an empty recipient still leaves its "d=" in the address.
    EXPECT_EQ(NavigatedAddress(),
              u"http://alert.test/SetAlert_ppc.html?cod=11ENI&dsc=ENI+SPA&eu=TK9&chk=Lst"
              u"&mn=9.000000&mx=11.000000&n=1&d=");
    EXPECT_EQ(Sent(), "YS-*\r\n");
    EXPECT_EQ(AlertSettings.instrument, instrument_);
    // The page leaves ViewSelector as it was; the menu is that of the alert pages.
    EXPECT_EQ(ViewSelector, kViewList);
    EXPECT_TRUE(platform::IsWindowVisible(WebView));
    EXPECT_FALSE(platform::IsWindowVisible(QuoteListView));
    EXPECT_TRUE(Enabled(ToolsMenu, kCommandNews));
    EXPECT_FALSE(Enabled(ToolsMenu, kCommandAlertList));
    EXPECT_TRUE(Enabled(TablesMenu, kCommandMySecurities));
    EXPECT_FALSE(Enabled(TablesMenu, kCommandAddSecurity));
    EXPECT_TRUE(Enabled(TablesMenu, 9000));
}

TEST_F(AlertSetupTest, TheConfirmedChoicesAreProposedForTheNextAlert) {
    // Set() is not checked: the expectations are the same in both locales, so the test is still of
    // use where Italian is not installed.
    ItalianLocale italian;  // the desktop's locale writes "," in printf: the dialog must not
    Shown first;
    ASSERT_EQ(RunDialog(
                  &first,
                  [](platform::WindowHandle d) {
                      platform::null::SelectItem(d, kAlertConditionList, 3);
                      platform::null::TypeText(d, kAlertUpperEdit, u"12,75");
                      platform::null::TypeText(d, kAlertLowerEdit, u"8.5");
                      // Choosing e-mail also clears SMS, as the second dialog shows, and turns n
                      // into 0.
                      platform::null::ClickButton(d, kAlertEmailButton);
                      platform::null::TypeText(d, kAlertRecipientEdit, u"m r@posta.it");
                  },
                  platform::IDOK),
              platform::IDOK);
    // A comma ends the number; the name's spaces are "+", the recipient's are encoded.
    EXPECT_EQ(NavigatedAddress(),
              u"http://alert.test/SetAlert_ppc.html?cod=11ENI&dsc=ENI+SPA&eu=TK9&chk=Vol"
              u"&mn=8.500000&mx=12.000000&n=0&d=m%20r%40posta.it");

    // A new price tells fresh proposals, 22.00 and 18.00, from the 12,75 and 8.5 typed before.
    instrument_->lastPrice = 20;
    Shown second;
    ASSERT_EQ(
        RunDialog(
            &second,
            [](platform::WindowHandle d) { platform::null::SelectItem(d, kAlertConditionList, 1); },
            platform::IDOK),
        platform::IDOK);
    EXPECT_EQ(second.condition, 3);
    EXPECT_FALSE(second.sms);
    EXPECT_TRUE(second.email);
    EXPECT_EQ(second.recipient, u"m r@posta.it");
    // The thresholds are proposed afresh from the price.
    EXPECT_EQ(second.upper, u"22.00");
    EXPECT_EQ(second.lower, u"18.00");
    // Bid comes from the new selection, n=0 from the remembered e-mail choice.
    EXPECT_NE(NavigatedAddress().find(u"&chk=Bid&mn=18.000000&mx=22.000000&n=0"),
              std::u16string::npos);
}

TEST_F(AlertSetupTest, CancelShowsNothingSendsNothingAndKeepsTheChoices) {
    Shown shown;
    ASSERT_EQ(RunDialog(
                  &shown,
                  [](platform::WindowHandle d) {
                      platform::null::SelectItem(d, kAlertConditionList, 2);
                      platform::null::ClickButton(d, kAlertEmailButton);
                      platform::null::TypeText(d, kAlertRecipientEdit, u"x@y.it");
                  },
                  platform::IDCANCEL),
              platform::IDCANCEL);
    // Not even the clearing that precedes a page takes place.
    EXPECT_TRUE(platform::null::TakeHtmlOperations(WebView).empty());
    EXPECT_FALSE(platform::IsWindowVisible(WebView));
    EXPECT_EQ(Sent(), "");
    // The settings still hold their initial values although all three fields were changed: the
    // choices are stored on OK, not while they are edited.
    EXPECT_EQ(AlertSettings.condition, 0);
    EXPECT_TRUE(AlertSettings.bySms);
    EXPECT_EQ(std::u16string(AlertSettings.recipient), u"");
    // Without an instrument there is no dialog.
    EXPECT_EQ(ShowAlertDialog(MainWindow, nullptr), platform::IDCANCEL);
    // One dialog for both calls: the one cancelled above, and none for the null instrument.
    EXPECT_TRUE(platform::null::TakeShownDialogs().size() == 1u);
}

TEST_F(AlertSetupTest, AnInstrumentFreedWhileTheDialogIsOpenStillGetsItsAlert) {
    // The feed handled by the dialog's loop may reload the table and free the Instrument.
    Shown shown;
    EXPECT_EQ(RunDialog(
                  &shown,
                  [this](platform::WindowHandle) {
                      // By the time OK is handled the instrument is gone, so the code and the name
                      // in the address must have been copied before the dialog's loop began;
                      // reading them afterwards would touch freed memory.
                      delete instrument_;
                      instrument_ = nullptr;
                  },
                  platform::IDOK),
              platform::IDOK);
    const std::u16string address = NavigatedAddress();
    EXPECT_NE(address.find(u"?cod=11ENI&dsc=ENI+SPA&"), std::u16string::npos)
        << platform::WideToUtf8(address);
}

TEST_F(AlertSetupTest, AnAddressTooLongIsNotNavigatedTo) {
    Shown shown;
    // 255 characters of two UTF-8 bytes each, six address characters apiece.
    const std::u16string recipient(255, u'\u00E8');
    // The encoded recipient alone takes 255 * 6 = 1530 characters. The "xyz" typed after it goes
    // past the 255 that are kept.
    ASSERT_EQ(RunDialog(
                  &shown,
                  [&](platform::WindowHandle d) {
                      platform::null::TypeText(d, kAlertRecipientEdit, recipient + u"xyz");
                  },
                  platform::IDOK),
              platform::IDOK);
    EXPECT_EQ(std::u16string(AlertSettings.recipient), recipient);  // 255 characters kept
    // The refusal is shown in the WebView in place of the loading text, and no navigation follows.
    EXPECT_EQ(platform::null::TakeHtmlOperations(WebView),
              (std::vector<HtmlOperation>{{Kind::kClear, {}, 0},
                                          {Kind::kShow, std::u16string(kAddressTooLongText), 0}}));
    // The same line is sent as for an alert that does navigate, and the choices are stored too;
    // only the page is held back.
    EXPECT_EQ(Sent(), "YS-*\r\n");
}

}  // namespace
