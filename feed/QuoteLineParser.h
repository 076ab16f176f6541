// Quote update records: the decoding of quote lines ("a" code, then records that update that
// instrument's values). A record is one lower-case letter and its value; values come in a compact
// text form (decimal point and runs of zeros folded into capital letters) decoded here.
// This file holds the window-free core: number and pair expansion, the record grammar, the order
// book decoder and the effect of one record on an Instrument and the book. It reports which details
// fields and list columns changed; finding rows, writing cells and refreshing the details view is
// the caller's: the window's FeedView::ShowQuoteLine (feed/FeedView.h). Nothing here allocates or
// writes into the caller's line. UI thread only.
#pragma once

#include <cstring>
#include <span>
#include <string_view>

#include "feed/DetailsField.h"

class Instrument;

// One level of the order book, in the order the details view shows it.
struct BookLevel {
    double bidPrice = 0;
    double bidQuantity = 0;
    double bidOrders = 0;
    double askPrice = 0;
    double askQuantity = 0;
    double askOrders = 0;
};

// Levels of the order book, level 1 (the best) first.
inline constexpr int kBookLevels = 5;

// Longest instrument code an "a" record may carry.
inline constexpr int kMaxQuoteCodeLength = 39;
// Longest expansion of a feed number text that is converted; the rest is cut.
inline constexpr int kMaxNumberExpansion = 127;
// Longest value of a "w" record, and longest expanded value of an "e" or "m" record.
inline constexpr int kMaxRecordValue = 255;
// Size of the ExpandPairs area (511 characters and the terminator).
inline constexpr int kPairAreaSize = 512;

// The number of a feed number text: "@".."I" stand for "." and a digit, "K" ".000", "L" ".00",
// "M" ".0", "N" "000", "P" "00"; every other character is itself. The expansion is cut to 127
// characters and read with "." as the point whatever the locale, like the C conversion: leading
// white space, a sign, digits with at most one point, an exponent ("e" or "E", optional sign,
// digits) only when digits follow it; reading stops at the first character that cannot continue
// the number. length < 0: the text runs to its terminator; otherwise at most length characters,
// and a zero byte ends it earlier. No text, no digits, or a number beyond the range of a double
// give 0.
double ParseFeedNumber(const char* text, int length);

// text with every "Q".."Z" turned into "|" and a digit ("Q" "|0" .. "Z" "|9") and "[" into "|@";
// every other character is copied. length as for ParseFeedNumber; no text gives an empty text.
// The result is at most 511 characters: an expansion that does not fit whole is dropped with the
// rest of the input. It is in a 512-byte area shared by all calls, valid until the next call.
const char* ExpandPairs(const char* text, int length = -1);

// The market phase named by a "v" record's character, or an empty text for any other character.
const char* PhaseName(char character);

// End (one past the last byte) of the record that begins at position of a line of length bytes.
// A record runs up to the next lower-case letter or the end of the line, except a "b" record: the
// letter and the three bytes after it, whatever they are, plus the byte after those when it is a
// space. A "b" record that would reach past the end of the line ends at the end of the line.
// Returns position itself when position is at or past the end (or negative: 0).
int QuoteRecordEnd(const char* line, int length, int position);

// Calls handle(record, recordLength) for each record of the line, left to right; every record is
// at least one byte and lies inside the line. length < 0: the line runs to its terminator; a zero
// byte also ends it. The line is not written.
template <typename Handler>
void ForEachQuoteRecord(const char* line, int length, Handler&& handle) {
    if (line == nullptr) {
        return;
    }
    const std::size_t limit = length < 0 ? std::strlen(line) : static_cast<std::size_t>(length);
    const void* zero = std::memchr(line, '\0', limit);
    const int end = zero == nullptr ? static_cast<int>(limit)
                                    : static_cast<int>(static_cast<const char*>(zero) - line);
    int position = 0;
    while (position < end) {
        const int next = QuoteRecordEnd(line, end, position);
        handle(line + position, next - position);
        position = next;
    }
}

// The code of an "a" record (letter included) into code, terminated. Fails, with code empty, for
// a record that is not an "a" record, an empty code, or one longer than 39 characters: such a code
// names no instrument (cutting it could name another one).
bool QuoteRecordCode(const char* record, int length, char (&code)[kMaxQuoteCodeLength + 1]);

// Fills five levels from a "j" (with order counts) or "k" (without: counts 0) record, letter
// included. The record is expanded with ExpandPairs (so the shared area is overwritten); each
// field is a feed number text up to the next "|", and once no "|" is left every further field
// repeats the last one. Level 1: bid price, bid quantity, [bid orders], ask as bid + field, ask
// quantity, [ask orders]; levels 2 to 5: bid as previous bid - field, quantity, [orders], ask as
// previous ask + field, quantity, [orders]. Fails, leaving levels as they were, for other records.
bool DecodeBookRecord(const char* record, int length, std::span<BookLevel, kBookLevels> levels);

// Where one record lands.
struct QuoteTarget {
    // The instrument of the row named by the last "a" record; nullptr when no row shows it, and
    // then no record changes anything.
    Instrument* instrument = nullptr;
    // The details view's order book (five levels), or nullptr when there is none to write.
    BookLevel* book = nullptr;
    // A details instrument is shown (whichever): "f" "g" "h" "i" then also write book level 1.
    bool detailsShown = false;
};

// DetailsField ids (as the details view numbers its rows) and list columns a record changed.
struct QuoteRecordChanges {
    static constexpr int kMaxFields = 5;
    static constexpr int kMaxColumns = 2;
    int fields[kMaxFields] = {};  // in the order the details view is to be refreshed
    int fieldCount = 0;
    int columns[kMaxColumns] = {};  // 1 percent change, 2 trend, 3 last price; in write order
    int columnCount = 0;
};

// Applies one record (letter included, length bytes; see ForEachQuoteRecord) to the target and
// reports what changed. "a" records, unknown letters and sub-codes, records too short for their
// value, and any record without a target instrument change nothing and report nothing. The
// fields are reported whether or not the instrument is the one in the details view; the caller
// refreshes them only when it is. Reads nothing outside the record.
QuoteRecordChanges ApplyQuoteRecord(const char* record, int length, const QuoteTarget& target);

// The text of list column 1 (percent change, sign and two decimals), 2 (the trend character) or
// 3 (the last price) of the instrument's row, as it is to be written after a change. Any other
// column gives an empty text. In an area shared by all calls (FormatNumber's for 1 and 3), valid
// until the next call.
const char16_t* QuoteColumnText(const Instrument& instrument, int column);
