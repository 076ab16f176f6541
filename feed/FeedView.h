// What the feed shows: every effect of feed lines on the screen, declared here so that the feed
// never reaches into the presentation layer, and defined there (ui/): the quote lines written
// into the quote list and the details view, the rows and instrument that the subscriptions
// follow, the start marker's first table, the status strip and the server's message box.
// UI thread only.
#pragma once

#include <string_view>

#include "platform/Window.h"

class Instrument;

// Rows first to end - 1 of the quote list are fully visible.
struct RowRange {
    int first = 0;
    int end = 0;
    friend bool operator==(RowRange, RowRange) = default;
};

// Handles a quote line (first byte "a"; length < 0: up to its terminator; a zero byte also ends
// it): each "a" record finds its row with RowOfCode, the records after it update that row's
// Instrument, the changed cells of columns 1 to 3 and, when the Instrument is the one shown in
// the details view, the details rows. Book records and best prices write the OrderBook while a
// details instrument is shown. Records for a code no row shows, and malformed records, change
// nothing. The line is not written. (ui/QuoteListView.cpp)
void QuoteLineParser(const char* line, int length = -1);

// The fully visible rows of the quote list: first = the top index, end = first + rows per page,
// at most the row count. An empty range ({0, 0}) without a list. (ui/QuoteListView.cpp)
RowRange VisibleRowRange();

// The Instrument of a row of the quote list (its item value); nullptr for a row that is not there
// or carries none. (ui/QuoteListView.cpp)
Instrument* InstrumentAtRow(int row);

// The Instrument the details view shows, nullptr while it is hidden. (ui/DetailsView.cpp)
Instrument* CurrentDetailsInstrument();

// The first START-MARKER of the program's run (nothing shown yet) builds the highlight colours
// from the list's background and the tables menu, enables "Tabelle", and fills the quote list
// with My Securities; a later one (a new session) restarts the watchdog's timer of mainWindow.
// The full subscription that follows is the feed's. (ui/ApplicationShell.cpp)
void ShowStartMarker(platform::WindowHandle mainWindow);

// Repaints the status strip (the bottom band of the MainWindow) at once, after a new connection
// text. Nothing without a MainWindow. (ui/ApplicationShell.cpp)
void InvalidateStatusStrip();

// Shows a message of the server (SHOWMSG) to the user in a box, "Attenzione !". The text is at
// most 511 characters (the dispatcher cuts it). (ui/ApplicationShell.cpp)
void ShowServerMessage(std::u16string_view text);
