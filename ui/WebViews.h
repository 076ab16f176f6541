// Web views: the chart, news, alert-list and help pages shown in the MainWindow's WebView (a
// loading text at once, then the page's address), the composition of their addresses, and
// opening an address in the desktop's browser. Touches the shell's ViewSelector and views, the
// menu, the subscriptions ("YS-*") and the details view. UI thread only.
//
// Values that go into an address (codes, the ticket, names, typed texts) are percent-encoded as
// query values: the UTF-8 bytes of every character other than a letter, a digit or "-._~" become
// %XX, so that no value can add a parameter, a path or a fragment to the server's address.
// Templates and addresses that come from the server whole (the chart template, NewsUrl, HelpUrl)
// are the server's and are used as they stand. An address that does not fit its area is never cut
// and navigated to: the view shows a short error text instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/Window.h"

// The areas the addresses are composed in, in 16-bit characters with the terminator.
inline constexpr int kChartTemplateArea = 2048;
inline constexpr int kChartAddressArea = 2048;
inline constexpr int kAlertListAddressArea = 2048;
inline constexpr int kWaitAddressArea = 1024;
inline constexpr int kBrowserAddressArea = 1025;

// The viewer's navigation flags: the chart, news, alert-list and alert-setting pages; the help.
inline constexpr std::uint32_t kWebPageFlags = 0x1020;
inline constexpr std::uint32_t kHelpPageFlags = 0x4000;

// The loading texts, shown until the page replaces them. The chart's is a format: its "%s" takes
// the instrument's display name and each "%%" gives one percent sign.
inline constexpr std::u16string_view kChartLoadingFormat =
    u"<HTML><BODY><TABLE WIDTH=100%% HEIGHT=80%%><TR HEIGHT=100%% VALIGN=center><TH "
    u"HEIGHT=100%%><FONT FACE=\"Tahoma, Arial\" COLOR=\"navy\">Elaborazione del Grafico "
    u"di<BR>\"%s\"<BR>in corso ...</FONT></TH></TR></TABLE></BODY></HTML>";
inline constexpr std::u16string_view kNewsLoadingText =
    u"<HTML><BODY><TABLE WIDTH=\"100%\" HEIGHT=\"80%\"><TR VALIGN=center HEIGHT=\"100%\"><TH "
    u"HEIGHT=\"100%\"><FONT FACE=\"Tahoma, Arial\" COLOR=\"navy\">Caricamento del Notiziario in "
    u"corso&nbsp;...</FONT></TH></TR></TABLE></BODY></HTML>";
inline constexpr std::u16string_view kAlertListLoadingText =
    u"<HTML><BODY><TABLE WIDTH=100% HEIGHT=100%><TR HEIGHT=100% VALIGN=center><TH "
    u"HEIGHT=100%><FONT FACE=\"Tahoma, Arial\" COLOR=\"navy\">Elaborazione della "
    u"\"Lista&nbsp;degli&nbsp;Alert\" in&nbsp;corso&nbsp;...</FONT></TH></TR></TABLE></BODY></"
    u"HTML>";
inline constexpr std::u16string_view kWaitLoadingText =
    u"<HTML><BODY><TABLE WIDTH=\"100%\" HEIGHT=\"75%\"><TR VALIGN=center HEIGHT=\"100%\"><TH "
    u"HEIGHT=\"100%\"><FONT FACE=\"Tahoma, Arial\" COLOR=\"navy\">Attendere&nbsp;...</FONT></"
    u"TH></TR></TABLE></BODY></HTML>";
// Shown in place of the loading text when the page's address does not fit its area.
inline constexpr std::u16string_view kAddressTooLongText =
    u"<HTML><BODY><FONT FACE=\"Tahoma, Arial\"><H3>Pagina non disponibile</H3><P>L'indirizzo "
    u"della pagina &egrave; troppo lungo.</P></FONT></BODY></HTML>";

// Writes an address into a caller's area of 16-bit characters, never past it. Once something did
// not fit, everything after is dropped and Finish reports the failure.
class AddressWriter {
public:
    explicit AddressWriter(std::span<char16_t> area) : area_(area) {}

    // Appends text as it is (the fixed parts and the server's own texts).
    void Append(std::u16string_view text);
    void Append(std::string_view asciiText);
    void Append(char16_t c);
    // Appends a value percent-encoded (see the top of this file). spacesToPlus writes a space as
    // "+" (a "+" of the value is then %2B, so that the server reads it back as it was).
    void AppendEncoded(std::u16string_view value, bool spacesToPlus = false);

    // Terminates the address. Returns its length without the terminator, or -1 when it did not fit
    // (the area then holds an empty text; nothing at all for an empty area).
    int Finish();

private:
    void Put(char16_t c);
    std::span<char16_t> area_;
    std::size_t length_ = 0;
    bool overflow_ = false;
};

// The chart address from the 16-bit template: the first "%s" takes webCode from its second
// character on, encoded; each "%%" gives one percent sign; every other character, a further "%s"
// included, is copied. Result as AddressWriter::Finish.
int ComposeChartAddress(std::u16string_view urlTemplate, std::u16string_view webCode,
                        std::span<char16_t> area);

// The alert list's address: "http://", host (the alert server's, a checked setting),
// "/ListAlert_ppc.html?eu=" and the ticket, encoded. Result as AddressWriter::Finish.
int ComposeAlertListAddress(std::string_view host, std::u16string_view ticket,
                            std::span<char16_t> area);

// An 8-bit text of the device code page as 16-bit text, whole (ToWide cuts at 511 characters,
// which would change a long ticket). nullptr gives an empty text.
std::u16string WideText(const char* text);

// The chart's loading text for an instrument's display name (HTML-escaped into the format).
std::u16string ChartLoadingText(std::u16string_view name);

// The steps every page shares after ViewSelector: "YS-*" when unsubscribe, the details view
// closed, the WebView cleared and given the loading text (kAddressTooLongText when there is no
// address because it did not fit: nothing is navigated then), the QuoteListView hidden (and the
// StatusLabel when hideStatusLabel), the WebView shown, and the navigation to address with flags.
// Without a WebView only the subscriptions and the details view change.
void ShowPageInWebView(std::u16string_view loadingText, std::optional<std::u16string_view> address,
                       std::uint32_t flags, bool unsubscribe, bool hideStatusLabel);

// The chart page of an instrument: code its webCode, name its display name (8-bit texts). A
// missing text counts as empty.
void ShowChartPage(const char* code, const char* name);

// The news page at NewsUrl (WM_SHOW_NEWS).
void ShowNewsPage();

// The list of the user's alerts at the alert server (command "Lista Alert").
void ShowAlertListPage();

// The wait page, then the (8-bit) address; the help page of command "Guida". Sends nothing to the
// server and leaves the menu alone. An address of kWaitAddressArea characters or more (or none)
// is not navigated to.
void ShowWaitPage(const char* address);

// Opens an 8-bit http or https address of at most 1024 characters in the desktop's browser
// (owner is not needed there). Returns false, starting nothing, for a missing, longer or other
// address, or when the desktop could not start a browser.
bool OpenInBrowser(platform::WindowHandle owner, const char* address);
