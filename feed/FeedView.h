// What the feed shows: every effect of feed lines on the screen, as an interface that the feed
// declares and the presentation layer implements (ui/ShellViews.cpp), so that the feed never
// reaches into the layer above it: the quote lines written into the quote list and the details
// view, the rows and instrument that the subscriptions follow, the start marker's first table,
// the status strip and the server's message box. UI thread only.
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

class FeedView {
public:
    virtual ~FeedView() = default;

    // Handles a quote line (first byte "a"; length < 0: up to its terminator; a zero byte also
    // ends it): each "a" record finds the row that shows its code, the records after it update
    // that row's Instrument, its changed cells and, when it is the Instrument shown in the
    // details view, the details rows and the book. Records for a code no row shows, and
    // malformed records, change nothing. The line is not written.
    virtual void ShowQuoteLine(const char* line, int length) = 0;

    // The fully visible rows of the quote list; an empty range ({0, 0}) without a list.
    virtual RowRange VisibleRows() = 0;

    // The Instrument of a row of the quote list; nullptr for a row that is not there or carries
    // none.
    virtual Instrument* RowInstrument(int row) = 0;

    // The Instrument the details view shows, nullptr while it is hidden.
    virtual Instrument* ShownDetailsInstrument() = 0;

    // The start marker. The first of the program's run (nothing shown yet) builds the highlight
    // colours from the list's background and the tables menu, enables "Tabelle" and fills the
    // quote list with My Securities; a later one (a new session) restarts the watchdog's timer
    // of mainWindow. The full subscription that follows is the feed's.
    virtual void ShowStartMarker(platform::WindowHandle mainWindow) = 0;

    // Repaints the status strip at once, after a new connection text.
    virtual void ShowConnectionInfo() = 0;

    // Shows a message of the server (SHOWMSG) to the user in a box, "Attenzione !", without
    // holding the feed up while it is open. The text is at most 511 characters (the dispatcher
    // cuts it).
    virtual void ShowServerMessage(std::u16string_view text) = 0;
};

// The view the feed's effects go to: the one SetFeedView installed (the shell installs its own
// whenever its state is reset), else a blank view that shows nothing, has no rows and no details
// instrument.
FeedView& CurrentFeedView();

// Installs view (kept, not owned, until the next call); nullptr brings the blank view back.
void SetFeedView(FeedView* view);
