// The forms the feed can take beside its plain ones, switched on by name (option --forms, the
// configuration's "forms", the control command FORMS): each family makes the data server write
// what the client must read in every way the wire allows.
#pragma once

#include <string>
#include <string_view>

namespace sim {

enum FeedForm : unsigned {
    kFormMulti = 1,      // "multi": several instruments in one quote line, codes no row shows
                         // and codes too long for one among them
    kFormSpelling = 2,   // "spelling": every spelling of a number, times of any moment
    kFormBooks = 4,      // "books": thin books shortened by repeating their last field
    kFormRecords = 8,    // "records": every phase and extended sub-code, records to ignore
    kFormTables = 16,    // "tables": the tables inside a REFRESH block, then later tables
    kFormSearch = 32,    // "search": results with and without a market, items to skip
    kFormLineEnds = 64,  // "lineends": CR LF, CR alone and empty lines between lines
};
inline constexpr unsigned kAllForms = 127;

// A list of family names separated by "," (or "all", or "none") as bits. False, with forms left
// as it was, for an empty list or an unknown name.
bool ParseFeedForms(std::string_view list, unsigned* forms);

// The names of the families switched on, separated by ","; "none" for none.
std::string FeedFormsText(unsigned forms);

}  // namespace sim
