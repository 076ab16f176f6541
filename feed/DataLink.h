// The feed's way back to the data server: what the feed sends and whether a session is up,
// declared here so that the feed needs nothing above it, and defined by the data session
// (session/DataSession.cpp), which owns the connections. UI thread only.
#pragma once

// Sends a command text over the active connection: the DataConnection in plain mode; in tunnel
// mode (UseTunnel) it is queued escaped into the DataTunnel's next request. A null text or no
// connection sends nothing; a failed send or a full queue is not reported.
void SendCommand(const char* text);

// Whether a data-server session is up (IsConnected).
bool IsSessionUp();
