// The typed credentials, the login sequence over the access server and the data server, the
// welcome reply, the profile and the session values.
#include "session/LoginSequence.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "feed/FeedDispatcher.h"
#include "feed/Subscriptions.h"
#include "net/HttpTunnel.h"
#include "net/TcpConnection.h"
#include "platform/CodePage.h"
#include "platform/DataProtection.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/PumpedWait.h"
#include "platform/TickCount.h"
#include "session/DataSession.h"
#include "session/NetworkBringUp.h"
#include "session/ServerText.h"
#include "session/SessionView.h"
#include "session/SettingsStore.h"

char UserName[kUserNameSize] = {};
char DataServerAddress[kDataServerAddressSize] = {};
// A page of its own, locked at start (LockSecretAreas).
alignas(platform::kSecretAreaAlignment) char Ticket[kTicketSize] = {};
char NewsUrl[kNewsUrlSize] = {};
char ChartUrlTemplate[kChartUrlTemplateSize] = {};
char AslValue[kAslValueSize] = {};
char HelpUrl[kHelpUrlSize] = {};
bool UseTunnel = false;
bool ShowBook = false;
bool UpdateOffered = false;
bool AcceptRememberedLogin = false;
KeyedList UserProfile;
std::string LoginFailureReason;
int LoginReplyTimeoutMs = kLoginReplyTimeoutMs;

static_assert(kPasswordSize == kUserNameSize);

namespace {

// The copies of the password on its way from the login dialog to the access server, and of the
// ticket on its way to the data server, in a page of their own (see LockSecretAreas). UI thread
// only.
struct alignas(platform::kSecretAreaAlignment) SecretCopies {
    char dialogText[kPasswordSize];
    char user[kUserNameSize];
    char password[kPasswordSize];
    char command[kUserNameSize + kPasswordSize + 8];
    char ticketText[kTicketSize + 4];  // "B<ticket>\r\n" or the tunnel's query "B<ticket>"
};
SecretCopies Copies;

// The live session's values while a login beside it runs (KeepSessionValues), in a page of their
// own: the password and the ticket are among them. UI thread only.
struct alignas(platform::kSecretAreaAlignment) KeptValues {
    char user[kUserNameSize];
    char password[kPasswordSize];
    char ticket[kTicketSize];
    char dataServerAddress[kDataServerAddressSize];
    char newsUrl[kNewsUrlSize];
    char chartUrlTemplate[kChartUrlTemplateSize];
    char aslValue[kAslValueSize];
    char helpUrl[kHelpUrlSize];
    char connectionInfo[kConnectionInfoSize];
    bool remember;
    bool useTunnel;
    bool showBook;
    bool kept;
};
KeptValues Kept;
KeyedList KeptProfile;

// Copies length bytes of text into an area of size bytes, cut to size - 1, and terminates it.
void CopyCut(char* destination, int size, const char* text, std::size_t length) {
    const std::size_t kept = std::min(length, static_cast<std::size_t>(size - 1));
    std::memmove(destination, text, kept);
    destination[kept] = '\0';
}

void CopyCut(char* destination, int size, const char* text) {
    CopyCut(destination, size, text, std::strlen(text));
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether text begins with prefix, letters compared without regard to case.
bool BeginsWith(const char* text, std::string_view prefix) {
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] == '\0' || Lower(text[i]) != Lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (Lower(*a) != Lower(*b)) {
            return false;
        }
    }
    return *a == *b;
}

// The value's leading decimal digits (none give 0); a run too long for 32 bits stays non-zero.
long DecimalValue(const char* text) {
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = std::min(value * 10 + (*text - '0'), 1000000000L);
    }
    return value;
}

// Progress for the user while the splash is up; later logins run silently but for the log. An
// unrecognised reply is shown as it came, cut to what the status area takes.
void Status(const char* text, platform::LogLevel level = platform::LogLevel::Info) {
    ShowLoginStatus(std::string_view(text, ::strnlen(text, kStatusTextArea)), level);
}

