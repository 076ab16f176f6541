// The network bring-up, the first phase of every login and reconnection: waits for the
// Connection Manager, checks that a network reaches the first access server, looks at the active
// dial-up connections and, when none of them is up, requests a connection and keeps its handle
// in CmConnection until the program releases it on the way out. Also the trace hook that the
// bring-up and the login hand their diagnostic texts. UI thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ConnectionManager.h"

// The connection held from the Connection Manager; 0 when there is none.
extern platform::ConnectionHandle CmConnection;

// The network that reaches the first access server, overwritten by every bring-up (cleared when
// the mapping fails).
extern platform::NetworkId DestinationNetwork;
// The last DestinationNetwork a mapping found (kept when a later mapping fails, say while no name
// can be resolved), so that a waiting reconnection can watch for a route to it
// (session/ReconnectWake.h); cleared at start.
extern platform::NetworkId KnownDestinationNetwork;

// How long the bring-up waits for the Connection Manager and for a requested connection.
inline constexpr std::uint32_t kConnectionManagerReadyTimeoutMs = 5000;
inline constexpr std::uint32_t kEstablishTimeoutMs = 30000;

// Makes sure a network is there before any server is talked to. firstAccessServer is the first
// entry of the ServerList ("host:port", possibly empty). Returns true to go on with the login;
// false to abandon it after the user has been told in a message box over the window (the
// Connection Manager did not become ready in 5000 ms; no network reaches the server) or, with
// only the status text "Composizione..." seen, when a requested connection did not come up in
// 30000 ms (CmConnection is then 0). A handle held from an earlier login is released before a
// new request takes its place.
bool BringUpNetwork(std::string_view firstAccessServer);

// The same with the first entry of the ServerList (an empty text when the list is empty).
bool BringUpNetwork();

// Releases CmConnection with no time kept alive, as the program does on the way out, and clears
// it when the release succeeds. Returns false, leaving CmConnection as it is, when there is none
// or the Connection Manager refuses the release.
bool ReleaseCmConnection();

// The names the diagnostics give a dial-up connection's state and a request's status;
// "UNDEFINED STATE" and "Unknown status" for values without a name of their own.
const char* ConnectionStateName(std::uint32_t state);
const char* ConnectionStatusName(std::uint32_t status);

// Takes a diagnostic text and a number, and does nothing with them. Never handed the user name,
// the password or the ticket.
void TraceHook(const char* text, int number);

// CmConnection 0 (a held connection is forgotten, not released) and no DestinationNetwork or
// KnownDestinationNetwork. The program's start, the tests.
void ResetNetworkBringUp();
