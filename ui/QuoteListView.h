// The quote list: the report list of the main window (child id 1001) with one row per Instrument
// of the CurrentTable and the columns name, "%", trend and "Last"; rebuilt from the CurrentTable
// when the table changes, then updated cell by cell by the feed's quote lines (QuoteLineParser,
// which the shell's FeedView hands them to). Also the routine that makes every report list of the
// program. Acts on the shell's QuoteListView window
// and the details view, and restarts the main window's timers 1 and 2. UI thread only.
#pragma once

#include <string_view>

#include "feed/FeedView.h"
#include "platform/ReportList.h"
#include "platform/Window.h"

class Instrument;

// Child id of the quote list in the main window.
inline constexpr int kQuoteListId = 1001;

// Columns of the quote list.
inline constexpr int kNameColumn = 0;
inline constexpr int kPercentColumn = 1;
inline constexpr int kTrendColumn = 2;
inline constexpr int kLastColumn = 3;

// Prepares the list controls before the first one is made. The platform's report list needs no
// class registration, so this has nothing to do and cannot fail; it is kept where the main
// window's creation calls it first.
void InitListViewControls();

// A report list, visible, at (0, 0) with size 0, child controlId of parent, single selection and
// no sorting header; withHeaders false hides the column headers. Returns platform::kNoWindow when
// parent is not a window or the control can't be made.
platform::WindowHandle CreateReportList(platform::WindowHandle parent, int controlId,
                                        bool withHeaders);

// Rebuilds the QuoteListView from the CurrentTable under title (8-bit text, the table's name or
// "I Miei Titoli"): stops timers 1 and 2 of the MainWindow, drops every row and column, makes the
// four columns (header of column 0 the title), one row per CurrentTable entry in order with the
// Instrument's display name and the Instrument as item value, then starts timer 1 (2000 ms) and
// timer 2 (100 ms). Columns 1 to 3 stay empty until the feed sends values. Does not subscribe.
// Without a QuoteListView only the timers are restarted.
void RefillQuoteList(std::string_view title);

// Shows the rows sorted by column (kNameColumn by name ignoring case, kPercentColumn by change,
// kLastColumn by last price), ascending, or descending when the list is sorted by that column
// ascending already; rows without an Instrument stay last. The rows keep their texts; the
// CurrentTable keeps its order (and so does My Securities' file). Subscribes the rows that come
// into view. Any other column, or no list, changes nothing. A refill shows the table's order.
void SortQuoteList(int column);

// The column the rows are sorted by (-1: the CurrentTable's order) and whether descending.
extern int QuoteSortColumn;
extern bool QuoteSortDescending;

// The row index and the sort back to their start.
void ResetQuoteListView();

// The Instrument of a row (its item value); nullptr for a row that is not there or carries none.
Instrument* InstrumentAtRow(int row);

// The fully visible rows: first = the top index, end = first + rows per page, at most the row
// count. An empty range ({0, 0}) without a list.
RowRange VisibleRowRange();

// The first row whose Instrument's code equals code exactly (case-sensitive); rows without an
// Instrument are skipped. -1 when no row matches or there is no list. Looked up in an index of
// the rows, made when they are.
int RowOfCode(std::string_view code);

// Sets the text of column 1, 2 or 3 of a row of the QuoteListView (the list keeps a copy).
// False for column 0, a row or column that is not there, or no list.
bool SetQuoteCellText(int row, int column, std::u16string_view text);

// Handles a quote line (first byte "a"; length < 0: up to its terminator; a zero byte also ends
// it): each "a" record finds its row with RowOfCode, the records after it update that row's
// Instrument, the changed cells of columns 1 to 3 and, when the Instrument is the one shown in
// the details view, the details rows. Book records and best prices write the OrderBook while a
// details instrument is shown. Records for a code no row shows, and malformed records, change
// nothing. The line is not written.
void QuoteLineParser(const char* line, int length = -1);

// State of the quote line being handled by QuoteLineParser: the row of the quote list that shows
// the instrument of the last "a" record (-1 when none does; -1 at the start of every line), its
// Instrument, and whether that is the DetailsInstrument (same code).
extern int CurrentQuoteRow;
extern Instrument* CurrentQuoteInstrument;
extern bool CurrentIsDetails;
