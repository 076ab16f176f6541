// The login: the credentials the window's login dialog hands over, the two-phase sequence over the
// access server and the data server (plain TCP or the HTTP tunnel, as the profile says), the
// welcome reply's grammar, the user profile and the session values it sets, and the update offer.
// The values are read by the feed, the details and the web pages. UI thread only.
//
// Secrets: the user name, the password and the ticket never reach the trace hook or a log, nor the
// tunnel's session id a log above Debug; the credentials command is built without CR or LF from
// either field. The password, the ticket and every copy of them on the way to the servers live in
// locked areas (LockSecretAreas), the copies wiped once sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/KeyedList.h"

class HttpTunnel;
class TcpConnection;

inline constexpr int kUserNameSize = 128;
inline constexpr int kDataServerAddressSize = 256;
inline constexpr int kTicketSize = 2048;
inline constexpr int kNewsUrlSize = 256;
inline constexpr int kChartUrlTemplateSize = 512;
inline constexpr int kAslValueSize = 16;
inline constexpr int kHelpUrlSize = 256;

// The area both servers' replies are read into during one sequence; a reply takes at most
// kReplyAreaSize - 1 bytes so that it can be terminated.
inline constexpr int kReplyAreaSize = 60000;
// How long a read of a server's reply, and the tunnel's exchange, wait for an answer. A reply that
// does not come in time counts as an empty one.
inline constexpr int kLoginReplyTimeoutMs = 30000;

// NUL-terminated 8-bit texts of the sizes above (NUL included); empty at start; HelpUrl is set by
// ResetHelpUrl. Password and RememberPassword are the settings store's.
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
// The update question was asked in this run of the program (false at start; never cleared).
extern bool UpdateOffered;
// The next login dialog is confirmed as it opens when it was filled with a remembered user name
// and password (for kiosks and automation; false at start). Cleared by that dialog
// (TakeAcceptRememberedLogin) either way, so a later "Login..." asks again.
extern bool AcceptRememberedLogin;
// The profile of the last welcome reply: "key=value" items without objects.
extern KeyedList UserProfile;
// Why the last RunLoginSequence failed, one sentence for the user in the program's code page: the
// server's own text made fit (session/ServerText.h) when it answered with one, else the program's
// sentence for no connection, no answer, a refusal or a faulty reply. Empty after a login that
// succeeded or was abandoned, and at start.
extern std::string LoginFailureReason;
// How long a read of a server's reply, and the tunnel's exchange, wait (kLoginReplyTimeoutMs at
// start; tests shorten it).
extern int LoginReplyTimeoutMs;

// Puts every session value back to its start value (UpdateOffered included, for tests); the
// ticket, the reply area and the login's copies of the password and the ticket are wiped.
void ResetSessionValues();

// Keeps the areas that hold the password and the ticket (Password, Ticket, the copies on their
// way from the login dialog and to the servers, the reply area the access server's answer with
// the ticket is read into) in memory that is left out of core dumps and, unless the system
// refuses the lock (RLIMIT_MEMLOCK: silently, they stay dump-excluded ordinary memory), never
// swapped out. At the program's start, before a ticket is taken; a second call changes nothing.
// UnlockSecretAreas wipes them and gives them back, at the end.
void LockSecretAreas();
void UnlockSecretAreas();

// Sends the data server's greeting "B<ticket>\r\n" on connection, made in the locked areas and
// wiped once sent. Returns the bytes sent (TcpConnection::SendText's count); 0, sending nothing,
// without a connection or a ticket, or for a ticket of kTicketSize characters or more.
int SendTicket(TcpConnection* connection, const char* ticket);

// The result of RunLoginSequence.
enum LoginResult : int {
    kLoginAbandoned = -1,  // the user was told, the program quits for an update, or no network
    kLoginFailed = 0,      // a later attempt may succeed
    kLoggedIn = 1,
};

// The whole login after the callers have stopped the tunnel and closed a session: the network
// bring-up (its failure gives kLoginAbandoned), the access server's reply, the profile, the update
// offer and the data server's greeting, over connection (the access server, and the data server
// in plain mode) and tunnel. Status texts go to the window (ShowLoginStatus) only until the first
// table is shown (FirstTableShown). On kLoggedIn the connection (plain) or the tunnel
// holds the data-server session, LastFeedTick is now and SubscribeTickCount 0. Without a connection
// the result is kLoginFailed (no tunnel in tunnel mode likewise).
LoginResult RunLoginSequence(TcpConnection* connection, HttpTunnel* tunnel);
// The same with the program's DataConnection and DataTunnel.
LoginResult RunLoginSequence();
// The same beside a live session: the data-server phase's mode (the profile's HTTP tunnelling) is
// written to *throughTunnel instead of UseTunnel, so that the session that goes on meanwhile keeps
// reading its own; nullptr writes UseTunnel.
LoginResult RunLoginSequence(TcpConnection* connection, HttpTunnel* tunnel, bool* throughTunnel);

// A login tried while a session is up overwrites the session values (the credentials from the
// dialog, the ticket, the data-server address, the profile and what it sets, UseTunnel and
// ConnectionInfoText) as it goes; the session that goes on needs its own back when the login does
// not succeed. KeepSessionValues copies them (the secrets into a locked area); a second call
// while a copy is kept changes nothing. RestoreSessionValues puts the copy back and wipes it;
// DropKeptSessionValues only wipes it. Both do nothing while no copy is kept. Never fail.
void KeepSessionValues();
void RestoreSessionValues();
void DropKeptSessionValues();

// Connects connection to each ServerList entry in list order until one accepts. False when none
// does (or there is no connection).
bool ConnectToAccessServers(TcpConnection* connection);

// Parses the welcome reply reply (the whole reply, "welcome " included, NUL-terminated): the
// data-server address, the ticket and the UserProfile. Returns nullptr when it was taken, else
// the status text of the fault ("Risposta non valida(1)": no space after the address; "Risposta
// non valida(2)": no "]" after it, or one so close that the profile part would have a negative
// length), leaving every value as it was. Values longer than their areas are cut.
const char* ParseWelcomeReply(const char* reply);

// Sets NewsUrl, ChartUrlTemplate (the built-in template when the profile has none), AslValue,
// ShowBook, HelpUrl (only when the profile names one) and UseTunnel from the UserProfile.
void ApplyUserProfile();

// HelpUrl = the built-in help page: the help host of the settings and "/lrn/help/index.html".
// The program's start and ResetSessionValues call it; the profile may name another page.
void ResetHelpUrl();

// The built-in chart address template: the chart host of the settings and the chart path.
const char* BuiltInChartUrlTemplate();

// The update offer: once per run, when the profile's newest version is not empty and differs
// from VersionNumberText in more than letter case, asks the user; on Yes opens the profile's
// update page in the browser. Returns true (after asking the main loop to quit with 0) when the
// browser started, so that the login is abandoned; false when the login goes on (No, no window
// to ask in, or no browser started).
bool OfferUpdate();

// What the login dialog's OK stored: the typed user name and password into UserName and Password,
// each converted to the program's code page, at most 127 characters, CR and LF dropped (one line
// each), through the locked areas, whose copies are wiped afterwards; RememberPassword as ticked.
// Characters the code page lacks become "?". Never fails.
void TakeTypedCredentials(std::u16string_view user, std::u16string_view password, bool remember);

// Whether the login dialog that opens now is to be confirmed unseen: AcceptRememberedLogin is set
// and UserName and Password are filled (what it shows is then in them already). Clears
// AcceptRememberedLogin either way.
bool TakeAcceptRememberedLogin();
