// The hostile lists' lines; see ListFlood.h.
#include "sim/ListFlood.h"

#include <cstdlib>

namespace sim {
namespace {

constexpr std::uint64_t kMaxFloodCount = 100'000'000;
constexpr std::size_t kFloodLineBytes = 1800;  // as the market's own SUBSET and ILIST lines
constexpr int kInstrumentsPerTable = 4;

}  // namespace

const char* ListFloodWord(ListFloodKind kind) {
    switch (kind) {
        case ListFloodKind::kTables:
            return "TABLES";
        case ListFloodKind::kItems:
            return "ITEMS";
        default:
            return "RESULTS";
    }
}

bool ParseListFloodSize(std::string_view text, std::uint64_t* count) {
    if (text == "endless") {
        *count = 0;
        return true;
    }
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    const std::uint64_t value = std::strtoull(std::string(text).c_str(), nullptr, 10);
    if (value == 0 || value > kMaxFloodCount) {
        return false;
    }
    *count = value;
    return true;
}

ListFlood::ListFlood(ListFloodKind kind, std::uint64_t count, std::uint64_t first)
    : kind_(kind), count_(count), first_(first) {}

bool ListFlood::NextLine(std::string* line) {
    if (ended_) {
        return false;
    }
    const bool more = count_ == 0 || made_ < count_;
    if (kind_ == ListFloodKind::kResults && !begun_) {
        begun_ = true;
        *line = "ILIST-BEGIN";
        return true;
    }
    if (!more) {
        ended_ = true;
        if (kind_ == ListFloodKind::kResults) {
            *line = "ILIST-END";
            return true;
        }
        return false;
    }
    if (kind_ == ListFloodKind::kTables) {
        const std::string n = std::to_string(first_ + made_++);
        *line = "SUBSET:Tabella Ostile " + n + ":";
        for (int i = 0; i < kInstrumentsPerTable; ++i) {
            const char letter = static_cast<char>('A' + i);
            *line += (i == 0 ? "" : "|") + ("HT" + n) + letter + "=OSTILE " + n + " " + letter;
        }
        return true;
    }
    *line = kind_ == ListFloodKind::kItems
                ? std::string("SUBSET:Titoli Ostili:")
                : "ILIST:" + std::to_string(count_ == 0 ? 99999 : count_) + ":";
    const std::size_t head = line->size();
    while ((count_ == 0 || made_ < count_) && line->size() < kFloodLineBytes) {
        const std::string n = std::to_string(first_ + made_++);
        *line += line->size() == head ? "" : "|";
        *line += kind_ == ListFloodKind::kItems
                     ? "HI" + n + "=TITOLO OSTILE " + n
                     : "HR" + n + "=RISULTATO OSTILE " + n + "{Borsa di Verlano}";
    }
    return true;
}

}  // namespace sim
