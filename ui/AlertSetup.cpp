// Alert setup: dialog 133 and the SetAlert page.
#include "ui/AlertSetup.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "platform/Dialog.h"
#include "resources/Resources.h"
#include "session/LoginSequence.h"
#include "session/SettingsStore.h"
#include "ui/Commands.h"
#include "ui/WebViews.h"

// Asks the user for a price or volume alert and passes the answer to the alert server as the query
// of a web page. ShowAlertDialog copies the instrument's texts, runs AlertDialogProcedure modally,
// and after OK builds the address with ComposeSetAlertAddress and hands it to the WebView. The
// dialog procedure and ShowAlertDialog communicate only through AlertSettings: the procedure must
// store every control's value before it ends the dialog. Condition, delivery and recipient carry
// over to the next dialog, while the thresholds are recomputed from the last price at each
// opening. FixedText and ReadDecimal carry the thresholds to and from the edit boxes.
AlertSettingsRecord AlertSettings;

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// For a number that from_chars found out of range: whether it is too large (rather than too
// small), from the place of its first significant digit and its exponent.
bool Overflows(std::string_view number) {
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) {
        ++i;
    }
    // Worked through: "-1e400" has one integer digit, so 0 + 400 = 400 and it is too large;
    // "0.001e-400" has two leading fraction zeros, so -3 - 400 = -403 and it is too small.
    long long magnitude = 0;  // the power of ten of the first significant digit, roughly
    bool significant = false;
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    for (; i < number.size() && IsDigit(number[i]); ++i) {
        significant = significant || number[i] != '0';
        // Leading zeros don't count: "0012" gives 2 integer digits.
        integerDigits += significant ? 1 : 0;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && IsDigit(number[i]); ++i) {
            if (!significant && number[i] == '0') {
                ++leadingFractionZeros;
            }
            significant = significant || number[i] != '0';
        }
    }
    // "123" gives 2 and "0.005" gives -3, the power of ten of the first non-zero digit in each.
    magnitude = integerDigits > 0 ? integerDigits - 1 : -leadingFractionZeros - 1;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+')) {
            ++i;
        }
        long long exponent = 0;
        for (; i < number.size() && IsDigit(number[i]); ++i) {
            // The cap keeps an endless run of exponent digits from overflowing the long long; a
            // value this big already settles the sign of the sum.
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
        }
        magnitude += negative ? -exponent : exponent;
    }
    // The sign is enough, because a number that from_chars rejects for its range lies hundreds of
    // powers of ten away from 1.
    return magnitude > 0;
}

}  // namespace

// The thresholds are left alone, since WM_INITDIALOG sets both before anything reads them.
// Clearing the first character is enough to make the recipient an empty text.
void ResetAlertSettings() {
    AlertSettings.instrument = nullptr;
    AlertSettings.condition = 0;
    AlertSettings.bySms = true;
    AlertSettings.recipient[0] = u'\0';
}

// The numbers are indexes into kAlertConditionTexts, so reordering those texts means reordering
// these cases too. Index 0, the contract price, is served by the default.
const char* AlertCheckValue(std::int32_t condition) {
    switch (condition) {
        case 1:
            return "Bid";
        case 2:
            return "Ask";
        case 3:
            return "Vol";
        default:
            return "Lst";
    }
}

