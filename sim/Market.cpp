// The simulated market; see Market.h. Every name here is invented.
#include "sim/Market.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <set>

namespace sim {
namespace {

// Builds a set of instruments from one seed, moves each price by random trades and writes the
// current values as quote records. Build fills defs_ and then states_, two lists that share one
// index; tables and callers refer to instruments by that index. Step changes a state and redraws
// its book, while AppendSnapshot and AppendUpdate turn the state into text through AppendCommon
// and AppendDetailsValues. The private writers expect their caller to hold mutex_. The first two
// characters of a code steer the price range, the book's shape and the extended records, so they
// must survive every change to a code.
const char* const kSyllables[] = {"BER", "COR", "DAL", "FEN", "GAR", "LOR", "MAR", "NEV",
                                  "POL", "RAS", "SIL", "TOR", "VAL", "ZAN", "MI",  "RA",
                                  "NO",  "TE",  "LI",  "SA",  "DO",  "VE",  "CA",  "RI",
                                  "BRE", "GLI", "STA", "QUI", "FRA", "OSS"};
const char* const kSectors[] = {"INDUSTRIE",    "ENERGIA",    "TESSILE",           "ALIMENTARE",
                                "COSTRUZIONI",  "MECCANICA",  "TRASPORTI",         "ASSICURAZIONI",
                                "FARMACEUTICI", "EDITORIALE", "IMMOBILIARE",       "ELETTRONICA",
                                "CEMENTI",      "ACCIAIERIE", "TELECOMUNICAZIONI", "VETRERIE"};
const char* const kMonths[] = {"GEN", "MAR", "GIU", "SET", "DIC"};

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char above 127 may be.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) {
        return true;
    }
    return Upper(haystack).find(Upper(needle)) != std::string::npos;
}

std::string Word(Rng& rng) {
    std::string word;
    // Two or three syllables give at least four letters ("MI" + "RA"), so the four-letter cuts
    // that Build makes for its codes are always full.
    const int parts = static_cast<int>(rng.Range(2, 3));
    for (int i = 0; i < parts; ++i) {
        word += kSyllables[rng.Range(0, std::size(kSyllables) - 1)];
    }
    return word;
}

// Gives 1 for n = 0, which makes it the right divisor for prices without decimals.
int64_t Pow10(int n) {
    int64_t v = 1;
    for (int i = 0; i < n; ++i) {
        v *= 10;
    }
    return v;
}

// Writes the local time as "b" and three characters, each 64 plus its value: 14:05:09 becomes
// "bNEI", and hour 0 becomes "@".
void AppendTime(std::string& out) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    out += 'b';
    out += static_cast<char>(64 + local.tm_hour);
    out += static_cast<char>(64 + local.tm_min);
    // tm_sec may be 60 in a leap second; it is held at 59 to stay within the range of a normal
    // second.
    out += static_cast<char>(64 + (local.tm_sec > 59 ? 59 : local.tm_sec));
}

}  // namespace

// Only the first two characters count. A code shorter than that, or an empty one, matches no
// prefix and gives 0, because substr from position 0 does not throw.
int BookColumnsOfCode(std::string_view code) {
    const std::string_view p = code.substr(0, 2);
    if (p == "11" || p == "27" || p == "26" || p == "17" || p == "12") {
        return 6;
    }
    return p == "30" ? 4 : 0;
}

Market::Market(uint64_t seed, int count) : seed_(seed) {
    // The lower bound matters to Build: 40 instruments still give 18 shares, so the divisions by
    // shareWords.size() never meet an empty list.
    Build(std::clamp(count, 40, 2000));
}