// Both servers' replies are read here, one sequence at a time; the access server's holds the
// ticket, so the area is locked with the others and wiped after each sequence.
alignas(platform::kSecretAreaAlignment) char ReplyArea[kReplyAreaSize];

// "B", the ticket and ending (CR LF, or nothing for the tunnel's query) into Copies.ticketText;
// false, with nothing written, for a ticket too long for it.
bool TicketText(const char* ticket, std::string_view ending) {
    const std::size_t length = ::strnlen(ticket, kTicketSize);
    if (length >= static_cast<std::size_t>(kTicketSize)) {
        return false;
    }
    // By hand rather than formatted, so that no routine's buffer ever holds it.
    Copies.ticketText[0] = 'B';
    std::memcpy(Copies.ticketText + 1, ticket, length);
    std::copy(ending.begin(), ending.end(), Copies.ticketText + 1 + length);  // may be empty
    Copies.ticketText[1 + length + ending.size()] = '\0';
    return true;
}

// One read of a server's reply into the reply area, waiting at most LoginReplyTimeoutMs; nothing
// in time, a closed or failed connection give an empty reply. Returns the length read.
int ReadReply(TcpConnection* connection) {
    int length = connection->Read(ReplyArea, kReplyAreaSize - 1, LoginReplyTimeoutMs);
    length = std::max(length, 0);
    ReplyArea[length] = '\0';
    return length;
}

// Drops every CR and LF of text: a line end in a user name or password would end the
// credentials command early and let the rest stand as a command of its own.
std::size_t SingleLineInto(char* destination, std::size_t room, const char* text) {
    std::size_t length = 0;
    for (; *text != '\0' && length + 1 < room; ++text) {
        if (*text != '\r' && *text != '\n') {
            destination[length++] = *text;
        }
    }
    destination[length] = '\0';
    return length;
}

// Why the login failed, for the box under "Login fallito": fixed sentences where the program knows
// the cause (in the code page: \xE8 is an accented e), else the server's own text made fit.
constexpr char kNoAccessServerText[] =
    "Nessun server di accesso raggiungibile: controllare la connessione di rete e riprovare.";
constexpr char kAccessNoAnswerText[] =
    "Il server di accesso non ha risposto: riprovare pi\xF9 tardi.";
constexpr char kInvalidLoginText[] = "Nome utente o password non validi.";
constexpr char kNotAvailableText[] =
    "Il servizio non \xE8 disponibile in questo momento: riprovare pi\xF9 tardi.";
constexpr char kBadWelcomeText[] = "Il server di accesso ha dato una risposta non valida.";
constexpr char kNoDataServerText[] =
    "Il server dei dati non \xE8 raggiungibile: riprovare pi\xF9 tardi.";
constexpr char kDataNoAnswerText[] = "Il server dei dati non ha risposto: riprovare pi\xF9 tardi.";

// The update offer: how much of the offered version and of the update page's address is shown, and
// what the box with the address says when no browser started.
constexpr std::size_t kOfferedVersionShown = 40;
constexpr std::size_t kUpdateAddressShown = 1000;
constexpr char16_t kNoBrowserText[] =
    u"Non \u00e8 stato possibile avviare il browser. Per scaricare l'aggiornamento aprire questo "
    u"indirizzo:";

// The server's text as the reason, or fallback when it gave none that can be shown.
void FailBecauseOf(const char* reply, const char* fallback) {
    LoginFailureReason = SanitiseServerText(reply);
    if (LoginFailureReason.empty()) {
        LoginFailureReason = fallback;
    }
}

// Sends "B<user>:<password>\r\n" and wipes the command afterwards.
void SendCredentials(TcpConnection* connection) {
    SingleLineInto(Copies.user, sizeof Copies.user, UserName);
    SingleLineInto(Copies.password, sizeof Copies.password, Password);
    std::snprintf(Copies.command, sizeof Copies.command, "B%s:%s\r\n", Copies.user,
                  Copies.password);
    connection->SendText(Copies.command);
    platform::WipeMemory(&Copies, sizeof Copies);
}