// to_chars ignores the locale, which snprintf would not. With the 2 or 6 decimals used here, sign,
// digits and point take at most 317 characters of the buffer; if to_chars fails the text is "0".
std::string FixedText(double value, int decimals) {
    // The largest double has 309 integer digits.
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

// Parsing stops at the first character that can't continue the number: "12.5 x" reads as 12.5,
// "12,5" as 12, and "abc" or an empty text as 0.
double ReadDecimal(std::u16string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t c : text) {
        // Anything outside ASCII ends a number; it stands as a byte no number holds.
        ascii.push_back(c < 0x80 ? static_cast<char>(c) : '\x01');
    }
    std::size_t start = 0;
    // from_chars skips no white space itself, so a leading blank would otherwise turn the whole
    // input into 0.
    while (start < ascii.size() &&
           (ascii[start] == ' ' || (ascii[start] >= '\t' && ascii[start] <= '\r'))) {
        ++start;
    }
    // from_chars takes a "-" but no "+".
    if (start + 1 < ascii.size() && ascii[start] == '+' && ascii[start + 1] != '-') {
        // In "+-5" the plus stays, so that parsing fails and gives 0 instead of accepting -5. A
        // lone "+" fails the same way.
        ++start;
    }
    double value = 0;
    const char* first = ascii.data() + start;
    const char* last = ascii.data() + ascii.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars leaves value untouched in this case but still sets ptr to the end of the number,
    // so the result is chosen here: infinity or zero, with the sign put back.
    if (result.ec == std::errc::result_out_of_range) {
        const bool negative = *first == '-';
        const double magnitude =
            Overflows(std::string_view(first, static_cast<std::size_t>(result.ptr - first)))
                ? std::numeric_limits<double>::infinity()
                : 0.0;
        return negative ? -magnitude : magnitude;
    }
    return result.ec == std::errc() ? value : 0.0;
}

int ComposeSetAlertAddress(const SetAlertRequest& request, std::span<char16_t> area) {
    AddressWriter out(area);
    out.Append("http://");
    out.Append(request.host);
    out.Append("/SetAlert_ppc.html?cod=");
    // substr(1) throws on an empty text, hence the test; a code of one character is sent as an
    // empty value.
    out.AppendEncoded(request.webCode.empty() ? request.webCode : request.webCode.substr(1));
    out.Append("&dsc=");
    out.AppendEncoded(request.name, true);
    out.Append("&eu=");
    out.AppendEncoded(request.ticket);
    out.Append("&chk=");
    out.Append(std::string_view(AlertCheckValue(request.condition)));
    out.Append("&mn=");
    // mn takes the lower threshold and mx the upper; 18 is sent as "18.000000".
    out.AppendEncoded(ToWide(FixedText(request.lower, 6)));
    out.Append("&mx=");
    out.AppendEncoded(ToWide(FixedText(request.upper, 6)));
    out.Append("&n=");
    out.Append(request.bySms ? "1" : "0");
    out.Append("&d=");
    out.AppendEncoded(request.recipient);
    return out.Finish();
}

