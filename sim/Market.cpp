// The simulated market; see Market.h. Every name here is invented.
#include "sim/Market.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>

namespace sim {
namespace {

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
    const int parts = static_cast<int>(rng.Range(2, 3));
    for (int i = 0; i < parts; ++i) {
        word += kSyllables[rng.Range(0, std::size(kSyllables) - 1)];
    }
    return word;
}

int64_t Pow10(int n) {
    int64_t v = 1;
    for (int i = 0; i < n; ++i) {
        v *= 10;
    }
    return v;
}

void AppendTime(std::string& out) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    out += 'b';
    out += static_cast<char>(64 + local.tm_hour);
    out += static_cast<char>(64 + local.tm_min);
    out += static_cast<char>(64 + (local.tm_sec > 59 ? 59 : local.tm_sec));
}

}  // namespace

int BookColumnsOfCode(std::string_view code) {
    const std::string_view p = code.substr(0, 2);
    if (p == "11" || p == "27" || p == "26" || p == "17" || p == "12") {
        return 6;
    }
    return p == "30" ? 4 : 0;
}

Market::Market(uint64_t seed, int count) : seed_(seed) {
    Build(std::clamp(count, 40, 2000));
}

void Market::Build(int count) {
    Rng rng(MixSeed(seed_, 1));
    exchanges_ = {{"$0000000000000001", "Borsa di Verlano"},
                  {"$0000000000000002", "Mercato Ristretto di Solmare"},
                  {"$0000000000000003", "Verlano Obbligazioni"},
                  {"$0000000000000004", "Verlano Derivati"},
                  {"$0000000000000005", "Verlano Warrant"},
                  {"$0000000000000006", "Indici e Cambi"}};
    std::set<std::string> usedCodes;
    std::set<std::string> usedWords;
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
    auto newWord = [&]() {
        std::string word = Word(rng);
        while (usedWords.count(word) != 0) {
            word = Word(rng);
        }
        usedWords.insert(word);
        return word;
    };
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
    const int others = count - shares - bonds - warrants - stockOptions - indexOptions - futures;

    std::vector<std::string> shareWords;
    MarketTable main{"S&P/MIB", {}}, mid{"Mid Cap", {}}, small{"Small Cap", {}};
    for (int i = 0; i < shares; ++i) {
        const std::string word = newWord();
        shareWords.push_back(word);
        std::string name;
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
        const int exchange = i < 80 ? 0 : 1;
        const int index = add("11" + word.substr(0, 4), name, exchange, 0, 3, 1, 100);
        (i < 40 ? main : i < 80 ? mid : small).instruments.push_back(index);
    }
    MarketTable bondTable{"Obbligazioni", {}};
    for (int i = 0; i < bonds; ++i) {
        const std::string issuer = shareWords[static_cast<size_t>(i) % shareWords.size()];
        const int year = static_cast<int>(rng.Range(2026, 2045));
        const int coupon = static_cast<int>(rng.Range(1, 24)) * 25;  // hundredths of a percent
        std::string name = "OBBL. " + issuer + " " + std::to_string(coupon / 100) + "," +
                           std::to_string(coupon % 100 / 10) + "% " + std::to_string(year);
        bondTable.instruments.push_back(
            add("12" + issuer.substr(0, 4) + std::to_string(year % 100), name, 2, 0, 2, 1, 1000));
    }
    MarketTable warrantTable{"Covered Warrant", {}};
    for (int i = 0; i < warrants; ++i) {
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
    tables_.erase(std::remove_if(tables_.begin(), tables_.end(),
                                 [](const MarketTable& t) { return t.instruments.empty(); }),
                  tables_.end());
    states_.resize(defs_.size());
    for (size_t i = 0; i < defs_.size(); ++i) {
        InitState(i);
    }
}

void Market::InitState(size_t index) {
    const InstrumentDef& def = defs_[index];
    State& st = states_[index];
    st.rng = Rng(MixSeed(seed_, 1000 + index));
    const int64_t unit = Pow10(def.decimals);
    int64_t price = 0;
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
        price = def.decimals == 0 ? st.rng.Range(18000, 30000) : st.rng.Range(2000, 60000);
    } else {
        price = def.decimals == 2 ? st.rng.Range(100000, 3000000) : st.rng.Range(5000, 20000);
    }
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
    st.openPositions = prefix == "30" ? st.rng.Range(5000, 80000) : 0;
    st.phase = 'N';
    BuildBook(index);
}

