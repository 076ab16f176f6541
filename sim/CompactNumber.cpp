// Compact number encoder; see CompactNumber.h.
#include "sim/CompactNumber.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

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
        // The whole run is measured first and then folded from the left in threes: five zeros
        // become "NP", seven become "NN0". A single zero stays a digit.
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

// A value as plain decimal text: sign, integer digits, and the fraction without trailing zeros.
struct PlainNumber {
    bool negative = false;
    std::string whole;
    std::string fraction;
};

// Splits by dividing by 10^decimals: 10250 with 3 decimals gives whole "10" and fraction "25".
// Whole is "0" for a value below 1, and the fraction is empty for an integer.
PlainNumber Plain(int64_t scaled, int decimals) {
    PlainNumber number;
    uint64_t magnitude;
    if (scaled < 0) {
        number.negative = true;
        // The smallest int64_t has no positive counterpart, so negating it directly would
        // overflow. Adding 1 before the negation and again after it stays in range.
        magnitude = static_cast<uint64_t>(-(scaled + 1)) + 1;
    } else {
        magnitude = static_cast<uint64_t>(scaled);
    }
    // Keeps the divisor at 10^9 at most and the padding length below from going negative.
    decimals = std::clamp(decimals, 0, 9);
    uint64_t divisor = 1;
    for (int i = 0; i < decimals; ++i) {
        divisor *= 10;
    }
    number.whole = std::to_string(magnitude / divisor);
    if (decimals > 0) {
        const std::string raw = std::to_string(magnitude % divisor);
        // The remainder has lost its leading zeros, which decide the value: 1005 with 3 decimals
        // leaves "5" and must become "005".
        number.fraction.assign(static_cast<size_t>(decimals) - raw.size(), '0');
        number.fraction += raw;
        while (!number.fraction.empty() && number.fraction.back() == '0') {
            number.fraction.pop_back();
        }
    }
    return number;
}

size_t ZerosAt(std::string_view text, size_t at) {
    size_t run = 0;
    while (at + run < text.size() && text[at + run] == '0') {
        ++run;
    }
    return run;
}

}  // namespace

// Always gives the same text for the same value, which EncodeBookRecord relies on to compare
// fields. For example 12050 with 2 decimals is 120.5 and becomes "120E".
std::string EncodeFeedNumber(int64_t scaled, int decimals) {
    const PlainNumber number = Plain(scaled, decimals);
    std::string out = number.negative ? "-" : "";
    AppendFoldedDigits(out, number.whole);
    if (number.fraction.empty()) {
        return out;
    }
    // The fraction has no trailing zeros here, so a digit other than zero follows the zeros
    // counted. Of a longer run "K" takes three and the rest is folded as digits: 0.00005 becomes
    // "0K05".
    const size_t zeros = ZerosAt(number.fraction, 0);
    std::string_view rest(number.fraction);
    if (zeros >= 3) {
        out += 'K';  // ".000"
        rest.remove_prefix(3);
    } else if (zeros == 2) {
        out += 'L';  // ".00"
        rest.remove_prefix(2);
    } else if (zeros == 1) {
        // ".0" has two spellings; the server uses both so that the peer meets both.
        out += (rest.size() % 2 == 0) ? 'M' : '@';
        // The zero still counts when the letter is picked by length: fraction "05" has two
        // characters and gives "M5", "025" has three and gives "@25".
        rest.remove_prefix(1);
    } else {
        // The digit is 1 to 9 here, so the letter is "A" to "I": 2.9 becomes "2I".
        out += static_cast<char>('@' + (rest[0] - '0'));  // "." and the first decimal
        rest.remove_prefix(1);
    }
    AppendFoldedDigits(out, rest);
    return out;
}

