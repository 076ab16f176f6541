// The session's commands: the feed's notices from the receive thread, the login the window's
// "Login..." asks for, the reconnection after a lost session with its schedule's wait counting
// down (cut short when the network comes back or the machine resumes), and what they show
// through session/SessionView.h. They run the login on the UI thread inside a pumped wait
// (platform/PumpedWait.h), so that the window paints and answers meanwhile; SessionBusy keeps a
// second login or reconnection out, and an exit asked for during a login runs when it has
// returned. UI thread only.
#pragma once

#include <string>

#include "net/TcpConnection.h"

// A notice of the active connection's receive loop, run on the UI thread while the receive thread
// waits (the handler ReceiveThreadMain gives the loops). kFeedDataNotice: the complete lines of
// the buffer that holds the data (the tunnel's inner connection with UseTunnel, else the
// DataConnection) go to the feed dispatcher. kFeedLossNotice: a reconnection is posted, unless
// the program is leaving or no session is up. Nothing without the connection object.
void HandleFeedNotice(FeedNotice notice);

// A login: at once when SessionBusy is set (a login or reconnection runs). Otherwise a waiting
// reconnection is called off. While a session is up the login runs beside it (ShowBusy) on
// connection objects of its own, the session's values kept (KeepSessionValues): logged in, the
// old session is logged out and closed and the new one replaces it (the connected state of a new
// session); failed or abandoned, the kept values are put back and the old session goes on as it
// was (reconnected, should it have been lost meanwhile). Without a session the window shows the
// login (ShowLoginStarted, ShowBusy, and its progress texts also after the first table:
// LoginProgressShown) and the login sequence runs on the DataConnection and the DataTunnel.
// Either way the window stays alive and the data server is given 400 ms to settle after success.
// Failed: the box "Login fallito" with LoginFailureReason below it (caption "Errore", the error
// icon), the new connection closed; called off (CancelLogin): the same without the box;
// abandoned: nothing more (the user was told). Then ShowLoginEnded, and an exit asked for
// meanwhile runs.
void DoLogin();

// "Annulla" while a login DoLogin runs: its waits end at once (platform::InterruptPumpedWaits) and
// the login ends as a failed one does (a session it brought up closed again, the connection
// closed), without the "Login fallito" box. Nothing when no such login runs (a reconnection
// included) or it was called off already.
void CancelLogin();

// A reconnection: at once when SessionBusy is set or the program is leaving. Otherwise session
// values kept for a login dialog are put back (the reconnection logs in with the lost session's),
// a waiting one is called off and a session that was up is closed with ConnectionInfoText "(?)"
// shown (ShowConnectionState). A session lost before it held (session/ReconnectSchedule.h: its feed
// ran less than kSessionProvenMs) counts as a failed attempt: nothing is tried now. Otherwise the
// login sequence runs with the window alive (200 ms to settle). Failed, or lost on trial: the
// next attempt is scheduled after the schedule's wait, which timer 3 (ReconnectTick) counts down
// through ShowConnectionState; logged in: the connected state of the resumed session; abandoned:
// ShowLoginEnded. An exit asked for meanwhile then runs.
void Reconnect();

// Post DoLogin or Reconnect to the UI thread's loop (the window's "Login..." after its dialog's
// OK; the feed's loss and the watchdog). False when no loop runs.
bool PostLogin();
bool PostReconnect();

// Timer 3 (kReconnectTimer) while a reconnection waits: the window shows the time left; once it is
// over, or the network has come back or the machine has resumed (session/ReconnectWake.h), the
// timer stops and Reconnect is posted. The timer stops too when nothing waits any more or the
// program is leaving.
void ReconnectTick();

// "Riconnessione tra N s..." with the seconds left of the waiting reconnection, rounded up ("0"
// when none waits).
std::u16string ReconnectWaitText();
