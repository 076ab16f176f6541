// Fuzzes the search's outside input and what is built from it. The bytes are split at a zero
// byte: before it, "|"-separated ILIST items as the feed delivers them, each parsed into a
// results row and into the code=name an Instrument is made of; after it, two typed texts
// (16-bit, split at the first 0xFFFF unit) for the IFIND2 request, with the first item's text as
// the exchange id, also as the id of the settings' exchange entry. The request never exceeds its
// area, always ends "|\r\n", and carries no CR, LF or "|" that came from a typed text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <vector>

#include "core/Instrument.h"
#include "core/KeyedList.h"
#include "platform/CodePage.h"
#include "ui/InstrumentSearch.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool Within(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() &&
                            part.data() + part.size() <= whole.data() + whole.size());
}

bool Trimmed(std::string_view text) {
    return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

void CheckItem(std::string_view item) {
    SearchResultRow row;
    const bool parsed = ParseSearchResultRow(item, &row);
    Check(parsed == (item.find('=') != std::string_view::npos));
    if (parsed) {
        Check(Within(row.name, item) && Within(row.market, item));
        Check(Trimmed(row.name) && Trimmed(row.market));
        Check(row.name.find('{') == std::string_view::npos);
        Check(row.hasMarket || row.market.empty());
    }
    std::string_view codeName;
    std::string_view code;
    if (SplitSearchResult(item, &codeName, &code)) {
        Check(Within(codeName, item) && Trimmed(codeName));
        Check(!code.empty() && codeName.substr(0, code.size()) == code);
        Check(codeName.size() > code.size() && codeName[code.size()] == '=');
        Check(codeName.find('{') == std::string_view::npos);
        const Instrument instrument{codeName};
        Check(instrument.Code() != nullptr && code == instrument.Code());
    }
}

std::u16string Wide(std::string_view bytes) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

std::size_t CountOf(std::string_view text, char c) {
    std::size_t count = 0;
    for (char x : text) {
        count += x == c ? 1 : 0;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string_view items = input.substr(0, zero);
    const std::string_view typed =
        zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);

    std::string_view first = items;
    for (std::size_t start = 0; start <= items.size();) {
        const std::size_t end = std::min(items.find('|', start), items.size());
        const std::string_view item = items.substr(start, end - start);
        if (start == 0) {
            first = item;
        }
        CheckItem(item);
        start = end + 1;
    }

    const std::u16string texts = Wide(typed);
    const std::size_t split = std::min(texts.find(u'\xFFFF'), texts.size());
    const std::u16string_view name = std::u16string_view(texts).substr(0, split);
    const std::u16string_view code =
        split < texts.size() ? std::u16string_view(texts).substr(split + 1) : std::u16string_view();
    const std::int32_t category = static_cast<std::int32_t>(size % 7) - 1;
    const std::string request = BuildSearchRequest(category, first, name, code);
    // The same exchange named by its entry: the id is the entry's text before its "=".
    KeyedList exchanges;
    exchanges.Append(first);
    const SearchSettings settings{category, 0, std::u16string(name), std::u16string(code)};
    const std::string_view firstId = first.substr(0, first.find('='));
    Check(SearchExchangeId(exchanges, 0) == firstId);
    Check(BuildSearchRequest(settings, exchanges) ==
          BuildSearchRequest(category, firstId, name, code));
    if (request.empty()) {
        // Only an exchange id that leaves no room for the fields gives no request.
        Check(first.size() > 90);
        return 0;
    }
    Check(request.size() <= static_cast<std::size_t>(kSearchRequestSize - 1));
    Check(request.size() >= 3 && request.compare(request.size() - 3, 3, "|\r\n") == 0);
    Check(request.rfind("IFIND2 " + std::to_string(category) + "|", 0) == 0);
    // The command's shape: four separators, one CR LF at the end, nothing ending it early.
    Check(CountOf(request, '|') == 4 && CountOf(request, '\r') == 1 && CountOf(request, '\n') == 1);
    Check(request.find('\0') == std::string::npos);
    return 0;
}
