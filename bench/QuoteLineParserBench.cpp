// Decoding quote lines as the feed sends them (code, then prices, quantities, times, pairs and now
// and then a book): lines/s and records/s. And the feed number reader against std::from_chars and
// strtod on the same numbers already expanded (what either would be handed after the expansion).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/QuoteLineParser.h"

namespace {

// A price or quantity in the feed's folded form: "1234D5" for 1234.45, "15N" for 15000.
std::string FoldedNumber(std::mt19937& engine) {
    // A letter's index here is the decimal digit it stands for, with the point folded in: 'D' is
    // at index 4, so it means ".4".
    static const char kFolds[] = "@ABCDEFGHI";
    std::string text = std::to_string(1 + engine() % 9999);
    switch (engine() % 4) {
        // The four cases are drawn about equally often: two decimals ("1234D5"), one decimal
        // ("1234D"), a multiple of a hundred or a thousand, and a plain whole number.
        case 0:
            text += kFolds[engine() % 10];
            text += std::to_string(engine() % 10);
            break;
        case 1:
            text += kFolds[engine() % 10];
            break;
        case 2:
            text += "NP"[engine() % 2];
            break;
        default:
            break;
    }
    return text;
}

// Undoes the folding one character at a time: in "1234D5" the 'D' becomes '.' and '0' + 4, giving
// "1234.45", and "15N" becomes "15000". Digits are copied as they are.
std::string Expanded(const std::string& folded) {
    std::string out;
    for (const char c : folded) {
        if (c >= '@' && c <= 'I') {
            out += '.';
            out += static_cast<char>('0' + (c - '@'));
        } else if (c == 'N') {
            out += "000";
        } else if (c == 'P') {
            out += "00";
        } else {
            out += c;
        }
    }
    return out;
}

// The fixed seed gives the same lines on every run, so results can be compared. Every optional
// part draws from the same engine, so adding, removing or reordering a draw changes all that
// follows it.
std::vector<std::string> QuoteLines(int count) {
    std::mt19937 engine(42);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line = "a";
        line += std::to_string(10 + engine() % 90);
        line += "ABC";
        auto record = [&line, &engine](char letter) {
            line += letter;
            line += FoldedNumber(engine);
        };
        record("rstu"[engine() % 4]);
        record('d');
        record('c');
        record("pq"[engine() % 2]);
        line += 'b';
        // Each part of the time is one character, '@' plus its value: 9, 5, 30 is written "IE^".
        // With values up to 59 the characters reach '{', so they can equal letters that open
        // records elsewhere in the line.
        line += static_cast<char>('@' + engine() % 24);
        line += static_cast<char>('@' + engine() % 60);
        line += static_cast<char>('@' + engine() % 60);
        record('f');
        record('h');
        if (engine() % 4 == 0) {
            record('m');
            record('R');  // "|1" and the high price
        }
        // About one line in eight carries a book: the 'k' record and 19 more, 20 numbers in all.
        if (engine() % 8 == 0) {
            record('k');
            for (int field = 1; field < 20; ++field) {
                // Yields 'Q' to 'Z', which are clear of the letters FoldedNumber puts inside a
                // number ('@' to 'I', 'N' and 'P').
                record(static_cast<char>('Q' + engine() % 10));
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// The lines are built before the timed loop, so only decoding is measured. Every line is applied
// to the one instrument whatever its code says: the code is extracted, but no lookup is part of
// the cost.
void BM_QuoteLines(benchmark::State& state) {
    const std::vector<std::string> lines = QuoteLines(1000);
    Instrument instrument("11ABC=ALFA");
    BookLevel book[kBookLevels];
    const QuoteTarget target{&instrument, book, true};
    std::int64_t records = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            ForEachQuoteRecord(line.data(), static_cast<int>(line.size()),
                               [&](const char* record, int length) {
                                   char code[kMaxQuoteCodeLength + 1];
                                   if (record[0] == 'a') {
                                       QuoteRecordCode(record, length, code);
                                   } else {
                                       ApplyQuoteRecord(record, length, target);
                                   }
                                   // Counts code records too, and runs on over all iterations, so
                                   // the rate below needs no multiplication by the iteration
                                   // count.
                                   ++records;
                               });
        }
        benchmark::DoNotOptimize(instrument.lastPrice);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.SetLabel("items = lines");
}
BENCHMARK(BM_QuoteLines);

// The two lists run in parallel: expanded[i] is the same number as folded[i].
struct Numbers {
    std::vector<std::string> folded;
    std::vector<std::string> expanded;
};

// Built once, at the first call, and then shared, so all the number benchmarks read the same 4096
// values. Callers fetch it before their timed loop, which keeps the building out of the
// measurement.
const Numbers& ShortPrices() {
    static const Numbers numbers = [] {
        Numbers n;
        std::mt19937 engine(3);
        for (int i = 0; i < 4096; ++i) {
            n.folded.push_back(FoldedNumber(engine));
            n.expanded.push_back(Expanded(n.folded.back()));
        }
        return n;
    }();
    return numbers;
}

void BM_ParseFeedNumber(benchmark::State& state) {
    const std::vector<std::string>& texts = ShortPrices().folded;
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& text : texts) {
            sum += ParseFeedNumber(text.data(), static_cast<int>(text.size()));
        }
        // Summing and then keeping the sum stops the compiler from dropping conversions whose
        // results nobody reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ParseFeedNumber);

// The same reader on the expanded texts (digits and "." pass the expansion unchanged): the reader
// itself against the two conversions below.
void BM_ParseFeedNumberExpanded(benchmark::State& state) {
    const std::vector<std::string>& texts = ShortPrices().expanded;
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& text : texts) {
            sum += ParseFeedNumber(text.data(), static_cast<int>(text.size()));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ParseFeedNumberExpanded);

void BM_FromCharsExpanded(benchmark::State& state) {
    const std::vector<std::string>& texts = ShortPrices().expanded;
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& text : texts) {
            // from_chars leaves its output untouched when it fails, so the zero makes a rejected
            // text add nothing to the sum.
            double value = 0;
            std::from_chars(text.data(), text.data() + text.size(), value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_FromCharsExpanded);

void BM_StrtodExpanded(benchmark::State& state) {
    const std::vector<std::string>& texts = ShortPrices().expanded;
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& text : texts) {
            // strtod finds the end by the terminating null, hence c_str(). It also takes its
            // decimal point from the current C locale: under one that uses a comma, "1234.45"
            // would be read as 1234.
            sum += std::strtod(text.c_str(), nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_StrtodExpanded);

}  // namespace