void Market::Build(int count) {
    // One generator serves the whole build, so the order of draws is part of the result: an extra
    // draw anywhere changes every random name, strike and month after it, even for the same seed.
    Rng rng(MixSeed(seed_, 1));
    // InstrumentDef::exchange holds a position in this list, and the calls to add below pass it as
    // a plain number (0 and 1 for shares, 2 for bonds, 3 for options and futures, 4 for warrants,
    // 5 for indices and currencies). Reordering the list moves instruments to another exchange.
    exchanges_ = {{"$0000000000000001", "Borsa di Verlano"},
                  {"$0000000000000002", "Mercato Ristretto di Solmare"},
                  {"$0000000000000003", "Verlano Obbligazioni"},
                  {"$0000000000000004", "Verlano Derivati"},
                  {"$0000000000000005", "Verlano Warrant"},
                  {"$0000000000000006", "Indici e Cambi"}};
    std::set<std::string> usedCodes;
    std::set<std::string> usedWords;
    // Makes a code unique by adding the first free number at its end: a second "11BERC" becomes
    // "11BERC1", a third "11BERC2". The prefix is untouched, so the kind of instrument can still
    // be read from it. The cut to 30 characters comes before the number, which may therefore go
    // past it.
    auto uniqueCode = [&](std::string code) {
        if (code.size() > 30) {
            code.resize(30);
        }
        std::string candidate = code;
        for (int n = 1; usedCodes.count(candidate) != 0; ++n) {
            candidate = code + std::to_string(n);
        }
        usedCodes.insert(candidate);
        return candidate;
    };
    // Draws again until the word is new. This ends because the 30 syllables allow far more words
    // than the 900 shares of the largest market.
    auto newWord = [&]() {
        std::string word = Word(rng);
        while (usedWords.count(word) != 0) {
            word = Word(rng);
        }
        usedWords.insert(word);
        return word;
    };
    // Appends one definition and returns its index in defs_, which is what the tables store.
    // Definitions are only ever appended, so an index once returned stays valid.
    auto add = [&](std::string code, std::string name, int exchange, int category, int decimals,
                   int64_t tick, int64_t lot) {
        InstrumentDef def;
        def.code = uniqueCode(std::move(code));
        def.name = std::move(name);
        def.webCode = "S" + def.code;
        def.exchange = exchange;
        def.category = category;
        def.decimals = decimals;
        def.tick = tick;
        def.lot = lot;
        defs_.push_back(std::move(def));
        return static_cast<int>(defs_.size() - 1);
    };

    const int shares = count * 45 / 100;
    const int bonds = count * 12 / 100;
    const int warrants = count * 12 / 100;
    const int stockOptions = count * 8 / 100;
    const int indexOptions = count * 8 / 100;
    const int futures = count * 7 / 100;
    // The shares above are rounded down, and this group takes what is left so that the total is
    // exactly count. For 40 instruments the groups are 18, 4, 4, 3, 3 and 2, leaving 6.
    const int others = count - shares - bonds - warrants - stockOptions - indexOptions - futures;

    std::vector<std::string> shareWords;
    MarketTable main{"S&P/MIB", {}}, mid{"Mid Cap", {}}, small{"Small Cap", {}};
    for (int i = 0; i < shares; ++i) {
        const std::string word = newWord();
        shareWords.push_back(word);
        std::string name;
        // Three of the six draws reach the default, so about half of the shares are named after a
        // sector.
        switch (rng.Range(0, 5)) {
            case 0:
                name = "BANCA POP. DI " + word;
                break;
            case 1:
                name = word + " HOLDING";
                break;
            case 2:
                name = "CREDITO E RISPARMIO " + word;
                break;
            default:
                name = word + " " + kSectors[rng.Range(0, std::size(kSectors) - 1)];
                break;
        }
        // The first 80 shares belong to the first exchange and fill the first two tables, 40 each;
        // the rest go to the second exchange and the third table. The limits here and in the table
        // choice below have to agree.
        const int exchange = i < 80 ? 0 : 1;
        // Different words may begin with the same four letters, so it is uniqueCode, not the
        // unique word, that keeps these codes apart.
        const int index = add("11" + word.substr(0, 4), name, exchange, 0, 3, 1, 100);
        (i < 40 ? main : i < 80 ? mid : small).instruments.push_back(index);
    }
    MarketTable bondTable{"Obbligazioni", {}};
    for (int i = 0; i < bonds; ++i) {
        const std::string issuer = shareWords[static_cast<size_t>(i) % shareWords.size()];
        const int year = static_cast<int>(rng.Range(2026, 2045));
        // Steps of a quarter percent from 0.25 to 6.00. The name shows one decimal with the second
        // cut off: 325 is written as "3,2%".
        const int coupon = static_cast<int>(rng.Range(1, 24)) * 25;  // hundredths of a percent
        std::string name = "OBBL. " + issuer + " " + std::to_string(coupon / 100) + "," +
                           std::to_string(coupon % 100 / 10) + "% " + std::to_string(year);
        bondTable.instruments.push_back(
            add("12" + issuer.substr(0, 4) + std::to_string(year % 100), name, 2, 0, 2, 1, 1000));
    }
    MarketTable warrantTable{"Covered Warrant", {}};
    for (int i = 0; i < warrants; ++i) {
        // Picks one of the first 40 shares, those of the first table. The remainder keeps the
        // index in range when a small market has fewer than 40 shares.
        const std::string& under =
            shareWords[static_cast<size_t>(rng.Range(0, 39)) % shareWords.size()];
        const bool call = rng.Chance(60);
        const int64_t strike = rng.Range(2, 60);
        const char* month = kMonths[rng.Range(0, std::size(kMonths) - 1)];
        warrantTable.instruments.push_back(add(
            std::string("17") + under.substr(0, 4) + (call ? "C" : "P") + std::to_string(strike),
            "CW " + under + (call ? " CALL " : " PUT ") + std::to_string(strike) + " " + month, 4,
            3, 4, 5, 1000));
    }
    MarketTable optionTable{"Opzioni", {}};
    for (int i = 0; i < stockOptions; ++i) {
        // Goes round the first 40 shares in turn, and as i also decides between call and put,
        // neighbouring options alternate between the two.
        const std::string& under =
            shareWords[static_cast<size_t>(i) % std::min<size_t>(40, shareWords.size())];
        const bool call = (i % 2) == 0;
        const int64_t strike = rng.Range(2, 80);
        const char* month = kMonths[rng.Range(0, std::size(kMonths) - 1)];
        optionTable.instruments.push_back(add(
            std::string("26") + under.substr(0, 4) + (call ? "C" : "P") + std::to_string(strike),
            "OPZ " + under + (call ? " C " : " P ") + std::to_string(strike) + " " + month, 3, 1, 4,
            5, 500));
    }
    for (int i = 0; i < indexOptions; ++i) {
        const bool call = (i % 2) == 0;
        // Strikes run from 22000 to 30000 in steps of 500, in whole points because these options
        // have no decimals.
        const int64_t strike = 22000 + 500 * rng.Range(0, 16);
        const char* month = kMonths[rng.Range(0, std::size(kMonths) - 1)];
        optionTable.instruments.push_back(
            add(std::string("27VRL") + (call ? "C" : "P") + std::to_string(strike) + month,
                std::string("MINIOPZ VERLANO 40") + (call ? " C " : " P ") +
                    std::to_string(strike) + " " + month,
                3, 2, 0, 5, 1));
    }
    MarketTable futureTable{"Futures", {}};
    for (int i = 0; i < futures; ++i) {
        const char* month = kMonths[static_cast<size_t>(i) % std::size(kMonths)];
        // The first four futures are on the index, full size and mini in turn, with whole-point
        // prices in steps of 5. Later ones are on single shares with three decimals; InitState
        // tells the two kinds apart by their decimals.
        if (i < 4) {
            futureTable.instruments.push_back(add(
                std::string(i % 2 ? "30MINI" : "30FVRL") + month,
                std::string(i % 2 ? "MINIFUT" : "FUT") + " VERLANO 40 " + month, 3, 4, 0, 5, 1));
        } else {
            const std::string& under = shareWords[static_cast<size_t>(i) % shareWords.size()];
            futureTable.instruments.push_back(add("30" + under.substr(0, 4) + month,
                                                  "FUT " + under + " " + month, 3, 4, 3, 5, 500));
        }
    }
    MarketTable indexTable{"Indici e Cambi", {}};
    const char* const kIndexNames[] = {"INDICE VERLANO 40", "INDICE MID VERLANO",
                                       "INDICE SMALL VERLANO", "INDICE SETTORE BANCARIO",
                                       "INDICE SETTORE ENERGIA"};
    const char* const kCurrencies[] = {"SOLDO",    "FIORINO DI SOLMARE", "TALLERO",
                                       "DUCATONE", "SCUDO NORDICO",      "GROSSO"};
    for (int i = 0; i < others; ++i) {
        // The first five of this group are indices with two decimals and the others exchange rates
        // with four, a difference InitState relies on for the price range. Once the six currencies
        // are used up they come round again: the name repeats and uniqueCode numbers the code.
        if (static_cast<size_t>(i) < std::size(kIndexNames)) {
            indexTable.instruments.push_back(
                add("40IDX" + std::to_string(i + 1), kIndexNames[i], 5, 0, 2, 1, 1));
        } else {
            const std::string currency =
                kCurrencies[static_cast<size_t>(i) % std::size(kCurrencies)];
            indexTable.instruments.push_back(add("40FX" + Upper(currency.substr(0, 3)),
                                                 "CAMBIO EURO/" + currency, 5, 0, 4, 1, 1));
        }
    }
    tables_ = {main, mid, small, bondTable, warrantTable, optionTable, futureTable, indexTable};
    // Small markets leave some tables empty: 40 instruments have 18 shares, so the second and
    // third tables get none. Such tables are dropped rather than listed.
    tables_.erase(std::remove_if(tables_.begin(), tables_.end(),
                                 [](const MarketTable& t) { return t.instruments.empty(); }),
                  tables_.end());
    // states_ must have its full size before InitState runs, since that writes to states_[index]
    // and reads the definition at the same index.
    states_.resize(defs_.size());
    for (size_t i = 0; i < defs_.size(); ++i) {
        InitState(i);
    }
}

