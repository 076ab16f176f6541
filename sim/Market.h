// The simulated market: a few hundred invented instruments over the code prefixes the client tells
// apart (11 shares, 12 bonds, 17 covered warrants, 26 stock options, 27 index options, 30 futures,
// 40 indices and exchange rates), the market tables, the exchanges and the search categories, and
// a seeded random walk of trades, books and phases. Builds the feed's quote records and list
// lines. Thread-safe: every operation takes the market's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/CompactNumber.h"
#include "sim/Rng.h"

namespace sim {

struct InstrumentDef {
    std::string code;
    std::string name;
    std::string webCode;  // the web pages use it from its second character on
    int exchange = 0;     // index into Market::Exchanges()
    int category = 0;     // search category 0 to 4
    int decimals = 2;
    int64_t tick = 1;  // price step in units of 10^-decimals
    int64_t lot = 1;
};

struct MarketTable {
    std::string name;
    std::vector<int> instruments;
};

struct Exchange {
    std::string id;  // as the client sends it back in a search
    std::string name;
};

// How quote lines are written. Without a generator every value has its one plain form.
struct QuoteStyle {
    Rng* rng = nullptr;       // the session's generator for the choices below
    bool spelling = false;    // numbers in every spelling (SpellFeedNumber), a negative change as
                              // "p-", trade times of any moment (lower-case letters among them),
                              // now and then with the space a time may carry
    bool shortBooks = false;  // thin books, the missing fields given by repeating the last one
    bool allRecords = false;  // every phase and extended sub-code in turn, "u" prices, and
                              // records the client ignores (o, x, y, z, unknown sub-codes, a
                              // record too short for its value)
};

// Values of one instrument that a test or a web page may read.
struct QuoteSnapshot {
    int64_t last = 0;
    int64_t changeBase = 0;
    int64_t low = 0;
    int64_t high = 0;
    uint64_t steps = 0;
    int decimals = 2;
};

class Market {
public:
    // Builds count instruments (clamped to 40..2000) from the seed.
    Market(uint64_t seed, int count);

    size_t Count() const { return defs_.size(); }
    const InstrumentDef& Def(size_t index) const { return defs_[index]; }
    const std::vector<MarketTable>& Tables() const { return tables_; }
    const std::vector<Exchange>& Exchanges() const { return exchanges_; }

    // Index of the instrument with this code (letter case ignored), or -1.
    int IndexOf(std::string_view code) const;

    // Advances the instrument's walk by one trade.
    void Step(size_t index);

    // Appends a whole quote line ("a" record first) to out. A snapshot carries every value of the
    // subscription kind; an update carries what a trade changes. details selects the records of a
    // details subscription (best prices, book, day values, phase, extended values).
    void AppendSnapshot(std::string& out, size_t index, bool details, const QuoteStyle& style = {});
    void AppendUpdate(std::string& out, size_t index, bool details, const QuoteStyle& style = {});

    QuoteSnapshot Snapshot(size_t index);

    // Up to limit items "code=NAME{Exchange}" matching a search request: category index (any
    // when outside 0..4), exchange id (any for an empty id or one of F digits), name and code
    // (case-insensitive substrings; empty matches all).
    std::vector<std::string> Search(int category, std::string_view exchangeId,
                                    std::string_view name, std::string_view code,
                                    size_t limit) const;

    // count prices (in units of 10^-decimals) of the instrument's day so far, ending at its last
    // price: the chart's data. Deterministic for a seed and a walk position.
    std::vector<int64_t> History(size_t index, size_t count);

private:
    struct State {
        int64_t last = 0;
        int64_t changeBase = 0;
        int64_t open = 0;
        int64_t low = 0;
        int64_t high = 0;
        int64_t lastQuantity = 0;
        int64_t volume = 0;
        int64_t trades = 0;
        int64_t turnoverCents = 0;
        int64_t official = 0;
        int64_t openPositions = 0;
        char trend = ' ';
        char phase = 'N';
        bool phaseChanged = false;
        uint64_t steps = 0;
        uint64_t written = 0;  // lines written in the every-record style, for its rotations
        Rng rng;
        BookLevel book[kBookLevels];
    };

    void Build(int count);
    void InitState(size_t index);
    void BuildBook(size_t index);
    void AppendCommon(std::string& out, size_t index, const QuoteStyle& style);
    void AppendDetailsValues(std::string& out, size_t index, bool full, const QuoteStyle& style);

    uint64_t seed_;
    mutable std::mutex mutex_;
    std::vector<InstrumentDef> defs_;
    std::vector<State> states_;
    std::vector<MarketTable> tables_;
    std::vector<Exchange> exchanges_;
};

// Book columns the client derives from a code: 6 with order counts, 4 without, 0 for none.
int BookColumnsOfCode(std::string_view code);

}  // namespace sim
