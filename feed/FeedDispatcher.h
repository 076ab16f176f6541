// The feed dispatcher: acts on one complete feed line. Compressed frames are unpacked first,
// quote lines ("a") go to the quote parser, and the thirteen control lines (server information,
// clock, probe, echo, start marker, exchange list, search answers, market tables, messages for
// the user) are handled here. Holds LastFeedTick, ConnectionInfoText and the lists the feed fills:
// TableList, SearchResults, ExchangeList. Sends replies with SendCommand (feed/DataLink.h), shows
// what the lines change through feed/FeedView.h (the end of a search answer posted to the UI
// thread's loop) and sets the program's own clock (never the system's). The lists keep at most
// what the window can show (the limits below); what a server sends beyond is ignored, with one
// warning in the log per list and session. UI thread only, but for LastFeedTick.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/KeyedList.h"
#include "feed/FrameFeedLines.h"

// Tick count at which the last non-empty line was dispatched; 0 at start. Atomic: the tunnel's
// receive thread notes its requests here too, and the watchdog reads it on the UI thread.
extern std::atomic<std::uint32_t> LastFeedTick;
// (empty) The data server's INFO text, shown after "Connesso a" in the status line; at most 127
// characters. The login and the reconnection put their own marks here meanwhile.
inline constexpr int kConnectionInfoSize = 128;
extern char ConnectionInfoText[kConnectionInfoSize];
// Market tables: key the table's name, object a KeyedList* of that table's Instruments (code as
// key). Owned here; released at each login.
extern KeyedList TableList;
// Items of the last search answer (code=name texts, no objects).
extern KeyedList SearchResults;
// Exchanges (id=name, no objects), "$FFFFFFFFFFFFFFFF=--- Qualsiasi Mercato" first.
extern KeyedList ExchangeList;

// The first item of the ExchangeList: any exchange.
inline constexpr const char* kAnyExchangeItem = "$FFFFFFFFFFFFFFFF=--- Qualsiasi Mercato";

// The most the lists keep: far above any real market, and as much as the window can show.
inline constexpr int kMaxTables = 1000;             // the items of the "Tabelle" menu
inline constexpr int kMaxTableInstruments = 50000;  // one table, the quote list's rows
inline constexpr int kMaxInstruments = 200000;      // all tables together
inline constexpr int kMaxSearchResults = 5000;      // the rows of the search results dialog
inline constexpr int kMaxExchanges = 1000;          // the exchange combo, "Qualsiasi Mercato" too
// A table name, table item, search result or exchange longer than this is malformed and skipped
// as such: the window shows at most 127 characters of one, a quote names a code of at most 39,
// and the lists' memory is to follow their limits, not what a server puts into one item.
inline constexpr int kMaxListItem = 255;

// Longest text kept or sent by a control line; longer texts are cut to these.
inline constexpr int kMaxInfoText = 127;     // INFO: into ConnectionInfoText
inline constexpr int kMaxEchoText = 253;     // ECHO reply, before its CR LF
inline constexpr int kMaxShowMessage = 511;  // SHOWMSG: box text

// Handles one feed line (length bytes, zero-terminated in a buffer the dispatcher may write
// into, as FeedLineBuffer is). A null or empty line does nothing; any other line sets
// LastFeedTick first. Unknown lines, frames that can't be unpacked and malformed list items are
// ignored and nothing is reported; items beyond a list's limit are ignored, and the first of them
// in a session logs a warning.
void FeedDispatcher(char* line, int length);

// A sink for FrameFeedLines that hands each line to FeedDispatcher.
FeedLineSink MakeDispatcherSink();

// Deletes the Instruments of every table, the tables' lists and the TableList's entries.
void ReleaseTableList();

// A data session's feed begins: a new session (a login, not a reconnection) releases the
// TableList, and every session may warn once again about each list that reaches its limit.
void StartFeedSession(bool newSession);

// Puts the feed's state back to its start: LastFeedTick 0, ConnectionInfoText empty, the
// TableList released, SearchResults and ExchangeList empty. The program's start and the tests.
void ResetFeedState();
