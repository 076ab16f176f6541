// The web pages the window shows in its web pane (chart, news, alert list, help): their loading
// texts, navigation flags and addresses, and opening an address in the desktop's browser. Pure
// text apart from OpenInBrowser: the pane (ui/WebPane) shows what is composed here, and the
// window's commands choose the page.
//
// Values that go into an address (codes, the ticket) are percent-encoded as query values: the
// UTF-8 bytes of every character other than a letter, a digit or "-._~" become %XX, so that no
// value can add a parameter, a path or a fragment to the server's address. Templates and
// addresses that come from the server whole (the chart template, NewsUrl, HelpUrl) are the
// server's and are used as they stand. An address that does not fit its area is never cut and
// navigated to: the pane shows kAddressTooLongText instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The areas the addresses are composed in, in 16-bit characters with the terminator.
inline constexpr int kChartAddressArea = 2048;
inline constexpr int kAlertListAddressArea = 2048;
inline constexpr int kWaitAddressArea = 1024;
inline constexpr int kBrowserAddressArea = 1025;

// The navigation flags: the chart, news, alert-list and alert-setting pages; the help.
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
// character on (the server's codes carry a market letter its chart addresses do not take),
// encoded; each "%%" gives one percent sign; every other character, a further "%s" included, is
// copied. Result as AddressWriter::Finish.
int ComposeChartAddress(std::u16string_view urlTemplate, std::u16string_view webCode,
                        std::span<char16_t> area);

// The alert list's address: "http://", host (the alert server's, a checked setting),
// "/ListAlert_ppc.html?eu=" and the ticket, encoded. Result as AddressWriter::Finish.
int ComposeAlertListAddress(std::string_view host, std::u16string_view ticket,
                            std::span<char16_t> area);

// An 8-bit text of the program's code page as 16-bit text, whole (never cut, unlike ToWide).
// nullptr gives an empty text.
std::u16string WideText(const char* text);

// The chart's loading text for an instrument's display name, HTML-escaped into the format.
std::u16string ChartLoadingText(std::u16string_view name);

// One page as the pane shows it (WebPane::ShowPage): the loading text, the address (none when it
// did not fit its area: the loading text is kAddressTooLongText then), the navigation flags, and
// whether the page's picture is its content, shown across the pane (the chart).
struct WebPageRequest {
    std::u16string loadingHtml;
    std::optional<std::u16string> address;
    std::uint32_t flags = kWebPageFlags;
    bool fitPicture = false;
};

// The chart page of an instrument from the chart template (ChartUrlTemplate), its webCode and its
// display name (8-bit texts of the program's code page; a missing one counts as empty); its
// picture fits the pane.
WebPageRequest ChartPageRequest(const char* urlTemplate, const char* webCode,
                                const char* displayName);

// The news page at newsUrl (NewsUrl, as the server gave it; missing counts as empty, which the
// pane answers with its error page).
WebPageRequest NewsPageRequest(const char* newsUrl);

// The list of the user's alerts at the alert server host (AlertHost) for the session's ticket.
WebPageRequest AlertListPageRequest(std::string_view host, const char* ticket);

// The wait page, then address (the help, HelpUrl): kHelpPageFlags; an address of
// kWaitAddressArea characters or more, or none, is not navigated to.
WebPageRequest WaitPageRequest(const char* address);

// Opens an 8-bit http or https address of at most 1024 characters in the desktop's browser.
// Returns false, starting nothing, for a missing, longer or other address
// (platform::IsBrowsableAddress), or when the desktop could not start a browser.
bool OpenInBrowser(const char* address);
