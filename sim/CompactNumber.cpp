// Compact number encoder; see CompactNumber.h.
#include "sim/CompactNumber.h"

#include <cstdlib>

namespace sim {
namespace {

// Digits with every run of two or more zeros folded: "000" -> N, "00" -> P.
void AppendFoldedDigits(std::string& out, std::string_view digits) {
    size_t i = 0;
    while (i < digits.size()) {
        if (digits[i] != '0') {
            out += digits[i++];
            continue;
        }
        size_t run = 0;
        while (i + run < digits.size() && digits[i + run] == '0') {
            ++run;
        }
        i += run;
        for (; run >= 3; run -= 3) {
            out += 'N';
        }
        if (run == 2) {
            out += 'P';
        } else if (run == 1) {
            out += '0';
        }
    }
}

}  // namespace

std::string EncodeFeedNumber(int64_t scaled, int decimals) {
    std::string out;
    uint64_t magnitude;
    if (scaled < 0) {
        out += '-';
        magnitude = static_cast<uint64_t>(-(scaled + 1)) + 1;
    } else {
        magnitude = static_cast<uint64_t>(scaled);
    }
    if (decimals < 0) {
        decimals = 0;
    }
    if (decimals > 9) {
        decimals = 9;
    }
    uint64_t divisor = 1;
    for (int i = 0; i < decimals; ++i) {
        divisor *= 10;
    }
    std::string whole = std::to_string(magnitude / divisor);
    std::string fraction;
    if (decimals > 0) {
        std::string raw = std::to_string(magnitude % divisor);
        fraction.assign(static_cast<size_t>(decimals) - raw.size(), '0');
        fraction += raw;
        while (!fraction.empty() && fraction.back() == '0') {
            fraction.pop_back();
        }
    }
    AppendFoldedDigits(out, whole);
    if (fraction.empty()) {
        return out;
    }
    size_t zeros = 0;
    while (zeros < fraction.size() && fraction[zeros] == '0') {
        ++zeros;
    }
    std::string_view rest(fraction);
    if (zeros >= 3) {
        out += 'K';  // ".000"
        rest.remove_prefix(3);
    } else if (zeros == 2) {
        out += 'L';  // ".00"
        rest.remove_prefix(2);
    } else if (zeros == 1) {
        // ".0" has two spellings; the server uses both so that the peer meets both.
        out += (rest.size() % 2 == 0) ? 'M' : '@';
        rest.remove_prefix(1);
    } else {
        out += static_cast<char>('@' + (rest[0] - '0'));  // "." and the first decimal
        rest.remove_prefix(1);
    }
    AppendFoldedDigits(out, rest);
    return out;
}

void AppendListNumber(std::string& out, std::string_view number) {
    if (!number.empty() && number[0] >= '0' && number[0] <= '9') {
        out += static_cast<char>('Q' + (number[0] - '0'));
        out.append(number.substr(1));
    } else if (!number.empty() && number[0] == '@') {
        out += '[';  // separator and ".0"
        out.append(number.substr(1));
    } else {
        out += 'Q';  // a leading zero carries the separator
        out.append(number);
    }
}

std::string EncodePair(std::string_view first, std::string_view second) {
    std::string out(first);
    AppendListNumber(out, second);
    return out;
}

std::string EncodeBookRecord(const BookLevel (&levels)[kBookLevels], bool withOrders,
                             int decimals) {
    std::string out(1, withOrders ? 'j' : 'k');
    bool first = true;
    auto add = [&](int64_t value, int places) {
        std::string text = EncodeFeedNumber(value < 0 ? 0 : value, places);
        if (first) {
            out += text;
            first = false;
        } else {
            AppendListNumber(out, text);
        }
    };
    for (int i = 0; i < kBookLevels; ++i) {
        const BookLevel& level = levels[i];
        add(i == 0 ? level.bidPrice : levels[i - 1].bidPrice - level.bidPrice, decimals);
        add(level.bidQuantity, 0);
        if (withOrders) {
            add(level.bidOrders, 0);
        }
        add(i == 0 ? level.askPrice - level.bidPrice : level.askPrice - levels[i - 1].askPrice,
            decimals);
        add(level.askQuantity, 0);
        if (withOrders) {
            add(level.askOrders, 0);
        }
    }
    return out;
}

}  // namespace sim