// The access-server phase up to the parsed welcome reply; kLoggedIn when the data-server phase
// may follow.
LoginResult AccessServerPhase(TcpConnection* connection) {
    std::strcpy(ConnectionInfoText, "...");
    Status("Login in corso...");
    if (!ConnectToAccessServers(connection)) {
        Status("Connessione fallita");
        LoginFailureReason = kNoAccessServerText;
        return kLoginFailed;
    }
    Status("Presentazione credenziali...");
    SendCredentials(connection);
    if (ReadReply(connection) == 0) {
        Status("Nessuna risposta dal server");
        LoginFailureReason = kAccessNoAnswerText;
        return kLoginFailed;
    }
    if (BeginsWith(ReplyArea, "not available")) {
        Status("Servizio non disponibile");
        LoginFailureReason = kNotAvailableText;
        return kLoginFailed;
    }
    if (BeginsWith(ReplyArea, "invalid login")) {
        Status("Accesso negato");
        LoginFailureReason = kInvalidLoginText;
        return kLoginFailed;
    }
    if (!BeginsWith(ReplyArea, "welcome ")) {
        // The server's own words (an expired subscription...), made fit to be shown.
        FailBecauseOf(ReplyArea, kBadWelcomeText);
        Status(LoginFailureReason.c_str());
        return kLoginFailed;
    }
    if (const char* fault = ParseWelcomeReply(ReplyArea)) {
        Status(fault);
        LoginFailureReason = kBadWelcomeText;
        return kLoginFailed;
    }
    return kLoggedIn;
}

// The data-server phase, through the tunnel or not; the length of the greeting in the reply area,
// 0 when none came.
int DataServerPhase(TcpConnection* connection, HttpTunnel* tunnel, bool throughTunnel,
                    bool& reached) {
    reached = true;
    if (throughTunnel) {
        // The access-server connection stays open until the next login closes it.
        int length = -1;
        if (TicketText(Ticket, {})) {
            length = tunnel->Exchange(DataServerAddress, Copies.ticketText, ReplyArea,
                                      kReplyAreaSize, LoginReplyTimeoutMs);
        }
        platform::WipeMemory(Copies.ticketText, sizeof Copies.ticketText);
        // The session id lets anyone who reads it into the session: the log has it at Debug only.
        char text[64];
        std::snprintf(text, sizeof text, "Ricevuto SessionId: $%X", tunnel->SessionId());
        Status(text, platform::LogLevel::Debug);
        platform::WipeMemory(text, sizeof text);
        return std::max(length, 0);
    }
    connection->Close();
    Status("Connessione al servizio...");
    TraceHook(DataServerAddress, 0);
    platform::Log(platform::LogLevel::Info, std::string("login: data server ") + DataServerAddress);
    if (!connection->Connect(DataServerAddress)) {
        Status("Errore connessione");
        LoginFailureReason = kNoDataServerText;
        reached = false;
        return 0;
    }
    Status("Connesso.");
    SendTicket(connection, Ticket);
    return ReadReply(connection);
}

}  // namespace

void ResetSessionValues() {
    UserName[0] = '\0';
    DataServerAddress[0] = '\0';
    platform::WipeMemory(Ticket, sizeof Ticket);
    platform::WipeMemory(ReplyArea, sizeof ReplyArea);
    NewsUrl[0] = '\0';
    ChartUrlTemplate[0] = '\0';
    AslValue[0] = '\0';
    LoginFailureReason.clear();
    LoginReplyTimeoutMs = kLoginReplyTimeoutMs;
    ResetHelpUrl();
    UseTunnel = false;
    ShowBook = false;
    UpdateOffered = false;
    AcceptRememberedLogin = false;
    UserProfile.Clear();
    platform::WipeMemory(&Copies, sizeof Copies);
    DropKeptSessionValues();
}

