// Logout and shutdown: the exit sequence that tells the data server the user leaves (over the
// plain connection or the HTTP tunnel), gives the Connection Manager's connection back and ends
// the main loop, and the teardown of the session when the window goes. Acts on the data session,
// the session values and CmConnection, and on the window through session/SessionView.h. UI thread
// only.
#pragma once

// Reply room and per-read wait of the tunnel's logout exchange.
inline constexpr int kLogoutReplySize = 256;
inline constexpr int kLogoutReadTimeoutMs = 2500;

// The normal end ("Esci", a termination signal, the window closed): IsLeaving set, the window
// hidden (HideWindow), "YS-*" and the logout while a session is up, the web page closed, then
// ReleaseAndQuit posted when a Connection Manager connection is held, else the main loop asked to
// quit (code 0). Returns at once while leaving already. While LoginRunning it only sets
// ExitPending and interrupts the login's waits; the login's caller calls it again when the
// sequence returns. A logout that can't be delivered is not reported; the exit goes on.
void ExitSequence();

// Tells the data server the session ends. Tunnel mode: the poll loop is stopped and joined, then
// one exchange with the query "LOGOUT" to the data server of the login (256 bytes of reply, 2500
// ms per read; the reply is not looked at). Plain mode: "LOGOUT\r\n" on the DataConnection, which
// stays open. Nothing is sent without the connection object, or when the tunnel's loop can't be
// joined from here.
void Logout();

// Posted by the exit: releases CmConnection with no time kept alive (it is cleared when that
// succeeds and kept when it fails), then asks the main loop to quit with code 0 all the same.
void ReleaseAndQuit();

// The window goes (its close, or the end of the program after the loop), in this order: the
// DataTunnel stopped and, once its loop has been joined, deleted; the DataConnection asked to stop
// and, once its loop has been joined, deleted (the joins run the notices the loops wait in); then
// the watchdog's and the reconnection's timers stopped. No logout, no release and no quit: the
// window decides. A connection object whose loop can't be joined (called inside the handling of a
// notice that loop sent) is left stopped to the end of the process rather than deleted under it;
// the pointer is cleared either way.
void TearDownSession();