platform::LResult AlertDialogProcedure(platform::WindowHandle dialog, platform::Message message,
                                       platform::WParam wParam, platform::LParam lParam) {
    if (message == platform::WM_INITDIALOG) {
        auto* instrument = reinterpret_cast<Instrument*>(lParam);
        AlertSettings.instrument = instrument;
        const double last = instrument != nullptr ? instrument->lastPrice : 0;
        // The proposals lie 10% either side of the last price: 20 gives 22 and 18. Without an
        // instrument both are 0.
        AlertSettings.upper = last * 1.1;
        AlertSettings.lower = last * 0.9;
        platform::ShellInitDialog(dialog,
                                  platform::SHIDIF_SIZEDLGFULLSCREEN | platform::SHIDIF_SIPDOWN);
        if (instrument != nullptr) {
            platform::SetDlgItemText(dialog, kAlertNameText, WideText(instrument->DisplayName()));
            std::u16string prices = u"Last=";
            prices += FormatNumber(instrument->lastPrice, kShowZero, -1);
            prices += u", bid=";
            prices += FormatNumber(instrument->bestBid, kShowZero, -1);
            prices += u", ask=";
            prices += FormatNumber(instrument->bestAsk, kShowZero, -1);
            platform::SetDlgItemText(dialog, kAlertPricesText, prices);
        }
        for (std::u16string_view condition : kAlertConditionTexts) {
            platform::ComboAddString(dialog, kAlertConditionList, condition);
        }
        // The index works as the condition because the texts were added in array order; the list
        // has to keep that order.
        platform::ComboSetCurSel(dialog, kAlertConditionList, AlertSettings.condition);
        // The box shows two decimals and OK reads the box back, so the rounded figure is what gets
        // sent: a last price of 1.2345 proposes 1.35795, shown as "1.36" and sent as 1.360000 if
        // left unedited.
        platform::SetDlgItemText(dialog, kAlertUpperEdit,
                                 ToWide(FixedText(AlertSettings.upper, 2)));
        platform::SetDlgItemText(dialog, kAlertLowerEdit,
                                 ToWide(FixedText(AlertSettings.lower, 2)));
        platform::CheckDlgButton(
            dialog, kAlertSmsButton,
            AlertSettings.bySms ? platform::BST_CHECKED : platform::BST_UNCHECKED);
        platform::CheckDlgButton(
            dialog, kAlertEmailButton,
            AlertSettings.bySms ? platform::BST_UNCHECKED : platform::BST_CHECKED);
        platform::SetDlgItemText(dialog, kAlertRecipientEdit, AlertSettings.recipient);
        return 1;  // the platform focuses the first control that takes it
    }
    if (message != platform::WM_COMMAND) {
        return 0;
    }
    // The low word is the control's id; the high word, the notification code, is not examined.
    const auto command = static_cast<int>(wParam & 0xFFFF);
    if (command == platform::IDOK) {
        const int selected = platform::ComboGetCurSel(dialog, kAlertConditionList);
        // With nothing selected CB_ERR comes back, and the first condition is taken.
        AlertSettings.condition = selected == platform::CB_ERR ? 0 : selected;
        AlertSettings.upper = ReadDecimal(platform::GetDlgItemText(dialog, kAlertUpperEdit, 255));
        AlertSettings.lower = ReadDecimal(platform::GetDlgItemText(dialog, kAlertLowerEdit, 255));
        AlertSettings.bySms =
            platform::IsDlgButtonChecked(dialog, kAlertSmsButton) == platform::BST_CHECKED;
        const std::u16string recipient =
            platform::GetDlgItemText(dialog, kAlertRecipientEdit, kAlertRecipientSize - 1);
        // copy writes no terminator, so it is set next: at index 10 for ten characters, and at
        // 255, the last element, for a text that fills the area.
        recipient.copy(AlertSettings.recipient, kAlertRecipientSize - 1);
        AlertSettings.recipient[std::min<std::size_t>(recipient.size(), kAlertRecipientSize - 1)] =
            u'\0';
        platform::EndDialog(dialog, platform::IDOK);
        return 1;
    }
    if (command == platform::IDCANCEL) {
        platform::EndDialog(dialog, platform::IDCANCEL);
        return 1;
    }
    return 0;
}

int ShowAlertDialog(platform::WindowHandle owner, Instrument* instrument) {
    if (instrument == nullptr) {
        return platform::IDCANCEL;
    }
    // The dialog's nested loop handles the feed meanwhile, and a table reloaded by it may free the
    // Instrument: what the address needs of it is taken now.
    const std::u16string webCode = WideText(instrument->WebCode());
    const std::u16string name = WideText(instrument->Name());
    const platform::LResult result =
        platform::DialogBox(LoadDialogTemplate(IDD_ALERT), owner, AlertDialogProcedure,
                            reinterpret_cast<platform::LParam>(instrument));
    // Cancel and a dialog that could not be shown both leave here, before the page or the menus
    // are touched.
    if (result != platform::IDOK) {
        return static_cast<int>(result);
    }
    // SetAlertRequest holds only views, so these strings, like webCode and name above, must live
    // until the address has been composed.
    const std::u16string ticket = WideText(Ticket);
    const std::string host = AlertHost.Value();
    SetAlertRequest request;
    request.host = host;
    request.webCode = webCode;
    request.name = name;
    request.ticket = ticket;
    request.condition = AlertSettings.condition;
    request.lower = AlertSettings.lower;
    request.upper = AlertSettings.upper;
    request.bySms = AlertSettings.bySms;
    request.recipient = AlertSettings.recipient;
    char16_t address[kSetAlertAddressArea];
    // An address that doesn't fit is passed on as no address at all, never as a shortened one that
    // would set a different alert.
    const bool fits = ComposeSetAlertAddress(request, address) >= 0;
    // ViewSelector stays as it was, so that "Login..." leaves this page alone.
    ShowPageInWebView(kSetAlertLoadingText,
                      fits ? std::optional<std::u16string_view>(address) : std::nullopt,
                      kWebPageFlags, true, false);
    EnableToolsCommand(kCommandNews, true);
    EnableToolsCommand(kCommandAlertList, false);
    ApplyMenuPatternA();
    return platform::IDOK;
}