void Market::InitState(size_t index) {
    const InstrumentDef& def = defs_[index];
    State& st = states_[index];
    // Each instrument gets its own generator, so its walk depends only on the seed and its own
    // steps, not on the order in which other instruments are stepped.
    st.rng = Rng(MixSeed(seed_, 1000 + index));
    const int64_t unit = Pow10(def.decimals);
    int64_t price = 0;
    // The view is made before substr is called; substr on the std::string itself would return a
    // temporary, and the view would be left pointing at freed characters.
    const std::string_view prefix = std::string_view(def.code).substr(0, 2);
    if (prefix == "11") {
        price = st.rng.Range(300, 90000);  // 0.300 to 90.000
    } else if (prefix == "12") {
        price = st.rng.Range(9200, 10800);
    } else if (prefix == "17" || prefix == "26") {
        price = st.rng.Range(50, 30000);
    } else if (prefix == "27") {
        price = st.rng.Range(5, 900);
    } else if (prefix == "30") {
        // Index futures start at 18000 to 30000 points, share futures at 2.000 to 60.000.
        price = def.decimals == 0 ? st.rng.Range(18000, 30000) : st.rng.Range(2000, 60000);
    } else {
        // Indices start at 1000.00 to 30000.00, exchange rates at 0.5000 to 2.0000.
        price = def.decimals == 2 ? st.rng.Range(100000, 3000000) : st.rng.Range(5000, 20000);
    }
    // Rounds down to a whole number of ticks, with one tick as the minimum: 897 with a tick of 5
    // becomes 895. Step and BuildBook add whole ticks only, so prices stay on this grid.
    price -= price % def.tick;
    if (price < def.tick) {
        price = def.tick;
    }
    (void)unit;
    st.changeBase = price;
    st.last = price;
    st.open = price;
    st.low = price;
    st.high = price;
    st.official = price;
    // Only futures get a value above zero, and Step uses that as its sign that there are open
    // positions to move.
    st.openPositions = prefix == "30" ? st.rng.Range(5000, 80000) : 0;
    st.phase = 'N';
    BuildBook(index);
}

