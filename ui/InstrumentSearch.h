// Instrument search: the search settings of the run, the search dialog (resource 121) that sends
// the IFIND2 request to the data server, and the results dialog (resource 123) that adds the
// ticked results to My Securities. Reads the ExchangeList and SearchResults that the feed
// dispatcher fills; writes the CurrentTable and the My Securities file. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Window.h"
#include "resources/ResourceIds.h"

// --- Search settings, kept for the whole run (never stored) and shown again at the next search.
inline constexpr int kSearchTextSize = 256;   // 16-bit characters, terminator included
extern std::int32_t SearchCategory;           // (0) index of the category, 0 to 4
extern std::int32_t SearchExchange;           // (0) index in the ExchangeList
extern char16_t SearchName[kSearchTextSize];  // (empty) the name typed
extern char16_t SearchCode[kSearchTextSize];  // (empty) the code typed

// The categories, by index.
inline constexpr int kSearchCategoryCount = 5;
inline constexpr std::u16string_view kSearchCategories[kSearchCategoryCount] = {
    u"Azioni e non derivati", u"Options su stock", u"Options su indici", u"Covered Warrants",
    u"Futures"};

// The exchange id that names every market.
inline constexpr std::string_view kAnyExchangeId = "$FFFFFFFFFFFFFFFF";

// The request's area in bytes, terminator included.
inline constexpr int kSearchRequestSize = 128;

// Puts the search settings back to their start values (category 0, exchange 0, empty texts).
void ResetSearchSettings();

// The id of ExchangeList entry SearchExchange (its text before the first "="); kAnyExchangeId
// while the list is empty or SearchExchange lies outside it. The id is in KeyedList::NamePartAt's
// shared area: valid until its next call.
std::string_view SearchExchangeId();

// The IFIND2 request "IFIND2 <category>|<exchange>|<name>|<code>|" with CR LF, in the device code
// page, as it goes into its 128-byte area (at most kSearchRequestSize - 1 bytes). CR, LF, "|" and
// zero characters are removed from the name and the code (and from the exchange id), so that
// they can't change the command's shape. When it would be longer than its area, the longer of
// name and code loses its last character until it fits (whole characters: a surrogate pair goes
// as one); the final "|" and CR LF always stay. Returns an empty text, sending nothing, when even
// empty name and code would not fit (an exchange id of more than about 100 bytes).
std::string BuildSearchRequest(std::int32_t category, std::string_view exchangeId,
                               std::u16string_view name, std::u16string_view code);

// One item of the SearchResults as the results dialog shows it: the name is the text after the
// first "=", cut at the first "{" after it, trimmed of spaces; the market the text after that
// "{" with one closing "}" at its end removed, trimmed. Views into the item.
struct SearchResultRow {
    std::string_view name;
    std::string_view market;
    bool hasMarket = false;
};
// Splits item into row; false (row untouched) for an item without "=", which gets no row.
bool ParseSearchResultRow(std::string_view item, SearchResultRow* row);

// What "Aggiungi" takes from an item: the item cut at its first "{", trimmed of spaces (the
// code=name text an Instrument is made of), and the code before its first "=". False for an
// item whose cut text has no "=" or an empty code; such an item is never added.
bool SplitSearchResult(std::string_view item, std::string_view* codeName, std::string_view* code);

// Adds the given SearchResults items (by index) to My Securities: each one whose code My
// Securities does not hold yet (in any letter case; of two with the same code the first)
// becomes a new Instrument appended to the CurrentTable with its code as key. When a market table
// is shown (or nothing yet, ViewMode -1), My Securities is read beside it; when something is
// new it becomes the CurrentTable (ViewMode 0) and the table's rows and the details view let go
// of the old Instruments, else the table stays as it was. Returns the number added.
// Indices outside the SearchResults and unusable items are skipped.
int AddSearchResults(const int* indices, int count);

// The search dialog's procedure (resource 121): fills the combos and edits from the settings on
// opening; "Cerca" stores the choices and ends with IDOK, "Annulla" ends with IDCANCEL and keeps
// the settings.
platform::LResult SearchDialogProcedure(platform::WindowHandle dialog, platform::Message message,
                                        platform::WParam wParam, platform::LParam lParam);

// The results dialog's procedure (resource 123): lists the SearchResults with check boxes;
// "Aggiungi" adds the ticked ones (AddSearchResults) and ends with IDOK when something was added,
// else with IDCANCEL; "Annulla" ends with IDCANCEL.
platform::LResult SearchResultsDialogProcedure(platform::WindowHandle dialog,
                                               platform::Message message, platform::WParam wParam,
                                               platform::LParam lParam);

// The report list of the open results dialog (the rows of the SearchResults); kNoWindow while
// none is open.
platform::WindowHandle SearchResultsListView();

// Command "Aggiungi titolo...": with a session up, runs the search dialog over owner and, on
// "Cerca", sets the wait cursor and sends the request. Without a session nothing happens; a
// request that can't be built is not sent (and no wait cursor is set).
void RunInstrumentSearch(platform::WindowHandle owner);

// WM_SHOW_SEARCH_RESULTS: removes the wait cursor and runs the results dialog over owner; when it
// added something, My Securities is sorted, saved and shown again (WM_SHOW_TABLE posted to owner).
void ShowSearchResults(platform::WindowHandle owner);