void Market::BuildBook(size_t index) {
    const InstrumentDef& def = defs_[index];
    State& st = states_[index];
    BookLevel* book = st.book;
    book[0].bidPrice = std::max<int64_t>(0, st.last - def.tick * st.rng.Range(0, 1));
    book[0].askPrice = book[0].bidPrice + def.tick * st.rng.Range(1, 3);
    for (int i = 0; i < kBookLevels; ++i) {
        if (i > 0) {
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
    if (st.last > st.changeBase + st.changeBase * 15 / 100) {
        move -= 2;
    } else if (st.last < st.changeBase - st.changeBase * 15 / 100) {
        move += 2;
    }
    const int64_t previous = st.last;
    st.last = std::max(def.tick, st.last + move * def.tick);
    st.trend = st.last > previous ? '+' : st.last < previous ? '-' : '=';
    st.low = std::min(st.low, st.last);
    st.high = std::max(st.high, st.last);
    st.lastQuantity = def.lot * st.rng.Range(1, 40);
    st.volume += st.lastQuantity;
    st.trades += 1;
    const int64_t unit = Pow10(def.decimals);
    st.turnoverCents += st.last * st.lastQuantity * 100 / unit;
    st.official = (st.official * 7 + st.last) / 8;
    if (st.openPositions > 0) {
        st.openPositions = std::max<int64_t>(100, st.openPositions + st.rng.Range(-20, 20));
    }
    ++st.steps;
    if (st.steps % 300 == 0) {
        static const char kPhases[] = "NNNNNNALKVPN";
        const char phase = kPhases[st.rng.Range(0, sizeof(kPhases) - 2)];
        st.phaseChanged = phase != st.phase;
        st.phase = phase;
    }
    BuildBook(index);
}

void Market::AppendCommon(std::string& out, size_t index) {
    const InstrumentDef& def = defs_[index];
    const State& st = states_[index];
    out += 'a';
    out += def.code;
    AppendTime(out);
    switch (st.trend) {
        case '+':
            out += 'r';
            break;
        case '-':
            out += 't';
            break;
        case '=':
            out += 's';
            break;
        default:
            out += 'u';
            break;
    }
    out += EncodeFeedNumber(st.last, def.decimals);
    const int64_t hundredths =
        st.changeBase > 0 ? (st.last - st.changeBase) * 10000 / st.changeBase : 0;
    out += hundredths < 0 ? 'q' : 'p';
    out += EncodeFeedNumber(hundredths < 0 ? -hundredths : hundredths, 2);
    out += 'd';
    out += EncodeFeedNumber(st.lastQuantity, 0);
    out += 'c';
    out += EncodeFeedNumber(st.volume, 0);
}

void Market::AppendDetailsValues(std::string& out, size_t index, bool full) {
    const InstrumentDef& def = defs_[index];
    State& st = states_[index];
    const std::string_view prefix = std::string_view(def.code).substr(0, 2);
    out += 'e';
    out += EncodePair(EncodeFeedNumber(st.trades, 0), EncodeFeedNumber(st.turnoverCents, 2));
    out += 'm';
    out +=
        EncodePair(EncodeFeedNumber(st.low, def.decimals), EncodeFeedNumber(st.high, def.decimals));
    const int columns = BookColumnsOfCode(def.code);
    if (columns == 0) {
        // No book for this market: the best prices alone.
        out += 'f';
        out += EncodeFeedNumber(st.book[0].bidPrice, def.decimals);
        out += 'g';
        out += EncodeFeedNumber(st.book[0].bidQuantity, 0);
        out += 'h';
        out += EncodeFeedNumber(st.book[0].askPrice, def.decimals);
        out += 'i';
        out += EncodeFeedNumber(st.book[0].askQuantity, 0);
    } else {
        out += EncodeBookRecord(st.book, columns == 6, def.decimals);
    }
    if (full || st.phaseChanged) {
        out += 'v';
        out += st.phase;
        st.phaseChanged = false;
    }
    if (!full) {
        if (st.steps % 10 == 0) {
            out += "wU";
            out += EncodeFeedNumber(st.official, def.decimals);
        }
        return;
    }
    out += 'l';
    out += EncodeFeedNumber(st.changeBase, def.decimals);
    out += 'n';
    out += EncodeFeedNumber(st.open, def.decimals);
    out += "wU";
    out += EncodeFeedNumber(st.official, def.decimals);
    out += "wR";
    out += EncodeFeedNumber(st.changeBase, def.decimals);
    out += "wK";
    out += EncodeFeedNumber(st.last, def.decimals);
    out += "wC";
    out += EncodeFeedNumber(st.changeBase, def.decimals);
    if (prefix == "12" || columns == 6 || prefix == "30") {
        out += "wA";
        out += EncodeFeedNumber(st.last, def.decimals);
    }
    if (prefix == "30") {
        out += "wB";
        out += EncodeFeedNumber(st.openPositions, 0);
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

void Market::AppendSnapshot(std::string& out, size_t index, bool details) {
    std::lock_guard<std::mutex> lock(mutex_);
    AppendCommon(out, index);
    if (details) {
        AppendDetailsValues(out, index, true);
    }
    out += "wI";
    out += defs_[index].webCode;
}

void Market::AppendUpdate(std::string& out, size_t index, bool details) {
    std::lock_guard<std::mutex> lock(mutex_);
    AppendCommon(out, index);
    if (details) {
        AppendDetailsValues(out, index, false);
    }
}

QuoteSnapshot Market::Snapshot(size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    const State& st = states_[index];
    return {st.last, st.changeBase, st.low, st.high, st.steps, defs_[index].decimals};
}

std::vector<std::string> Market::Search(int category, std::string_view exchangeId,
                                        std::string_view name, std::string_view code,
                                        size_t limit) const {
    const bool anyExchange =
        exchangeId.empty() || exchangeId.find_first_not_of("$Ff") == std::string_view::npos;
    std::vector<std::string> items;
    for (const InstrumentDef& def : defs_) {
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
    for (size_t i = count; i-- > 0;) {
        points[i] = price;
        int64_t move = rng.Range(-4, 4);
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