// Draws a whole new book around the last price; nothing of the previous book is kept. The best bid
// is the last price or one tick below, and the best ask one to three ticks above that bid: with
// last 1000 and tick 5, draws of 1 and 2 give 995 and 1005. It uses the instrument's generator, so
// each call also moves the walk's random sequence on.
void Market::BuildBook(size_t index) {
    const InstrumentDef& def = defs_[index];
    State& st = states_[index];
    BookLevel* book = st.book;
    book[0].bidPrice = std::max<int64_t>(0, st.last - def.tick * st.rng.Range(0, 1));
    book[0].askPrice = book[0].bidPrice + def.tick * st.rng.Range(1, 3);
    for (int i = 0; i < kBookLevels; ++i) {
        if (i > 0) {
            // Bids step down and stop at 0, so several deep levels of a very cheap instrument may
            // share the price 0. Asks have no such limit and always rise from level to level.
            book[i].bidPrice =
                std::max<int64_t>(0, book[i - 1].bidPrice - def.tick * st.rng.Range(1, 3));
            book[i].askPrice = book[i - 1].askPrice + def.tick * st.rng.Range(1, 3);
        }
        book[i].bidQuantity = def.lot * st.rng.Range(1, 60);
        book[i].askQuantity = def.lot * st.rng.Range(1, 60);
        book[i].bidOrders = st.rng.Range(1, 25);
        book[i].askOrders = st.rng.Range(1, 25);
    }
}

