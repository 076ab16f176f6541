// Logout and shutdown: the exit sequence that tells the data server the user leaves (over the
// plain connection or the HTTP tunnel), gives the Connection Manager's connection back and ends
// the message loop, and the teardown of the two connection objects when the MainWindow goes.
// Acts on the data session, the session values and CmConnection, and on the window through
// session/SessionView.h. UI thread only.
#pragma once

#include "platform/Window.h"

// Reply room and per-read wait of the tunnel's logout exchange.
inline constexpr int kLogoutReplySize = 256;
inline constexpr int kLogoutReadTimeoutMs = 2500;

// The normal end ("Esci", WM_EXIT_APP, the MainWindow hidden): IsLeaving set, the MainWindow
// hidden, "YS-*" and the logout while a session is up, the WebView destroyed, then
// WM_RELEASE_AND_QUIT posted when a Connection Manager connection is held, else the quit message
// (code 0). Returns at once while leaving already. While LoginRunning it only sets ExitPending and
// interrupts the login's waits; the login's caller calls it again when the sequence returns. A
// logout that can't be delivered is not
// reported; the exit goes on.
void ExitSequence();

// Tells the data server the session ends. Tunnel mode: the poll loop is stopped and joined, then
// one exchange with the query "LOGOUT" to the data server of the login (256 bytes of reply, 2500
// ms per read; the reply is not looked at). Plain mode: "LOGOUT\r\n" on the DataConnection, which
// stays open. Nothing is sent without the connection object, or when the tunnel's loop can't be
// joined from here.
void Logout();

// WM_RELEASE_AND_QUIT: releases CmConnection with no time kept alive (it is cleared when that
// succeeds and kept when it fails), then posts the quit message with code 0 all the same.
void ReleaseAndQuit();

// WM_DESTROY of the MainWindow, in this order: timer 1 killed; the DataTunnel stopped and, once its
// loop has been joined, deleted; the DataConnection asked to stop and, once its loop has been
// joined, deleted; the MenuBar and the QuoteListView destroyed; the quit message (code 0). No
// logout and no release. A connection object whose loop can't be joined (the window goes inside
// the handling of a message that loop sent) is left stopped to the end of the process rather than
// deleted under it; the pointer is cleared either way.
void TearDownMainWindow(platform::WindowHandle window);
