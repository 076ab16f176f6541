// Names of the feed's form families; see FeedForms.h.
#include "sim/FeedForms.h"

#include <algorithm>

namespace sim {
namespace {

struct FormName {
    FeedForm form;
    const char* name;
};

// The order here is the order of names in FeedFormsText. A family without an entry can be neither
// parsed nor named.
constexpr FormName kFormNames[] = {
    {kFormMulti, "multi"},       {kFormSpelling, "spelling"}, {kFormBooks, "books"},
    {kFormRecords, "records"},   {kFormTables, "tables"},     {kFormSearch, "search"},
    {kFormLineEnds, "lineends"},
};

}  // namespace

bool ParseFeedForms(std::string_view list, unsigned* forms) {
    if (list == "all" || list == "none") {
        *forms = list == "all" ? kAllForms : 0;
        return true;
    }
    // Collected aside, so that an unknown name late in the list leaves the caller's value
    // untouched.
    unsigned bits = 0;
    size_t start = 0;
    // The "<=" lets an empty piece at the end count as a name, which is unknown. So an empty list
    // and "books," both fail.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string_view name = list.substr(start, end - start);
        bool known = false;
        for (const FormName& entry : kFormNames) {
            if (name == entry.name) {
                bits |= entry.form;
                known = true;
            }
        }
        if (!known) {
            return false;
        }
        start = end + 1;
    }
    *forms = bits;
    return true;
}

// Bits without a name are left out. The result, "none" included, can be read back by
// ParseFeedForms.
std::string FeedFormsText(unsigned forms) {
    std::string text;
    for (const FormName& entry : kFormNames) {
        if ((forms & entry.form) != 0) {
            text += text.empty() ? "" : ",";
            text += entry.name;
        }
    }
    return text.empty() ? "none" : text;
}

}  // namespace sim