int Market::IndexOf(std::string_view code) const {
    for (size_t i = 0; i < defs_.size(); ++i) {
        const std::string& c = defs_[i].code;
        // The sizes are compared first because std::equal reads as many characters from code as c
        // has, and would run past the end of a shorter one.
        if (c.size() == code.size() &&
            std::equal(c.begin(), c.end(), code.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) ==
                       std::toupper(static_cast<unsigned char>(b));
            })) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Market::Step(size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    const InstrumentDef& def = defs_[index];
    State& st = states_[index];
    // A bounded walk: moves of up to three ticks, pulled back once the price strays 15% from
    // where the day began.
    int64_t move = st.rng.Range(-3, 3) + st.rng.Range(-1, 1);
    // With a base of 1000 the pull starts above 1150 or below 850. It shifts the drawn move by two
    // ticks instead of stopping it, so the price can still go further out for a while.
    if (st.last > st.changeBase + st.changeBase * 15 / 100) {
        move -= 2;
    } else if (st.last < st.changeBase - st.changeBase * 15 / 100) {
        move += 2;
    }
    const int64_t previous = st.last;
    // The price never drops below one tick. The trend is taken after this limit, so a price held
    // at the minimum counts as unchanged.
    st.last = std::max(def.tick, st.last + move * def.tick);
    st.trend = st.last > previous ? '+' : st.last < previous ? '-' : '=';
    st.low = std::min(st.low, st.last);
    st.high = std::max(st.high, st.last);
    st.lastQuantity = def.lot * st.rng.Range(1, 40);
    st.volume += st.lastQuantity;
    st.trades += 1;
    const int64_t unit = Pow10(def.decimals);
    // The price is scaled by 10^decimals, so the product is divided by that unit, and the factor
    // 100 gives cents: 1500 with three decimals (1.500) times 200 pieces is 30000 cents.
    // Multiplying first keeps the fraction.
    st.turnoverCents += st.last * st.lastQuantity * 100 / unit;
    // A running average that takes one eighth of each new price: 1000 followed by a trade at 1080
    // gives 1010. Integer division drops the rest, so a price less than 8 units above the average
    // leaves it where it is.
    st.official = (st.official * 7 + st.last) / 8;
    if (st.openPositions > 0) {
        st.openPositions = std::max<int64_t>(100, st.openPositions + st.rng.Range(-20, 20));
    }
    ++st.steps;
    // A new phase is drawn every 300 trades of the instrument. "N" fills seven of the twelve
    // places and so is the most frequent result; the - 2 leaves out the string's closing zero and
    // makes the last letter the highest index.
    if (st.steps % 300 == 0) {
        static const char kPhases[] = "NNNNNNALKVPN";
        const char phase = kPhases[st.rng.Range(0, sizeof(kPhases) - 2)];
        st.phaseChanged = phase != st.phase;
        st.phase = phase;
    }
    BuildBook(index);
}

