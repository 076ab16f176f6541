// The malformed-input cycle: feed items at the edges of the wire (line ends, zero bytes, frames of
// every limit, broken escapes and streams), each followed by, or carrying, an "ECHO <label>" line.
// Each item says whether a client that reads the wire right answers its echo; the client's
// replies then show how it handled every item without anyone reading its screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct CycleItem {
    std::string name;       // what the item is, for the log
    std::string label;      // the echo text the client sends back when it handles the item so
    bool answered = false;  // the client must answer the echo (else it must not)
    std::string bytes;      // everything the feed sends for the item, its echo line included
};

// The items of one cycle, labelled "<prefix>-<number>" (the prefix must not start with "B"), in
// the order they are sent; the last is a plain echo that ends the cycle. withHugeLine adds a line
// longer than the client's receive buffer (for a TCP feed; a tunnel response cannot carry it).
// Never fails.
std::vector<CycleItem> MalformedCycle(std::string_view prefix, bool withHugeLine);

}  // namespace sim
