// The session values of the login and their start values.
#include "session/LoginSequence.h"

#include <cstring>

char UserName[kUserNameSize] = {};
char DataServerAddress[kDataServerAddressSize] = {};
char Ticket[kTicketSize] = {};
char NewsUrl[kNewsUrlSize] = {};
char ChartUrlTemplate[kChartUrlTemplateSize] = {};
char AslValue[kAslValueSize] = {};
char HelpUrl[kHelpUrlSize] = "http://help.lirnato.example/lrn/help/index.html";
bool UseTunnel = false;
bool ShowBook = false;

static_assert(sizeof("http://help.lirnato.example/lrn/help/index.html") <= kHelpUrlSize);

void ResetSessionValues() {
    UserName[0] = '\0';
    DataServerAddress[0] = '\0';
    Ticket[0] = '\0';
    NewsUrl[0] = '\0';
    ChartUrlTemplate[0] = '\0';
    AslValue[0] = '\0';
    std::strncpy(HelpUrl, kDefaultHelpUrl, kHelpUrlSize - 1);
    HelpUrl[kHelpUrlSize - 1] = '\0';
    UseTunnel = false;
    ShowBook = false;
}