void LockSecretAreas() {
    // Refused: dump-excluded ordinary memory.
    platform::LockSecretMemory(Password, sizeof Password);
    platform::LockSecretMemory(Ticket, sizeof Ticket);
    platform::LockSecretMemory(&Copies, sizeof Copies);
    platform::LockSecretMemory(ReplyArea, sizeof ReplyArea);
    platform::LockSecretMemory(&Kept, sizeof Kept);
}

void UnlockSecretAreas() {
    platform::UnlockSecretMemory(&Kept, sizeof Kept);
    platform::UnlockSecretMemory(ReplyArea, sizeof ReplyArea);
    platform::UnlockSecretMemory(&Copies, sizeof Copies);
    platform::UnlockSecretMemory(Ticket, sizeof Ticket);
    platform::UnlockSecretMemory(Password, sizeof Password);
}

int SendTicket(TcpConnection* connection, const char* ticket) {
    if (connection == nullptr || ticket == nullptr || ticket[0] == '\0' ||
        !TicketText(ticket, "\r\n")) {
        return 0;
    }
    const int sent = connection->SendText(Copies.ticketText);
    platform::WipeMemory(Copies.ticketText, sizeof Copies.ticketText);
    return sent;
}

bool ConnectToAccessServers(TcpConnection* connection) {
    if (connection == nullptr) {
        return false;
    }
    for (int i = 0; i < ServerList.Count(); ++i) {
        platform::Log(platform::LogLevel::Debug,
                      std::string("login: access server ") + ServerList.KeyAt(i));
        if (connection->Connect(ServerList.KeyAt(i))) {
            return true;
        }
    }
    return false;
}

const char* ParseWelcomeReply(const char* reply) {
    if (!BeginsWith(reply, "welcome ")) {
        return "Risposta non valida(1)";
    }
    const char* rest = reply + 8;
    const char* space = std::strchr(rest, ' ');
    if (space == nullptr) {
        return "Risposta non valida(1)";
    }
    const char* bracket = std::strchr(space + 1, ']');
    // The profile part runs from the second character after the space (the "[" is skipped) to the
    // one before the last before "]" (its final separator goes): it needs "]" at least three
    // characters after the space.
    if (bracket == nullptr || bracket - space < 3) {
        return "Risposta non valida(2)";
    }
    CopyCut(DataServerAddress, kDataServerAddressSize, rest,
            static_cast<std::size_t>(space - rest));

    const char* ticket = bracket + 1;
    while (*ticket == ' ') {
        ++ticket;
    }
    CopyCut(Ticket, kTicketSize, ticket, std::strcspn(ticket, "\r"));

    UserProfile.Clear();
    const char* piece = space + 2;
    const char* end = bracket - 1;
    while (piece < end) {
        const char* separator = std::find(piece, end, '|');
        if (separator > piece) {
            UserProfile.Append(
                std::string_view(piece, static_cast<std::size_t>(separator - piece)));
        }
        piece = separator + 1;
    }
    return nullptr;
}

void ResetHelpUrl() {
    const std::string text = "http://" + HelpHost.Value() + "/lrn/help/index.html";
    CopyCut(HelpUrl, kHelpUrlSize, text.c_str());
}

const char* BuiltInChartUrlTemplate() {
    static std::string text;
    text = "http://" + ChartHost.Value() +
           "/~wsapi/cligibw?app=qvfeed&cod=%s&tpl=pda/lrnpush_detail.tpl";
    return text.c_str();
}

