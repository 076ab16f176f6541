// Subscriptions: Subscribe tells the data server which codes to send (the details' instrument
// with its book, and the visible rows of the quote list when they are on screen, as
// feed/FeedView.h gives them) with AS commands, from the difference to what it was told last.
// Commands go through SendCommand (feed/DataLink.h). The handshake, the receive thread's routine
// and the watchdog, which need the connections, are the data session's (session/DataSession.h). UI
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/KeyedList.h"

// The two subscription sets: the codes the server was last told to send, and the set rebuilt at
// each pass; each code once, its object the suffix it was asked for with (SubscriptionSuffix). A
// pass that sends a command exchanges them. Made by CreateSubscriptionSets; nullptr before.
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

// What a code is asked for with: "!" the details' instrument (with its book), "?" a row of the
// list.
inline constexpr char kDetailsSuffix = '!';
inline constexpr char kRowSuffix = '?';

// The suffix an entry of a subscription set was asked for with ('?' for an entry without one).
char SubscriptionSuffix(const KeyedList& set, int index);

// The AS commands for the current view, from the difference to SubscribedCodes: the details'
// instrument's code with "!", then, when the rows are on screen beside the details
// (RowsShownWithDetails) or no details are shown, the visible rows' codes with "?" ("!" when the
// list shows values only that brings: RowsNeedAllValues), then the watched codes
// (FeedView::WatchedCodes, the local alerts') with "?", each code once (the details' code not
// again as a row). A code asked for with the other suffix before is asked for again with the new
// one. full drops every earlier code with "-*" and sends the whole set. Nothing without a session
// (the DataLink's IsSessionUp), or when a pass without full finds no change. A change that does
// not fit in kMaxSubscribeCommand goes as several commands, the first of a full pass beginning
// "AS-*,", each whole codes only.
void Subscribe(bool full);

// The AS command texts (CR LF included) a pass with these codes would send, without sending them
// or touching the sets; empty when nothing would go. removed holds bare codes, added codes with
// their suffix ("X1?", "D!"). Codes keep their order.
std::vector<std::string> BuildSubscribeCommands(const std::vector<std::string>& removed,
                                                const std::vector<std::string>& added, bool full);

// Sends "YS-*\r\n", then, with a session up, asks again for the watched codes (FeedView::
// WatchedCodes) in AS commands, so that the local alerts go on while no quote view is shown. The
// sets are left as they are.
void UnsubscribeAll();
