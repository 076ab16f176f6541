// Fuzzes the holdings file: any bytes are read into holdings and kept lines and written back.
// Checks that the lines are the input's, that every holding is one this program would write
// (a code, a quantity above zero, a price of zero or more, a calendar date or none) and reads
// back from its own line, that a save of the unchanged holdings gives the input back byte for
// byte (after the version line and comment a file without one gets), that a save after removing
// holdings chosen by the input and adding one keeps every other line and reads back as exactly
// the holdings saved (a removed code may come back only from a second line of it the file held),
// and that the values of a holding at any quote are finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/HoldingsText.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool Finite(const std::optional<double>& value) {
    return !value || std::isfinite(*value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const HoldingsFile read = ParseHoldingsText(input);

    std::string joined;
    int holdingLines = 0;
    for (const HoldingsLine& line : read.lines) {
        joined += line.text;
        Check(line.holding < static_cast<int>(read.holdings.size()));
        if (line.holding >= 0) {
            Check(line.holding == holdingLines++);
        }
    }
    Check(joined == input);
    Check(holdingLines == static_cast<int>(read.holdings.size()));
    std::set<std::string> codes;
    for (const Holding& h : read.holdings) {
        Check(!h.code.empty() && h.code.find_first_of(";\n") == std::string::npos);
        Check(codes.insert(h.code).second);
        Check(h.quantity > 0 && h.quantity <= kMaxHoldingNumber);
        Check(h.price >= 0 && h.price <= kMaxHoldingNumber);
        Check(h.date.empty() || IsHoldingDate(h.date));
        const HoldingsFile own = ParseHoldingsText(FormatHoldingLine(h));
        Check(own.holdings.size() == 1 && own.holdings[0] == h && own.unreadLines == 0);
        for (const double last : {0.0, 1e-300, 3.25, kMaxHoldingNumber}) {
            const HoldingValues v = ValuesOfHolding(h, last, -last, true);
            Check(Finite(v.marketValue) && Finite(v.profit) && Finite(v.profitPercent) &&
                  Finite(v.dayChange));
        }
    }

    // Unchanged: the input again, after the header a file without a version line gets.
    const std::string same = FormatHoldingsText(read, read.holdings);
    if (read.hasVersionLine) {
        Check(same == input);
    } else {
        Check(same.size() >= input.size() &&
              same.compare(same.size() - input.size(), input.size(), input) == 0);
        const HoldingsFile again = ParseHoldingsText(same);
        Check(again.holdings == read.holdings && again.hasVersionLine);
    }

    // Some removed, one added: read back as exactly what was saved, the other lines kept.
    std::vector<Holding> kept;
    std::set<std::string> removed;
    for (std::size_t i = 0; i < read.holdings.size(); ++i) {
        if ((data[i % size] & 0x08) != 0) {
            removed.insert(read.holdings[i].code);
        } else {
            kept.push_back(read.holdings[i]);
        }
    }
    const Holding added{"NUOVO", 2.5, 0.125, "2024-02-29"};
    if (codes.count(added.code) == 0) {
        kept.push_back(added);
    }
    const std::string saved = FormatHoldingsText(read, kept);
    const HoldingsFile back = ParseHoldingsText(saved);
    std::size_t found = 0;
    for (const Holding& h : back.holdings) {
        bool isKept = false;
        for (const Holding& k : kept) {
            if (k == h) {
                isKept = true;
            }
        }
        found += isKept ? 1 : 0;
        Check(isKept || removed.count(h.code) != 0);
    }
    Check(found == kept.size());
    std::size_t otherLines = 0;
    for (const HoldingsLine& line : read.lines) {
        if (line.holding < 0) {
            ++otherLines;
            std::string_view text = line.text;
            if (!text.empty() && text.back() == '\n') {
                text.remove_suffix(1);
            }
            Check(saved.find(text) != std::string::npos);
        }
    }
    Check(back.lines.size() >= otherLines);
    return 0;
}