namespace {

// Every phase character the client names, and two it does not (which give an empty text).
constexpr char kEveryPhase[] = "12345789ACDEFHIJKLMNPRSVZ";
// Every extended sub-code, and two the client does not know.
constexpr char kEverySubCode[] = "ABCDIKNRUVEZ";

// A number of the record being written, in the style's spelling.
std::string Number(const QuoteStyle& style, int64_t scaled, int decimals) {
    // Varied spelling needs both the flag and a generator. Otherwise the plain form is used and
    // nothing is drawn, so the default style gives the same text for the same values.
    return style.spelling && style.rng != nullptr ? SpellFeedNumber(scaled, decimals, *style.rng)
                                                  : EncodeFeedNumber(scaled, decimals);
}

void AppendTradeTime(std::string& out, const QuoteStyle& style) {
    if (!style.spelling || style.rng == nullptr) {
        AppendTime(out);
        return;
    }
    // Minutes and seconds from 33 on are lower-case letters ("a" is 33); they never start a
    // record, because the time is always three bytes.
    Rng& rng = *style.rng;
    out += 'b';
    out += static_cast<char>(64 + rng.Range(0, 23));
    out += static_cast<char>(64 + rng.Range(0, 59));
    out += static_cast<char>(64 + rng.Range(0, 59));
    if (rng.Chance(30)) {
        out += ' ';  // a space after the three bytes belongs to the time
    }
}

}  // namespace

// Writes the records that every quote line starts with: code, time, price, change, last quantity
// and volume. The "a" record with the code has to come first. The caller holds the lock.
void Market::AppendCommon(std::string& out, size_t index, const QuoteStyle& style) {
    const InstrumentDef& def = defs_[index];
    const State& st = states_[index];
    out += 'a';
    out += def.code;
    AppendTradeTime(out, style);
    // A copy, so that the missing direction chosen for this line does not alter the instrument's
    // state.
    char trend = st.trend;
    if (style.allRecords && style.rng != nullptr && style.rng->Chance(15)) {
        trend = ' ';  // a price without direction
    }
    switch (trend) {
        case '+':
            out += 'r';
            break;
        case '-':
            out += 't';
            break;
        case '=':
            out += 's';
            break;
        // Also taken before the first trade, when the trend is still the blank it starts with.
        default:
            out += 'u';
            break;
    }
    out += Number(style, st.last, def.decimals);
    // The change in hundredths of a percent: 1050 against a base of 1000 gives 500, that is 5.00.
    // Division cuts toward zero, so a very small loss becomes 0 and is written with "p".
    const int64_t hundredths =
        st.changeBase > 0 ? (st.last - st.changeBase) * 10000 / st.changeBase : 0;
    // A loss has two spellings: "q" with the magnitude or "p" with the negative number. A change
    // of -250 is thus sent as "q" and 250 or as "p" and -250.
    if (hundredths < 0 && style.spelling && style.rng != nullptr && style.rng->Chance(50)) {
        out += 'p';  // the same change as "q" with the magnitude
        out += Number(style, hundredths, 2);
    } else {
        out += hundredths < 0 ? 'q' : 'p';
        out += Number(style, hundredths < 0 ? -hundredths : hundredths, 2);
    }
    out += 'd';
    out += Number(style, st.lastQuantity, 0);
    out += 'c';
    out += Number(style, st.volume, 0);
    if (style.allRecords && style.rng != nullptr) {
        // Records the client passes over: letters it ignores, a sub-code it does not know, and a
        // "w" record too short to carry one.
        Rng& rng = *style.rng;
        static const char kIgnored[] = "oxyz";
        out += kIgnored[rng.Range(0, 3)];
        out += std::to_string(rng.Range(0, 999));
        if (rng.Chance(30)) {
            out += "wZ" + std::to_string(rng.Range(1, 99));
        }
        if (rng.Chance(30)) {
            out += "wA";
        }
    }
}

