// Alert setup: dialog 133 "Imposta Alert" for an instrument (condition, thresholds, SMS or e-mail,
// recipient), the choices kept for the next alert of the run, and the alert server's SetAlert page
// shown in the WebView with all of it in the address. UI thread only.
//
// Numbers are written and read with "." as the decimal point whatever the process locale says
// (the desktop's may use ","), as the alert server expects them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/Window.h"
#include "resources/ResourceIds.h"

class Instrument;

// The recipient's area, 16-bit characters with the terminator; typed texts keep 255 characters.
inline constexpr int kAlertRecipientSize = 256;
// The SetAlert address's area, 16-bit characters with the terminator.
inline constexpr int kSetAlertAddressArea = 1024;

// The conditions, in the dialog's order, and what the server is sent for each.
inline constexpr std::u16string_view kAlertConditionTexts[4] = {
    u" il Prezzo di un contratto", u" la migliore proposta di acquisto",
    u" la migliore proposta di vendita", u" il volume di un contratto"};

// The loading text of the SetAlert page.
inline constexpr std::u16string_view kSetAlertLoadingText =
    u"<HTML><BODY><TABLE WIDTH=100% HEIGHT=100%><TR HEIGHT=100% VALIGN=center><TH "
    u"HEIGHT=100%><FONT FACE=\"Tahoma, Arial\" COLOR=\"navy\">Impostazione dell'\"Alert\" "
    u"in&nbsp;corso&nbsp;...</FONT></TH></TR></TABLE></BODY></HTML>";

// The user's choices for the alerts of this run.
struct AlertSettingsRecord {
    Instrument* instrument = nullptr;  // of the dialog last opened; used only while it runs
    std::int32_t condition = 0;        // index into kAlertConditionTexts
    double lower = 0;                  // "o è minore di:", sent as mn
    double upper = 0;                  // "è maggiore di:", sent as mx
    bool bySms = true;                 // else by e-mail
    char16_t recipient[kAlertRecipientSize] = {};
};
extern AlertSettingsRecord AlertSettings;

// Puts the remembered choices back to their start values (no instrument, first condition, SMS,
// empty recipient).
void ResetAlertSettings();

// The chk value of a condition: "Bid", "Ask", "Vol" for 1 to 3, "Lst" for any other.
const char* AlertCheckValue(std::int32_t condition);

// value with the given decimals and "." as the decimal point, whatever the locale ("%.*f" of the
// C locale; "inf" and "nan" for those).
std::string FixedText(double value, int decimals);

// The longest leading part of text that forms a decimal number with "." as the decimal point
// (leading white space and a sign allowed); 0 when there is none.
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

// "http://<host>/SetAlert_ppc.html?cod=..&dsc=..&eu=..&chk=..&mn=..&mx=..&n=..&d=..", every value
// encoded (the name's spaces as "+"), the thresholds with six decimals. Returns the length, or -1
// when it does not fit area (which then holds an empty text).
int ComposeSetAlertAddress(const SetAlertRequest& request, std::span<char16_t> area);

// The dialog's procedure; WM_INITDIALOG's lParam is the Instrument.
platform::LResult AlertDialogProcedure(platform::WindowHandle dialog, platform::Message message,
                                       platform::WParam wParam, platform::LParam lParam);

// Runs the dialog over owner for instrument; on OK shows the SetAlert page (ViewSelector stays as
// it was) with "News" enabled, "Lista Alert" greyed and the menu's pattern A. Returns the
// dialog's result: 1 OK, 2 cancel (also, showing nothing, without an instrument), -1 when the
// dialog can't be shown. Cancel sends nothing and keeps the remembered choices.
int ShowAlertDialog(platform::WindowHandle owner, Instrument* instrument);
