// What the feed shows: every effect of feed lines on the screen, as an interface that the feed
// declares and the window implements, so that the feed never reaches into the layer above it: the
// quote lines written into the quote list and the details, the rows and instrument that the
// subscriptions follow, the start marker's first table, the status line, the server's messages and
// the end of a search answer. UI thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
    // details, the details rows and the book. Records for a code no row shows, and malformed
    // records, change nothing. The line is not written.
    virtual void ShowQuoteLine(const char* line, int length) = 0;

    // The fully visible rows of the quote list, in the order shown; an empty range ({0, 0})
    // without a list.
    virtual RowRange VisibleRows() = 0;

    // The Instrument of a row of the quote list (a view row, as VisibleRows counts them); nullptr
    // for a row that is not there or carries none.
    virtual Instrument* RowInstrument(int row) = 0;

    // The Instrument the details show, nullptr while they are hidden.
    virtual Instrument* ShownDetailsInstrument() = 0;

    // The quote list is on screen beside the details (a wide window): its visible rows stay
    // subscribed with the details' instrument.
    virtual bool RowsShownWithDetails() = 0;

    // Codes to be subscribed beside the rows and the details whatever is shown (the instruments
    // of the local alerts, feed/LocalAlerts.h), each once; none by default.
    virtual std::vector<std::string> WatchedCodes() { return {}; }

    // The list shows values that only the details' subscription brings (the best prices, the
    // values of the day): its visible rows are asked for as the details' instrument is ("!").
    // A view without such columns keeps the rows' own subscription ("?").
    virtual bool RowsNeedAllValues() { return false; }

    // The start marker. The first of the run (nothing shown yet) builds the highlight colours,
    // the tables menu and shows My Securities; later ones change nothing on screen. The full
    // subscription that follows, and the session's side (the watchdog, the reconnection
    // schedule), are the feed's and the data link's.
    virtual void ShowStartMarker() = 0;

    // Shows the new connection text (ConnectionInfoText) in the status line at once.
    virtual void ShowConnectionInfo() = 0;

    // Shows a message of the server (SHOWMSG) to the user in a box, "Attenzione !", without
    // holding the feed up while it is open: the call returns at once. The text is at most 511
    // characters (the dispatcher cuts it).
    virtual void ShowServerMessage(std::u16string_view text) = 0;

    // The end of a search answer (ILIST-END): the results to be shown (SearchResults). The
    // dispatcher posts it (platform::PostToUiThread), so that the feed's handling returns at once.
    virtual void ShowSearchResults() = 0;
};

// The view the feed's effects go to: the one SetFeedView installed (the window installs its own),
// else a blank view that shows nothing, has no rows and no details instrument.
FeedView& CurrentFeedView();

// Installs view (kept, not owned, until the next call); nullptr brings the blank view back.
void SetFeedView(FeedView* view);
