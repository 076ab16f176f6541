// The session values of the login: what the access server's welcome reply and the user profile
// set, read by the feed, the details view and the web pages. The login sequence that fills them
// comes here too; for now the values keep their start values until a session is made directly.
// UI thread only.
#pragma once

inline constexpr int kUserNameSize = 128;
inline constexpr int kDataServerAddressSize = 256;
inline constexpr int kTicketSize = 2048;
inline constexpr int kNewsUrlSize = 256;
inline constexpr int kChartUrlTemplateSize = 512;
inline constexpr int kAslValueSize = 16;
inline constexpr int kHelpUrlSize = 256;

// The built-in help page, until the profile names another.
inline constexpr const char* kDefaultHelpUrl = "http://help.lirnato.example/lrn/help/index.html";

// NUL-terminated 8-bit texts of the sizes above (NUL included); empty at start but HelpUrl.
extern char UserName[kUserNameSize];
extern char DataServerAddress[kDataServerAddressSize];
extern char Ticket[kTicketSize];
extern char NewsUrl[kNewsUrlSize];
extern char ChartUrlTemplate[kChartUrlTemplateSize];
extern char AslValue[kAslValueSize];
extern char HelpUrl[kHelpUrlSize];
// The feed runs through the HTTP tunnel (false at start).
extern bool UseTunnel;
// Order-book rows in the details view (false at start).
extern bool ShowBook;

// Puts every session value back to its start value.
void ResetSessionValues();
