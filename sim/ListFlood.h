// The hostile lists of the control commands TABLES, ITEMS and RESULTS: a feed session that sends
// market tables, the items of one table or search results by the thousand, or without end. Makes
// the lines; the session (sim/FeedSession.h) sends them as fast as its client takes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

enum class ListFloodKind {
    kTables,   // new tables "Tabella Ostile <n>", one SUBSET line each with four instruments
    kItems,    // new instruments of the one table "Titoli Ostili", lines of about 1800 bytes
    kResults,  // one search answer: ILIST-BEGIN, ILIST lines of new results, ILIST-END at the end
};
inline constexpr int kListFloodKinds = 3;

// The command's word of a kind ("TABLES", "ITEMS", "RESULTS").
const char* ListFloodWord(ListFloodKind kind);

// Reads a flood's size: a count from 1 to 100 000 000, or "endless" (0). False for anything else.
bool ParseListFloodSize(std::string_view text, std::uint64_t* count);

class ListFlood {
public:
    // count things (tables, instruments or results) of kind, 0 for no end; numbered from first,
    // so that every flood of a session brings what the client has not seen yet.
    ListFlood(ListFloodKind kind, std::uint64_t count, std::uint64_t first);

    // The next line (without its line end); false once the flood is over.
    bool NextLine(std::string* line);

    bool Endless() const { return count_ == 0; }
    // The numbers used so far, the next flood's first.
    std::uint64_t NextNumber() const { return first_ + made_; }

private:
    ListFloodKind kind_;
    std::uint64_t count_;
    std::uint64_t first_;
    std::uint64_t made_ = 0;
    bool begun_ = false;
    bool ended_ = false;
};

}  // namespace sim
