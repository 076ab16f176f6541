// The data session: the program's two connection objects and the flags of its session, the one
// routine that enters the connected state (after a login, a reconnection or a direct session
// alike), the handshake and the receive thread's routine, the watchdog that notices a silent
// feed and its timer, the program's version texts, and the feed's DataLink (feed/DataLink.h):
// SendCommand over whichever connection is active (the DataConnection in plain mode, the
// DataTunnel's queue with UseTunnel), and the start marker that restarts the watchdog. UI thread
// only, but for ReceiveThreadMain, which runs on the receive thread and reads only what it was
// handed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "feed/DataLink.h"
#include "platform/MainLoop.h"

class HttpTunnel;
class TcpConnection;

// The program's TcpConnection: made by CreateDataConnections (when the window is made; not
// connected), deleted by DeleteDataConnections (when it goes); nullptr outside that span.
extern TcpConnection* DataConnection;
// The program's HttpTunnel, for a profile that reaches the data server through HTTP: made next to
// the DataConnection (no host, no loop), stopped and deleted with it; nullptr outside that span.
extern HttpTunnel* DataTunnel;

// Start values in brackets; ResetDataSession puts them back.
extern bool IsConnected;  // (false) a data-server session is up
extern bool SessionBusy;  // (false) a login or reconnection sequence is running
extern bool IsLeaving;    // (false) the exit sequence has begun
// (false) the login's exchanges run, the window's loop pumping inside them: what must not run
// within them (the exit) waits for their end
extern bool LoginRunning;
// (false) the exit was asked for while LoginRunning; the login's caller runs it when it returns
extern bool ExitPending;
// ("Vers. 1.2.3 Build 44") the version shown over the splash at start; FormatVersionTexts makes it
// "Ver. <major>.<minor>.<patch> Build <build>" from the program's version record when there is
// one.
extern std::u16string VersionText;
// (empty) the dotted program version, sent in the handshake and compared by the update offer;
// "<major>.<minor>.<patch>.<build>" from the same record.
inline constexpr int kVersionNumberSize = 64;
extern char VersionNumberText[kVersionNumberSize];

// A feed silent this long is probed with "?"; this long, it is lost.
inline constexpr std::uint32_t kSilenceProbeMs = 15000;
inline constexpr std::uint32_t kSilenceLostMs = 40000;

// The session's timers (platform/MainLoop.h): the watchdog and subscription tick (WatchdogTick),
// and the reconnection's wait counting down (ReconnectTick, session/SessionCommands.h). Nothing
// else uses the main loop's timers: the window's own (the fade among them) are QTimers.
inline constexpr platform::TimerId kWatchdogTimer = 1;
inline constexpr std::uint32_t kWatchdogPeriodMs = 2000;
inline constexpr platform::TimerId kReconnectTimer = 3;
inline constexpr std::uint32_t kReconnectTickMs = 200;

// Puts the flags and the version texts back to their start values and makes the data session the
// feed's DataLink. The connection objects are left alone: they live as long as the window. The
// program's start and the tests.
void ResetDataSession();

// VersionText "Ver. <major>.<minor>.<patch> Build <build>" and VersionNumberText
// "<major>.<minor>.<patch>.<build>" from the program's version record (platform/ProgramVersion.h);
// without one both keep what they hold. The window's start.
void FormatVersionTexts();

// The window is made: a new DataConnection and DataTunnel (an earlier pair is not deleted: there
// is none while no window lives), IsConnected clear.
void CreateDataConnections();

// The window goes: the DataTunnel stopped and, once its loop has been joined, deleted; the
// DataConnection asked to stop and, once its loop has been joined, deleted. An object whose loop
// can't be joined (called inside the handling of a notice that loop sent) is left stopped to the
// end of the process rather than deleted under it; both pointers are cleared.
void DeleteDataConnections();

// A login made beside the live session on connection objects of its own has succeeded: the live
// session is closed (IsConnected cleared, held commands dropped), its objects stopped, joined and
// deleted as DeleteDataConnections does, and connection and tunnel (which the program now owns)
// become the DataConnection and the DataTunnel. Never fails; an old object whose loop can't be
// joined here is left stopped to the end of the process.
void ReplaceDataConnections(TcpConnection* connection, HttpTunnel* tunnel);