std::string SpellFeedNumber(int64_t scaled, int decimals, Rng& rng) {
    const PlainNumber number = Plain(scaled, decimals);
    std::string fraction = number.fraction;
    // Only a value with decimals gets extra zeros. An integral one may gain a fraction this way,
    // so 2 can be written as "2.0".
    if (decimals > 0 && rng.Chance(25)) {
        fraction.append(static_cast<size_t>(rng.Range(1, 3)), '0');  // trailing zeros read alike
    }
    // The integer digit may go only while a fraction remains, otherwise the value 0 would become
    // an empty text.
    std::string plain = number.whole == "0" && !fraction.empty() && rng.Chance(50)
                            ? std::string()  // no integer digit: ".05"
                            : number.whole;
    if (!fraction.empty()) {
        plain += "." + fraction;
    }
    std::string out = number.negative ? "-" : "";
    // Each step writes what stands at i in one of its spellings, picked among those that fit.
    for (size_t i = 0; i < plain.size();) {
        struct Choice {
            char letter;  // 0: the text itself
            size_t length;
        };
        // Room for the fullest case, a point before three zeros: the point itself, "K", "L", "M"
        // and the letter for the next digit.
        Choice choices[5];
        int count = 0;
        choices[count++] = {0, 1};
        if (plain[i] == '.') {
            // The lengths count the point too, so "K" stands for four characters. Before ".05" the
            // choices are ".", "M" and "@", the last two both taking ".0".
            const size_t zeros = std::min<size_t>(ZerosAt(plain, i + 1), 3);
            if (zeros == 3) {
                choices[count++] = {'K', 4};
            }
            if (zeros >= 2) {
                choices[count++] = {'L', 3};
            }
            if (zeros >= 1) {
                choices[count++] = {'M', 2};
            }
            if (i + 1 < plain.size()) {
                choices[count++] = {static_cast<char>('@' + (plain[i + 1] - '0')), 2};
            }
        } else if (plain[i] == '0') {
            // Looks at three zeros at most, as no letter folds more. Later turns choose again for
            // the rest, so four zeros may come out as "N0", "0N", "PP" or "0P0".
            const size_t zeros = std::min<size_t>(ZerosAt(plain, i), 3);
            if (zeros == 3) {
                choices[count++] = {'N', 3};
            }
            if (zeros >= 2) {
                choices[count++] = {'P', 2};
            }
        }
        const Choice& pick = choices[rng.Range(0, count - 1)];
        out += pick.letter == 0 ? plain[i] : pick.letter;
        i += pick.length;
    }
    return out;
}

// The separator holds the digit it replaces: "75" is appended as "X5", since "X" is seven letters
// after "Q".
void AppendListNumber(std::string& out, std::string_view number) {
    if (!number.empty() && number[0] >= '0' && number[0] <= '9') {
        out += static_cast<char>('Q' + (number[0] - '0'));
        out.append(number.substr(1));
    } else if (!number.empty() && number[0] == '@') {
        out += '[';  // separator and ".0"
        out.append(number.substr(1));
    } else {
        // The added zero doesn't change the value: "E" (0.5 without its integer digit) is appended
        // as "QE". An empty text would read as 0.
        out += 'Q';  // a leading zero carries the separator
        out.append(number);
    }
}

std::string EncodePair(std::string_view first, std::string_view second) {
    std::string out(first);
    AppendListNumber(out, second);
    return out;
}

std::string EncodeBookRecord(const BookLevel (&levels)[kBookLevels], bool withOrders, int decimals,
                             const BookSpelling& spelling) {
    struct Field {
        int64_t value;
        int places;
    };
    std::vector<Field> fields;
    for (int i = 0; i < kBookLevels; ++i) {
        const BookLevel& level = levels[i];
        // Bids fall from level to level and asks rise, so each distance is taken in the direction
        // that makes it positive. Bids 1000 and 998 with asks 1005 and 1009 give 1000 and 5 for
        // level 1, then 2 and 4.
        fields.push_back(
            {i == 0 ? level.bidPrice : levels[i - 1].bidPrice - level.bidPrice, decimals});
        fields.push_back({level.bidQuantity, 0});
        if (withOrders) {
            fields.push_back({level.bidOrders, 0});
        }
        fields.push_back(
            {i == 0 ? level.askPrice - level.bidPrice : level.askPrice - levels[i - 1].askPrice,
             decimals});
        fields.push_back({level.askQuantity, 0});
        if (withOrders) {
            fields.push_back({level.askOrders, 0});
        }
    }
    for (Field& field : fields) {
        // A minus sign has no place in a list, as AppendListNumber needs values of 0 or more, so
        // crossed prices are written as distance 0.
        field.value = std::max<int64_t>(0, field.value);
    }
    if (spelling.shorten) {
        // The canonical texts of two fields are equal exactly when their values are.
        auto same = [](const Field& a, const Field& b) {
            return EncodeFeedNumber(a.value, a.places) == EncodeFeedNumber(b.value, b.places);
        };
        // Only the tail can go, because a field is known by its position. A record ending in 3, 0,
        // 0, 0 is cut to 3, 0, and one field is always left.
        while (fields.size() >= 2 && same(fields[fields.size() - 1], fields[fields.size() - 2])) {
            fields.pop_back();
        }
    }
    std::string out(1, withOrders ? 'j' : 'k');
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string text =
            spelling.rng != nullptr
                ? SpellFeedNumber(fields[i].value, fields[i].places, *spelling.rng)
                : EncodeFeedNumber(fields[i].value, fields[i].places);
        // The first number follows the record letter directly; the later ones bring their
        // separator with them.
        if (i == 0) {
            out += text;
        } else {
            AppendListNumber(out, text);
        }
    }
    return out;
}

}  // namespace sim
