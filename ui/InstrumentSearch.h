// Instrument search without widgets: the search settings the main window keeps for the run, the
// category texts, the IFIND2 request built from them, and the reading of the items of a search
// answer (the feed's SearchResults) into what the results dialog shows and what "Aggiungi" adds.
// Pure text: no Qt, no window, no global of its own; the dialogs are SearchDialog and
// SearchResultsDialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class KeyedList;

// The typed texts keep at most this many characters less one (the edits take 255).
inline constexpr int kSearchTextSize = 256;

// The choices of a search, shown again at the next search of the run and never stored. The main
// window owns one for the run and hands it to the search dialog by reference.
struct SearchSettings {
    std::int32_t category = 0;  // index into kSearchCategories, 0 to 4
    std::int32_t exchange = 0;  // index in the ExchangeList (not the combo's sorted position)
    std::u16string name;        // the name typed, in capitals
    std::u16string code;        // the code typed
};

// The categories, by index.
inline constexpr int kSearchCategoryCount = 5;
inline constexpr std::u16string_view kSearchCategories[kSearchCategoryCount] = {
    u"Azioni e non derivati", u"Options su stock", u"Options su indici", u"Covered Warrants",
    u"Futures"};

// The exchange id that names every market (the ExchangeList's first entry).
inline constexpr std::string_view kAnyExchangeId = "$FFFFFFFFFFFFFFFF";

// The request's area in bytes, terminator included: a request is at most 127 bytes.
inline constexpr int kSearchRequestSize = 128;

// The id of entry exchange of exchanges (its key before the first "="); kAnyExchangeId while the
// list is empty or exchange lies outside it. Never fails.
std::string SearchExchangeId(const KeyedList& exchanges, std::int32_t exchange);

// The IFIND2 request "IFIND2 <category>|<exchange>|<name>|<code>|" with CR LF, in the program's
// code page, at most kSearchRequestSize - 1 bytes. CR, LF, "|" and zero characters are removed from
// the name and the code (and from the exchange id), so that they can't change the command's
// shape. When it would be longer than its area, the longer of name and code loses its last
// character until it fits (whole characters: a surrogate pair goes as one; at a tie the name
// gives way); the final "|" and CR LF always stay. Returns an empty text, to send nothing, when
// even empty name and code would not fit (an exchange id of more than about 100 bytes).
std::string BuildSearchRequest(std::int32_t category, std::string_view exchangeId,
                               std::u16string_view name, std::u16string_view code);

// The request of settings, its exchange taken from exchanges (SearchExchangeId). Empty as above.
std::string BuildSearchRequest(const SearchSettings& settings, const KeyedList& exchanges);

// One item of the SearchResults as the results dialog shows it: the name is the text after the
// first "=", cut at the first "{" after it, trimmed of spaces; the market the text after that
// "{" with one closing "}" at its end removed, trimmed. Views into the item.
struct SearchResultRow {
    std::string_view name;
    std::string_view market;
    bool hasMarket = false;
};
// Splits item into row. False, row untouched, for an item without "=" (it gets no row) or a null
// row.
bool ParseSearchResultRow(std::string_view item, SearchResultRow* row);

// What "Aggiungi" takes from an item: the item cut at its first "{", trimmed of spaces (the
// code=name text an Instrument is made of), and the code before its first "=". False, the
// outputs untouched, for an item whose cut text has no "=" or an empty code (such an item is
// never added) or a null output.
bool SplitSearchResult(std::string_view item, std::string_view* codeName, std::string_view* code);
