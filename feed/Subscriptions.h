// Subscriptions: Subscribe tells the data server which codes to send (the visible rows of the
// quote list, or the details view's instrument, as feed/FeedView.h gives them) with AS commands,
// from the difference to what it was told last. Commands go through SendCommand
// (feed/DataLink.h). The handshake, the receive thread's routine and the watchdog, which need the
// connections, are the data session's (session/DataSession.h). UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/KeyedList.h"

// The two subscription sets (codes, no objects): the codes the server was last told to send, and
// the set rebuilt at each pass. A pass that sends a command exchanges them. Made by
// CreateSubscriptionSets; nullptr before.
extern KeyedList* SubscribedCodes;
extern KeyedList* WantedCodes;
// 0..149; a full subscription goes out when the watchdog brings it back to 0.
extern std::int32_t SubscribeTickCount;

inline constexpr std::int32_t kFullSubscribeTicks = 150;
// The longest command built by one pass, CR LF included; longer changes go as several commands.
inline constexpr int kMaxSubscribeCommand = 255;

// Makes both sets empty (again: the old ones are deleted).
void CreateSubscriptionSets();

// Both sets made empty again and SubscribeTickCount 0. The program's start and the tests.
void ResetSubscriptions();

// The AS commands for the current view (the details view's instrument's code with "!", else the
// visible rows' codes with "?"), from the difference to SubscribedCodes; full drops every earlier
// code with "-*" and sends the whole set. Nothing without a session (the DataLink's IsSessionUp),
// or when a pass without full finds no change. A change that does not fit in kMaxSubscribeCommand
// goes as several commands, the first of a full pass beginning "AS-*,", each whole codes only.
void Subscribe(bool full);

// The AS command texts (CR LF included) a pass with these sets would send, without sending them
// or touching the sets; empty when nothing would go. Codes keep their order.
std::vector<std::string> BuildSubscribeCommands(const std::vector<std::string>& removed,
                                                const std::vector<std::string>& added, char suffix,
                                                bool full);

// Sends "YS-*\r\n".
void UnsubscribeAll();
