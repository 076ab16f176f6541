// Instrument search without widgets: the exchange id, the IFIND2 request and its fitting, and the
// reading of search answer items.
#include "ui/InstrumentSearch.h"

#include <algorithm>
#include <vector>

#include "core/KeyedList.h"
#include "platform/CodePage.h"

namespace {

// Spaces (code 32 only) off both ends, as TrimSpaces does.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Characters that would end or split the command on the server's side.
constexpr bool Breaks(char16_t c) {
    return c == u'\r' || c == u'\n' || c == u'|' || c == u'\0';
}

constexpr bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A typed text in the program's code page, one converted piece per character (a surrogate pair is
// one character), so that it can be shortened at whole characters only.
struct ConvertedText {
    std::string bytes;
    std::vector<std::size_t> ends;  // byte length after each character

    std::size_t Size() const { return ends.empty() ? 0 : ends.back(); }
    void DropLast() {
        ends.pop_back();
        bytes.resize(Size());
    }
};

ConvertedText Convert(std::u16string_view text) {
    ConvertedText converted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Breaks(text[i])) {
            continue;
        }
        const std::size_t units =
            IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
        char piece[8];
        const int length = platform::WideToMultiByte(text.substr(i, units), piece, sizeof piece);
        converted.bytes.append(piece, static_cast<std::size_t>(std::max(length, 0)));
        converted.ends.push_back(converted.bytes.size());
        i += units - 1;
    }
    return converted;
}

}  // namespace

std::string SearchExchangeId(const KeyedList& exchanges, std::int32_t exchange) {
    if (exchange < 0 || exchange >= exchanges.Count()) {
        return std::string(kAnyExchangeId);
    }
    const char* key = exchanges.KeyAt(exchange);
    const std::string_view item = key != nullptr ? std::string_view(key) : std::string_view();
    return std::string(item.substr(0, item.find('=')));
}

std::string BuildSearchRequest(std::int32_t category, std::string_view exchangeId,
                               std::u16string_view name, std::u16string_view code) {
    std::string exchange;
    for (char c : exchangeId) {
        if (!Breaks(static_cast<char16_t>(c))) {
            exchange += c;
        }
    }
    const std::string head = "IFIND2 " + std::to_string(category) + "|" + exchange + "|";
    constexpr std::string_view kTail = "|\r\n";  // after the code; the name's "|" comes between
    constexpr std::size_t kRoom = kSearchRequestSize - 1;
    const std::size_t fixed = head.size() + 1 + kTail.size();
    if (fixed > kRoom) {
        return {};
    }
    ConvertedText convertedName = Convert(name);
    ConvertedText convertedCode = Convert(code);
    // The longer field gives up its last character first, so that a short code typed beside a
    // long name stays whole; at a tie the name gives way.
    while (fixed + convertedName.Size() + convertedCode.Size() > kRoom) {
        if (convertedName.Size() >= convertedCode.Size()) {
            convertedName.DropLast();
        } else {
            convertedCode.DropLast();
        }
    }
    std::string request = head;
    request += convertedName.bytes;
    request += '|';
    request += convertedCode.bytes;
    request += kTail;
    return request;
}

std::string BuildSearchRequest(const SearchSettings& settings, const KeyedList& exchanges) {
    return BuildSearchRequest(settings.category, SearchExchangeId(exchanges, settings.exchange),
                              settings.name, settings.code);
}

bool ParseSearchResultRow(std::string_view item, SearchResultRow* row) {
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos || row == nullptr) {
        return false;
    }
    const std::string_view rest = item.substr(equals + 1);
    const std::size_t brace = rest.find('{');
    row->name = Trimmed(rest.substr(0, brace));
    row->hasMarket = brace != std::string_view::npos;
    row->market = {};
    if (row->hasMarket) {
        std::string_view market = rest.substr(brace + 1);
        if (!market.empty() && market.back() == '}') {
            market.remove_suffix(1);
        }
        row->market = Trimmed(market);
    }
    return true;
}

bool SplitSearchResult(std::string_view item, std::string_view* codeName, std::string_view* code) {
    const std::string_view cut = Trimmed(item.substr(0, item.find('{')));
    const std::size_t equals = cut.find('=');
    // An empty code would become a line "=name" in the file and a subscription of nothing.
    if (equals == std::string_view::npos || equals == 0 || codeName == nullptr || code == nullptr) {
        return false;
    }
    *codeName = cut;
    *code = cut.substr(0, equals);
    return true;
}
