// Handshake, subscriptions and watchdog: the client's side of the conversation with the data
// server. ReceiveThreadMain sends the handshake and runs the connection's receive loop on the
// receive thread; on the UI thread Subscribe tells the server which codes to send (the visible
// rows of the quote list, or the details view's instrument) with AS commands, and WatchdogTick
// probes a silent feed and declares it lost. All commands go through SendCommand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/KeyedList.h"
#include "platform/Window.h"

// The two subscription sets (codes, no objects): the codes the server was last told to send, and
// the set rebuilt at each pass. A pass that sends a command exchanges them. Made by
// CreateSubscriptionSets; nullptr before.
extern KeyedList* SubscribedCodes;
extern KeyedList* WantedCodes;
// 0..149; a full subscription goes out when the watchdog brings it back to 0.
extern std::int32_t SubscribeTickCount;

inline constexpr std::uint32_t kSilenceProbeMs = 15000;
inline constexpr std::uint32_t kSilenceLostMs = 40000;
inline constexpr std::int32_t kFullSubscribeTicks = 150;
// The longest command built by one pass, CR LF included; longer changes go as several commands.
inline constexpr int kMaxSubscribeCommand = 255;

// Makes both sets empty (again: the old ones are deleted).
void CreateSubscriptionSets();

// Sends a command text over the active connection: the DataConnection in plain mode; in tunnel
// mode (UseTunnel) it is queued escaped into the DataTunnel's next request. A null text or no
// connection sends nothing; a failed send or a full queue is not reported.
void SendCommand(const char* text);

// The AS commands for the current view (the DetailsInstrument's code with "!", else the visible
// rows' codes with "?"), from the difference to SubscribedCodes; full drops every earlier code
// with "-*" and sends the whole set. Nothing without IsConnected, or when a pass without full
// finds no change. A change that does not fit in kMaxSubscribeCommand goes as several commands,
// the first of a full pass beginning "AS-*,", each whole codes only.
void Subscribe(bool full);

// The AS command texts (CR LF included) a pass with these sets would send, without sending them
// or touching the sets; empty when nothing would go. Codes keep their order.
std::vector<std::string> BuildSubscribeCommands(const std::vector<std::string>& removed,
                                                const std::vector<std::string>& added, char suffix,
                                                bool full);

// Sends "YS-*\r\n".
void UnsubscribeAll();

// Timer 1: probes a feed silent for more than kSilenceProbeMs with "?\r\n"; after kSilenceLostMs
// (unless IsLeaving) stops timer 1, clears IsConnected, posts WM_RECONNECT and resets
// SubscribeTickCount; then counts SubscribeTickCount and subscribes (in full at 0). Nothing
// without IsConnected.
void WatchdogTick();

// The handshake for the current state, in order: "INFO", "USERFLAGS 3 1", "LANG ITA", "ASL
// <AslValue>" when AslValue is not empty, "EXLIST" on a first connection (ViewMode -1),
// "LATEST-VERSION <VersionNumberText> (LRN)", "ECHO START-MARKER", each with CR LF. UI thread: the
// receive thread is handed the texts, so it reads none of the UI thread's values.
std::vector<std::string> HandshakeCommands();

// The receive thread's routine, in the mode the UI thread read from UseTunnel when it started the
// thread. Plain mode: sends the handshake over the DataConnection, then runs
// its receive loop for mainWindow with WM_FEED_DATA and closes the connection when the loop ends.
// Tunnel mode: queues the handshake into the DataTunnel (emptying what was pending) and runs the
// tunnel's polling loop, which notes each request's time in LastFeedTick. Returns 0 (at once
// without the connection object of the mode).
int ReceiveThreadMain(platform::WindowHandle mainWindow, const std::vector<std::string>& handshake,
                      bool throughTunnel = false);

// Starts the receive thread of the active connection (the DataTunnel with UseTunnel, else the
// DataConnection) with ReceiveThreadMain(mainWindow, HandshakeCommands()). False when there is no
// such connection or a receive thread still runs on it.
bool StartReceiveThreadMain(platform::WindowHandle mainWindow);