void ApplyUserProfile() {
    CopyCut(NewsUrl, kNewsUrlSize, UserProfile.ValueOf("_UrlNewsLrn"));
    const char* chart = UserProfile.ValueOf("_UrlGrafLrn");
    CopyCut(ChartUrlTemplate, kChartUrlTemplateSize,
            chart[0] != '\0' ? chart : BuiltInChartUrlTemplate());
    CopyCut(AslValue, kAslValueSize, UserProfile.ValueOf("_ASL"));
    ShowBook = DecimalValue(UserProfile.ValueOf("_Book")) != 0;
    const char* help = UserProfile.ValueOf("_UrlHelpLrn");
    if (help[0] != '\0') {
        CopyCut(HelpUrl, kHelpUrlSize, help);
    }
}

bool OfferUpdate() {
    const char* latest = UserProfile.ValueOf("_LatestLrnVersion");
    if (UpdateOffered || latest[0] == '\0' || EqualIgnoringCase(latest, VersionNumberText)) {
        return false;
    }
    UpdateOffered = true;
    // The versions on a line of their own under the question; the offered one is the server's
    // text, made fit to be shown.
    const std::u16string question =
        u"E' disponibile un aggiornamento dell'applicazione.\nVuoi eseguire l'aggiornamento ora ?"
        u"\n\nVersione in uso: " +
        platform::MultiByteToWide(VersionNumberText) + u" - versione disponibile: " +
        platform::MultiByteToWide(SanitiseServerText(latest, kOfferedVersionShown));
    if (!CurrentSessionView().AskYesNo(question, u"Confermare")) {
        return false;
    }
    const char* page = UserProfile.ValueOf("_LrnUpdateUrl");
    if (!CurrentSessionView().OpenPageInBrowser(page)) {
        // No browser: the address, for the user to open by hand.
        const std::string shown = SanitiseServerText(page, kUpdateAddressShown);
        if (!shown.empty()) {
            CurrentSessionView().ShowAddressToCopy(kNoBrowserText, u"Aggiornamento",
                                                   platform::MultiByteToWide(shown));
        }
        return false;
    }
    platform::QuitMainLoop(0);
    return true;
}

LoginResult RunLoginSequence(TcpConnection* connection, HttpTunnel* tunnel) {
    return RunLoginSequence(connection, tunnel, nullptr);
}

LoginResult RunLoginSequence(TcpConnection* connection, HttpTunnel* tunnel, bool* throughTunnel) {
    LoginFailureReason.clear();
    if (!BringUpNetwork()) {
        return kLoginAbandoned;
    }
    if (connection == nullptr) {
        LoginFailureReason = kNoAccessServerText;
        return kLoginFailed;
    }
    std::memset(ReplyArea, 0, sizeof ReplyArea);
    LoginResult result = AccessServerPhase(connection);
    if (result != kLoggedIn) {
        ::explicit_bzero(ReplyArea, sizeof ReplyArea);
        return result;
    }
    ApplyUserProfile();
    Status("Ricevuto profilo utente");
    // The program is leaving: no question, and no session to open.
    if (platform::PumpedWaitsInterrupted() || OfferUpdate()) {
        ::explicit_bzero(ReplyArea, sizeof ReplyArea);
        return kLoginAbandoned;
    }
    bool& mode = throughTunnel != nullptr ? *throughTunnel : UseTunnel;
    mode = DecimalValue(UserProfile.ValueOf("_UseHTTPTunneling")) != 0;
    if (mode && tunnel == nullptr) {
        Status("Login fallito");
        LoginFailureReason = kNoDataServerText;
        ::explicit_bzero(ReplyArea, sizeof ReplyArea);
        return kLoginFailed;
    }
    bool reached = true;
    const int length = DataServerPhase(connection, tunnel, mode, reached);
    ReplyArea[std::min(length, kReplyAreaSize - 1)] = '\0';
    result = kLoginFailed;
    if (reached) {
        if (BeginsWith(ReplyArea, "welcome ")) {
            Status("Lirnato pronto.");
            SubscribeTickCount = 0;
            LastFeedTick.store(platform::GetTickCount(), std::memory_order_relaxed);
            result = kLoggedIn;
        } else {
            Status("Login fallito");
            // The data server's own words when it said something, else it kept silent.
            FailBecauseOf(length > 0 ? ReplyArea : "", kDataNoAnswerText);
        }
    }
    // The access server's reply held the ticket.
    ::explicit_bzero(ReplyArea, sizeof ReplyArea);
    return result;
}