// Writes the details records after AppendCommon. With full set it gives the complete list for a
// snapshot; without it, the trade count, turnover, day range, book or best prices, and only those
// phase or extended values that are due. It changes st.written and st.phaseChanged, so even though
// it only appends text it needs the lock.
void Market::AppendDetailsValues(std::string& out, size_t index, bool full,
                                 const QuoteStyle& style) {
    const InstrumentDef& def = defs_[index];
    State& st = states_[index];
    const std::string_view prefix = std::string_view(def.code).substr(0, 2);
    out += 'e';
    out += EncodePair(Number(style, st.trades, 0), Number(style, st.turnoverCents, 2));
    out += 'm';
    out += EncodePair(Number(style, st.low, def.decimals), Number(style, st.high, def.decimals));
    const int columns = BookColumnsOfCode(def.code);
    if (columns == 0) {
        // No book for this market: the best prices alone.
        out += 'f';
        out += Number(style, st.book[0].bidPrice, def.decimals);
        out += 'g';
        out += Number(style, st.book[0].bidQuantity, 0);
        out += 'h';
        out += Number(style, st.book[0].askPrice, def.decimals);
        out += 'i';
        out += Number(style, st.book[0].askQuantity, 0);
    } else {
        // The levels are thinned in a copy, because the book in the state is shared by all lines
        // written until the next Step.
        BookLevel book[kBookLevels];
        std::copy(std::begin(st.book), std::end(st.book), book);
        BookSpelling spelling;
        spelling.rng = style.spelling ? style.rng : nullptr;
        spelling.shorten = style.shortBooks;
        if (style.shortBooks && style.rng != nullptr) {
            // A thin book: the levels past its depth are empty, so that their fields repeat.
            const int depth = static_cast<int>(style.rng->Range(1, kBookLevels));
            // The depth is at least 1, so level i - 1 always exists. Going upward passes the last
            // real prices on: with depth 2, every level from the third on has the second level's
            // prices and zero quantities and orders.
            for (int i = depth; i < kBookLevels; ++i) {
                book[i] = {book[i - 1].bidPrice, 0, 0, book[i - 1].askPrice, 0, 0};
            }
        }
        out += EncodeBookRecord(book, columns == 6, def.decimals, spelling);
    }
    if (style.allRecords) {
        out += 'v';
        // The counter goes round the 25 phases here and the 12 sub-codes below, without the
        // closing zero of either string. At 26 they give the second phase, "2", and the third
        // sub-code, "C". As 25 and 12 have no common factor, 300 lines go through every pairing.
        out += kEveryPhase[st.written % (sizeof kEveryPhase - 1)];
    } else if (full || st.phaseChanged) {
        out += 'v';
        out += st.phase;
        st.phaseChanged = false;
    }
    if (style.allRecords) {
        // One extended sub-code after the other, unknown ones among them.
        const char sub = kEverySubCode[st.written % (sizeof kEverySubCode - 1)];
        out += 'w';
        out += sub;
        switch (sub) {
            case 'D': {
                char date[40];
                // The date comes from the counter, with the day kept to 28 so that it exists in
                // every month. The first one, at counter 3, is 20040404.
                std::snprintf(
                    date, sizeof date, "%04d%02d%02d", static_cast<int>(2001 + st.written % 30),
                    static_cast<int>(1 + st.written % 12), static_cast<int>(1 + st.written % 28));
                out += date;
                break;
            }
            case 'I':
                out += "X" + def.code;  // kept only while no web code is known
                break;
            case 'N':
                // Always replaces the web code; the pages read it from its second character.
                out += "T" + def.code;
                break;
            case 'B':
                out += Number(style, st.openPositions, 0);
                break;
            default:
                out += Number(style, sub == 'A' || sub == 'C' ? st.changeBase : st.official,
                              def.decimals);
                break;
        }
        // Advanced only after both the phase and the sub-code were read, so that they belong to
        // the same position. An update ends here with its one sub-code, while a snapshot goes on
        // to the full list.
        ++st.written;
        if (!full) {
            return;
        }
    }
    if (!full) {
        // Outside snapshots the official price is sent only while the step count is a multiple of
        // ten, which includes an instrument that has not traded yet.
        if (st.steps % 10 == 0) {
            out += "wU";
            out += Number(style, st.official, def.decimals);
        }
        return;
    }
    out += 'l';
    out += Number(style, st.changeBase, def.decimals);
    out += 'n';
    out += Number(style, st.open, def.decimals);
    out += "wU";
    out += Number(style, st.official, def.decimals);
    out += "wR";
    out += Number(style, st.changeBase, def.decimals);
    out += "wK";
    out += Number(style, st.last, def.decimals);
    out += "wC";
    out += Number(style, st.changeBase, def.decimals);
    // Of the prefixes Build hands out, only 40 is left out here.
    if (prefix == "12" || columns == 6 || prefix == "30") {
        out += "wA";
        out += Number(style, st.last, def.decimals);
    }
    if (prefix == "30") {
        out += "wB";
        out += Number(style, st.openPositions, 0);
    }
    if (prefix == "12") {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char date[40];
        std::snprintf(date, sizeof date, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday);
        out += "wD";
        out += date;
    }
}

