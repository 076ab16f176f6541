// The instrument details view: in place of the quote list, an upper list of labelled values
// (child id 1002, no headers) and a lower list with the order book (child id 1003, headers) for
// one Instrument, the DetailsInstrument. Which rows show depends on the market told by the code's
// first two characters (DetailsClass); the book's rows and columns on the same and on ShowBook.
// The quote parser writes values into the Instrument and the OrderBook and calls RefreshDetails.
// Taps on either list open the instrument menu. UI thread only.
#pragma once

#include <cstdint>

#include "feed/DetailsField.h"
#include "feed/QuoteLineParser.h"
#include "platform/ReportList.h"
#include "platform/Window.h"

class Instrument;

inline constexpr int kDetailsListId = 1002;
inline constexpr int kBookListId = 1003;

// Market classes (one bit each).
inline constexpr std::uint16_t kClassOther = 1;
inline constexpr std::uint16_t kClassDerivatives = 2;  // codes "30..."
inline constexpr std::uint16_t kClassBonds = 4;        // codes "12..."
inline constexpr std::uint16_t kClassShares = 8;       // codes "11", "27", "26", "17"
inline constexpr std::uint16_t kAllClasses = 1 | 2 | 4 | 8;

// The lists of the view (kNoWindow until CreateDetailsView).
extern platform::WindowHandle DetailsList;
extern platform::WindowHandle BookList;
// The Instrument shown (an entry of the CurrentTable), nullptr while the view is hidden; the feed
// reads it through the shell's FeedView.
extern Instrument* DetailsInstrument;
// The market class of the DetailsInstrument (set by ShowDetails).
extern std::uint16_t DetailsClass;
// Five levels, the best first; written by the quote parser, cleared and shown here.
extern BookLevel OrderBook[kBookLevels];
// Book levels shown: 1 or 5.
extern int BookRows;

// One fixed row of the DetailsList: shown when classes holds the DetailsClass.
struct DetailsRow {
    const char16_t* label;
    int fieldId;
    std::uint16_t classes;
};
inline constexpr int kDetailsRowCount = 22;
extern const DetailsRow DetailsRowTable[kDetailsRowCount];

// The market class of a code by its first two characters: "12" 4; "11", "27", "26", "17" 8;
// "30" 2; anything else (also a code shorter than two characters or none) 1.
std::uint16_t DetailsClassOf(const char* code);

// Makes the DetailsList and the BookList as hidden children of parent and places them in the
// parent's client area (upper list half + 48 high, book below), with fonts one step smaller than
// the list's own. clientArea is the parent's client rectangle. Lists that can't be made stay
// kNoWindow and the view then shows nothing.
void CreateDetailsView(platform::WindowHandle parent, const platform::Rect& clientArea);

// Places both lists again for a new client area of the parent: the layout of creation until a
// showing without ShowBook has moved them to the second layout (upper list half + 103 high), which
// then stays. Does nothing before CreateDetailsView.
void PlaceDetailsView(const platform::Rect& clientArea);

// With an Instrument: clears the OrderBook, rebuilds both lists for it (rows of its class, book
// columns and rows by its market and ShowBook), fills the name row and shows the view with the
// focus on the DetailsList. With nullptr: clears the OrderBook and hides the view.
void ShowDetails(Instrument* instrument);

// Writes DetailsText(fieldId) into column 1 of every row showing fieldId (for class 4 the official
// price shows both under "Pr.Ufficiale" and "U.P.V."); the book's fields, kFieldAsk to
// kFieldBidQuantity and kFieldBook, refresh the BookList instead. A field with no row for this
// class, or no DetailsInstrument, changes nothing.
void RefreshDetails(int fieldId);

// Writes the OrderBook's first BookRows levels into the BookList (orders and prices with zeros
// shown, quantities as plain digits, "---" for none).
void RefreshBook();

// Sets all thirty values of the OrderBook to zero.
void ClearOrderBook();

// The view's state back to its start: no lists, no DetailsInstrument, class 1, the OrderBook
// cleared, one book row, the first layout. The lists themselves are not destroyed (their parent
// takes them). The program's start, the tests.
void ResetDetailsView();

// The book's column that takes the width the others leave as the window's changes: the empty
// first one, so that a narrow window scrolls the book rather than hide a column of it.
inline constexpr int kBookStretchColumn = 0;

// The row the DetailsList shows after the others while the prices are stale (StaleData): the
// local time of the last quote line ("hh:mm:ss", with "dd/mm/yyyy " before it when that was not
// today). Its item value is kFieldUpdated, which no quote record carries.
inline constexpr const char16_t* kUpdatedLabel = u"Aggiornato";
inline constexpr int kFieldUpdated = 26;

// Brings the view in step with StaleData: its values and book greyed and the kUpdatedLabel row
// shown while stale (when a quote ever came), live again without it. Nothing while hidden.
void ShowDetailsStaleness();

// The text of a field for the DetailsInstrument (see the row table); an empty text for an id that
// has none or without a DetailsInstrument. In an area shared by all calls, valid until the next.
const char16_t* DetailsText(int fieldId);

// WM_NOTIFY from id 1002 or 1003 (lParam the notification): a tap (NM_CLICK) anywhere on either
// list opens the instrument menu for the DetailsInstrument with owner as its window; a paint
// (NM_CUSTOMDRAW) asks for the rows' stage and greys their texts while StaleData; every other
// notification is answered 1. A null lParam is answered 1 and does nothing.
platform::LResult HandleDetailsNotify(platform::WindowHandle owner, platform::LParam lParam);