// While a hand-over of the feed is dispatched (HandleFeedNotice), the plain connection's commands
// (the answers to probes and echoes, the subscriptions) are held, and sent together when it ends:
// a server that sends nothing but probes costs one write per hand-over, not one per line. Nested
// hand-overs send what is held when they begin and when they end; 16 KB held go out at once. The
// tunnel's commands are queued as ever. Held commands are dropped when the session closes.
void HoldFeedCommands();
void SendHeldFeedCommands();

// Before a login runs again: the tunnel's loop stopped and, when a session was up, IsConnected
// cleared and the plain connection closed, so that the login runs while no receive loop does.
// Returns whether a session was up.
bool CloseSession();

// The connected state, entered after the login or the reconnection has reached the data server
// (or by StartDataSession): LastFeedTick now, the session on trial (session/ReconnectSchedule.h),
// SubscribeTickCount 0, IsConnected set; for a new session the tables of an earlier one released;
// the window told (ShowSessionUp); the receive thread started with ReceiveThreadMain. Returns
// false, with IsConnected clear and the connection of the mode closed (the tunnel stopped) and the
// window told again (ShowConnectionState), when the thread can't be started.
bool EnterConnectedState(bool newSession);

// A data-server session made directly, with the steps of the login's data-server phase and its
// success path: connects the DataConnection to address ("host:port"), sends "B<ticket>\r\n" and
// reads the greeting (at most timeoutMs), which must begin with "welcome "; then the address and
// ticket become the session's and EnterConnectedState(true). Returns false, with IsConnected
// clear, the connection closed and nothing started, when there is no DataConnection, address or
// ticket is missing or too long (255 and 2047 characters), the connection fails, no welcome
// arrives in time or the receive thread can't be started.
bool StartDataSession(const char* address, const char* ticket, int timeoutMs = 10000);

// The handshake for the current state. Over TCP, in order: "INFO", "USERFLAGS 3 1", "LANG ITA",
// "ASL <AslValue>" when AslValue is not empty, "EXLIST" on a first connection (no table shown
// yet), "LATEST-VERSION <VersionNumberText> (LRN)", "ECHO START-MARKER", each with CR LF. Through
// the tunnel (UseTunnel) one text for the first request: "INFO", "LANG ITA", "ASL <AslValue>"
// (also when empty), "LATEST-VERSION <VersionNumberText> (LRN)", "EXLIST" on a first connection,
// "ECHO START-MARKER", each with CR LF; no USERFLAGS. UI thread: the
// receive thread is handed the texts, so it reads none of the UI thread's values.
std::vector<std::string> HandshakeCommands();

// The receive thread's routine, in the mode the UI thread read from UseTunnel when it started the
// thread. Plain mode: sends the handshake over the DataConnection, then runs its receive loop,
// each notice handled on the UI thread by HandleFeedNotice (session/SessionCommands.h), and closes
// the connection when the loop ends. Tunnel mode: queues the handshake into the DataTunnel
// (emptying what was pending) and runs the tunnel's polling loop the same way, which notes the
// time of feed bytes in LastFeedTick. Returns 0 (at once without the connection object of the
// mode).
int ReceiveThreadMain(const std::vector<std::string>& handshake, bool throughTunnel = false);

// Starts the receive thread of the active connection (the DataTunnel with UseTunnel, else the
// DataConnection) with ReceiveThreadMain(HandshakeCommands()). False when there is no such
// connection or a receive thread still runs on it.
bool StartReceiveThread();

// Timer 1 (kWatchdogTimer): a session whose feed has run kSessionProvenMs since it came up has
// held (ProveSession, session/ReconnectSchedule.h); probes a feed silent for more than
// kSilenceProbeMs with "?\r\n"; after kSilenceLostMs (unless IsLeaving) stops timer 1, clears
// IsConnected (ShowConnectionState), posts Reconnect and resets SubscribeTickCount; then counts
// SubscribeTickCount and subscribes (in full at 0). Nothing without IsConnected.
void WatchdogTick();

// Starts timer 1 again with kWatchdogPeriodMs and WatchdogTick: every start marker does, and the
// window may with each new table it shows. False off the UI thread or without a main loop.
bool RestartWatchdogTimer();