void Market::AppendSnapshot(std::string& out, size_t index, bool details, const QuoteStyle& style) {
    // Held for the whole line, so that all its values come from the same step. The index is not
    // checked and must be below Count().
    std::lock_guard<std::mutex> lock(mutex_);
    AppendCommon(out, index, style);
    if (details) {
        AppendDetailsValues(out, index, true, style);
    }
    // The web code follows in every snapshot, with or without details; updates do not repeat it.
    out += "wI";
    out += defs_[index].webCode;
}

void Market::AppendUpdate(std::string& out, size_t index, bool details, const QuoteStyle& style) {
    std::lock_guard<std::mutex> lock(mutex_);
    AppendCommon(out, index, style);
    if (details) {
        AppendDetailsValues(out, index, false, style);
    }
}

QuoteSnapshot Market::Snapshot(size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    const State& st = states_[index];
    // The values are given by position and must keep the order of QuoteSnapshot's fields. They are
    // copied under the lock, so they all belong to one step.
    return {st.last, st.changeBase, st.low, st.high, st.steps, defs_[index].decimals};
}

std::vector<std::string> Market::Search(int category, std::string_view exchangeId,
                                        std::string_view name, std::string_view code,
                                        size_t limit) const {
    // True for an empty id and for one made up only of "$" and "F" in either case, such as
    // "$FFFF". The ids in exchanges_ contain zeros and so still select a single exchange.
    const bool anyExchange =
        exchangeId.empty() || exchangeId.find_first_not_of("$Ff") == std::string_view::npos;
    std::vector<std::string> items;
    for (const InstrumentDef& def : defs_) {
        // Checked before the item is added, so a limit of 0 gives an empty list. Matches come in
        // the order Build created them. No lock is taken, since defs_ and exchanges_ do not change
        // after construction.
        if (items.size() >= limit) {
            break;
        }
        if (category >= 0 && category <= 4 && def.category != category) {
            continue;
        }
        const Exchange& exchange = exchanges_[static_cast<size_t>(def.exchange)];
        if (!anyExchange && Upper(exchange.id) != Upper(exchangeId)) {
            continue;
        }
        if (!ContainsNoCase(def.name, name) || !ContainsNoCase(def.code, code)) {
            continue;
        }
        items.push_back(def.code + "=" + def.name + "{" + exchange.name + "}");
    }
    return items;
}

std::vector<int64_t> Market::History(size_t index, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    const InstrumentDef& def = defs_[index];
    const State& st = states_[index];
    std::vector<int64_t> points(count, st.last);
    if (count == 0) {
        return points;
    }
    // Walk backwards from the last price, so that the chart ends where the feed stands.
    Rng rng(MixSeed(seed_, 50000 + index * 131 + st.steps / 50));
    int64_t price = st.last;
    // The decrement inside the condition lets the unsigned index reach 0 and then stop without
    // wrapping. The last point is filled first and is exactly the last price.
    for (size_t i = count; i-- > 0;) {
        points[i] = price;
        int64_t move = rng.Range(-4, 4);
        // The pull toward the base begins at one eighth: with a base of 1000, above 1125 or below
        // 875.
        if (price > st.changeBase + st.changeBase / 8) {
            move -= 2;
        } else if (price < st.changeBase - st.changeBase / 8) {
            move += 2;
        }
        price = std::max(def.tick, price + move * def.tick);
    }
    return points;
}

}  // namespace sim