void TakeTypedCredentials(std::u16string_view user, std::u16string_view password, bool remember) {
    // One line each: CR and LF go, here and again in the copy for the command.
    char* text = Copies.dialogText;
    int count = platform::WideToMultiByte(user.substr(0, kUserNameSize - 1), text, kUserNameSize);
    text[std::clamp(count, 0, kUserNameSize - 1)] = '\0';
    SingleLineInto(UserName, kUserNameSize, text);
    count = platform::WideToMultiByte(password.substr(0, kPasswordSize - 1), text, kPasswordSize);
    text[std::clamp(count, 0, kPasswordSize - 1)] = '\0';
    SingleLineInto(Password, kPasswordSize, text);
    platform::WipeMemory(Copies.dialogText, sizeof Copies.dialogText);
    RememberPassword = remember;
}

bool TakeAcceptRememberedLogin() {
    const bool accept = AcceptRememberedLogin && UserName[0] != '\0' && Password[0] != '\0';
    AcceptRememberedLogin = false;
    return accept;
}

LoginResult RunLoginSequence() {
    return RunLoginSequence(DataConnection, DataTunnel);
}

void KeepSessionValues() {
    if (Kept.kept) {
        return;
    }
    CopyCut(Kept.user, kUserNameSize, UserName);
    CopyCut(Kept.password, kPasswordSize, Password);
    CopyCut(Kept.ticket, kTicketSize, Ticket);
    CopyCut(Kept.dataServerAddress, kDataServerAddressSize, DataServerAddress);
    CopyCut(Kept.newsUrl, kNewsUrlSize, NewsUrl);
    CopyCut(Kept.chartUrlTemplate, kChartUrlTemplateSize, ChartUrlTemplate);
    CopyCut(Kept.aslValue, kAslValueSize, AslValue);
    CopyCut(Kept.helpUrl, kHelpUrlSize, HelpUrl);
    CopyCut(Kept.connectionInfo, kConnectionInfoSize, ConnectionInfoText);
    Kept.remember = RememberPassword;
    Kept.useTunnel = UseTunnel;
    Kept.showBook = ShowBook;
    // The profile is the welcome reply's items, no secret among them; a login's parse clears and
    // refills UserProfile, so the kept one is taken whole.
    KeptProfile.Clear();
    for (int i = 0; i < UserProfile.Count(); ++i) {
        KeptProfile.Append(UserProfile.KeyAt(i));
    }
    Kept.kept = true;
}

void RestoreSessionValues() {
    if (!Kept.kept) {
        return;
    }
    CopyCut(UserName, kUserNameSize, Kept.user);
    CopyCut(Password, kPasswordSize, Kept.password);
    CopyCut(Ticket, kTicketSize, Kept.ticket);
    CopyCut(DataServerAddress, kDataServerAddressSize, Kept.dataServerAddress);
    CopyCut(NewsUrl, kNewsUrlSize, Kept.newsUrl);
    CopyCut(ChartUrlTemplate, kChartUrlTemplateSize, Kept.chartUrlTemplate);
    CopyCut(AslValue, kAslValueSize, Kept.aslValue);
    CopyCut(HelpUrl, kHelpUrlSize, Kept.helpUrl);
    CopyCut(ConnectionInfoText, kConnectionInfoSize, Kept.connectionInfo);
    RememberPassword = Kept.remember;
    UseTunnel = Kept.useTunnel;
    ShowBook = Kept.showBook;
    UserProfile = std::move(KeptProfile);
    KeptProfile.Clear();
    DropKeptSessionValues();
}

void DropKeptSessionValues() {
    platform::WipeMemory(&Kept, sizeof Kept);
    KeptProfile.Clear();
}
