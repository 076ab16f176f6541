// Compact number texts of the quote feed, written from the server's side: the decimal point and
// runs of zeros are folded into capital letters, and the capitals Q to Z (or "[") separate the
// numbers of a pair or an order book while carrying the first character of the next number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sim/Rng.h"

namespace sim {

// One level of an order book; prices in units of 10^-decimals, quantities and counts as integers.
struct BookLevel {
    int64_t bidPrice = 0;
    int64_t bidQuantity = 0;
    int64_t bidOrders = 0;
    int64_t askPrice = 0;
    int64_t askQuantity = 0;
    int64_t askOrders = 0;
};

inline constexpr int kBookLevels = 5;

// The compact text of scaled / 10^decimals (decimals 0 to 9). Trailing zeros of the fraction are
// dropped; a negative value gets a leading "-". Never fails.
std::string EncodeFeedNumber(int64_t scaled, int decimals);

// The same value in one of all the spellings the peer reads alike, picked with rng: the integer
// digit of a value below 1 may be left out (".05", "@5"); the point is "." or folded with the
// digit or zeros after it ("@".."I", "K", "L", "M"); a run of zeros is written out or folded
// ("N", "P"); the fraction may carry trailing zeros ("2IP" for 2.9). Never fails.
std::string SpellFeedNumber(int64_t scaled, int decimals, Rng& rng);

// Appends a further number of a list to out: its first character is folded into a separator
// ("Q" to "Z" for a digit, "[" for ".0"); a number that starts otherwise gets a leading zero.
// number must be a text from EncodeFeedNumber or SpellFeedNumber of a value >= 0.
void AppendListNumber(std::string& out, std::string_view number);

// The value of an "e" or "m" record: two numbers joined as a pair.
std::string EncodePair(std::string_view first, std::string_view second);

// How a book record is written.
struct BookSpelling {
    Rng* rng = nullptr;    // set: every number in a spelling of SpellFeedNumber
    bool shorten = false;  // trailing fields that repeat the one before them are left out, as
                           // the peer repeats the last field for every field that is missing
};

// A whole book record: "j" with order counts (30 numbers) or "k" without (20 numbers). Level 1
// carries the bid and the ask's distance above the bid; levels 2 to 5 carry distances from the
// level before. Prices of a level must not cross the previous one (the distances are >= 0).
std::string EncodeBookRecord(const BookLevel (&levels)[kBookLevels], bool withOrders, int decimals,
                             const BookSpelling& spelling = {});

}  // namespace sim
