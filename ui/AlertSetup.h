// Alert setup without widgets: the alert settings the main window keeps for the run, the
// condition texts and their chk values, the numbers of the thresholds, and the address of the
// alert server's SetAlert page with all of it in its query, plus that page's loading text. Pure
// text: no Qt, no window, no global of its own; the dialog is AlertDialog.
//
// Numbers are written and read with "." as the decimal point whatever the process locale says
// (the desktop's may use ","), as the alert server expects them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The recipient keeps at most this many characters less one (the edit takes 255).
inline constexpr int kAlertRecipientSize = 256;
// The SetAlert address's area, 16-bit characters with the terminator.
inline constexpr int kSetAlertAddressArea = 1024;

// The conditions, in the dialog's order; each reads on from the label "Se:" in front of it.
inline constexpr int kAlertConditionCount = 4;
inline constexpr std::u16string_view kAlertConditionTexts[kAlertConditionCount] = {
    u" il Prezzo di un contratto", u" la migliore proposta di acquisto",
    u" la migliore proposta di vendita", u" il volume di un contratto"};

// The loading text of the SetAlert page, shown until the page replaces it.
inline constexpr std::u16string_view kSetAlertLoadingText =
    u"<HTML><BODY><TABLE WIDTH=100% HEIGHT=100%><TR HEIGHT=100% VALIGN=center><TH "
    u"HEIGHT=100%><FONT FACE=\"Tahoma, Arial\" COLOR=\"navy\">Impostazione dell'\"Alert\" "
    u"in&nbsp;corso&nbsp;...</FONT></TH></TR></TABLE></BODY></HTML>";

// The user's choices for the alerts of this run. The main window owns one for the run and hands
// it to the alert dialog by reference; condition, bySms and recipient carry the last confirmed
// choices into the next dialog, lower and upper are proposed afresh each time it opens.
struct AlertSettings {
    std::int32_t condition = 0;  // index into kAlertConditionTexts
    double lower = 0;            // "o è minore di:", sent as mn
    double upper = 0;            // "è maggiore di:", sent as mx
    bool bySms = true;           // else by e-mail
    std::u16string recipient;    // "Destinatario:" as typed, at most 255 characters
};

// The chk value of a condition: "Bid", "Ask", "Vol" for 1 to 3, "Lst" for any other.
const char* AlertCheckValue(std::int32_t condition);

// value with the given decimals and "." as the decimal point, whatever the locale ("%.*f" of the
// C locale; "inf", "-inf" and "nan" for those). "0" should the text not fit 400 characters,
// which no double needs.
std::string FixedText(double value, int decimals);

// The longest leading part of text that forms a decimal number with "." as the decimal point
// (leading white space and a sign allowed; a "," ends it). 0 when there is none; a number too
// large for a double gives an infinity of its sign, one too small 0.
double ReadDecimal(std::u16string_view text);

// What the SetAlert address is made of.
struct SetAlertRequest {
    std::string_view host;        // the alert server's (a checked setting)
    std::u16string_view webCode;  // sent from its second character on
    std::u16string_view name;     // the instrument's name as received
    std::u16string_view ticket;
    std::int32_t condition = 0;
    double lower = 0;
    double upper = 0;
    bool bySms = true;
    std::u16string_view recipient;
};

// "http://<host>/SetAlert_ppc.html?cod=..&dsc=..&eu=..&chk=..&mn=..&mx=..&n=..&d=..": every value
// percent-encoded as a query value (the UTF-8 bytes of each character other than a letter, a
// digit or "-._~" as %XX; the name's spaces as "+" and its "+" as %2B), so that no value can add a
// parameter, a path or a fragment; the thresholds with six decimals and ".". Written into area,
// never past it. Returns the length without the terminator, or -1 when it does not fit (area then
// holds an empty text; nothing at all for an empty area): an address is refused, never cut.
int ComposeSetAlertAddress(const SetAlertRequest& request, std::span<char16_t> area);

// The same composed in an area of kSetAlertAddressArea characters; nullopt when it does not fit.
std::optional<std::u16string> SetAlertAddress(const SetAlertRequest& request);

// Whether text is a recipient the alert server can notify: by SMS a telephone number (an optional
// leading "+" and then 6 to 15 digits, nothing else); by e-mail an address of the usual form
// (a local part of letters, digits and ". _ % + -", "@", and a domain of at least two labels of
// letters, digits and "-", no label beginning or ending with "-", the last of two letters or
// more; no dot at either end of a part, nor two in a row). False for anything else, an empty
// text among them.
bool IsAlertRecipient(std::u16string_view text, bool bySms);
