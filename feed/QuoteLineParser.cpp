// Quote update records: number and pair expansion, the record grammar, the book
// decoder and the effect of one record on an Instrument and the order book.
#include "feed/QuoteLineParser.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "core/Instrument.h"
#include "core/NumberText.h"

namespace {

// Holds the result of the last ExpandPairs call, so a second call overwrites the text the first
// one returned. ReadPair and DecodeBookRecord parse out of it in place; that works because
// ParseFeedNumber expands into a buffer of its own.
char PairArea[kPairAreaSize];
// One character and its terminator. QuoteColumnText returns this array for column 2 and for
// unknown columns, so such a text lasts only until the next call of that kind.
char16_t TrendText[2];

// Only lower-case letters begin a record. Upper-case letters stand for digits, points and
// separators inside values, so they must not count here, or QuoteRecordEnd would cut a value
// short.
bool IsRecordLetter(char c) {
    return c >= 'a' && c <= 'z';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// White space as the C conversion skips it before a number.
bool IsSpace(char c) {
    // The range from tab to CR also takes in LF, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Also the last index of kExactPowersOfTen: ReadDecimal compares its count of fraction digits with
// this before it indexes the table.
constexpr int kMaxExactPower = 22;
// Up to 2^53 every integer has an exact double, so converting the mantissa loses nothing.
constexpr std::uint64_t kMaxExactInteger = std::uint64_t{1} << 53;

// The number at the start of an expanded feed number text of n characters, read
// as the C conversion reads a decimal number in the "C" locale. Short prices,
// the common case, are an integer of at most 53 bits divided by an exact power
// of ten: that one division is correctly rounded, so it gives what a full
// conversion gives. Everything else goes to std::from_chars.
double ReadDecimal(const char* s, int n) {
    int i = 0;
    while (i < n && IsSpace(s[i])) {
        ++i;
    }
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // The digits begin here, after the sign: std::from_chars takes no leading "+", so the sign is
    // kept apart and applied at the end.
    const int start = i;
    std::uint64_t mantissa = 0;
    bool exact = true;  // mantissa holds every digit
    int digits = 0;
    int fractionDigits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (IsDigit(c)) {
            ++digits;
            if (point) {
                ++fractionDigits;
            }
            // The largest mantissa for which another digit, even a 9, still fits in 64 bits.
            // Beyond it the digits are only counted, and the text between start and i is converted
            // instead.
            if (mantissa > (UINT64_MAX - 9) / 10) {
                exact = false;
            } else {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second point ends the number like any other foreign character, so "1.2.3" reads as
            // 1.2.
            break;
        }
    }
    // An empty text, a lone sign or a lone point is 0.
    if (digits == 0) {
        return 0;
    }
    // An exponent counts only when at least one digit follows its letter and
    // optional sign.
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        int j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) {
            ++j;
        }
        if (j < n && IsDigit(s[j])) {
            while (j < n && IsDigit(s[j])) {
                ++j;
            }
            // Moves the end past the exponent so that std::from_chars sees it. The short division
            // knows nothing of exponents, hence exact is cleared as well. In "12e" no digit
            // follows, i stays at the "e" and the result is 12.
            i = j;
            exact = false;
        }
    }
    double value = 0;
    // For "12.34" the mantissa is 1234 with two fraction digits, giving 1234 / 100. All three
    // conditions are needed: no digit dropped, an exact integer, and a power that is in the table.
    if (exact && mantissa <= kMaxExactInteger && fractionDigits <= kMaxExactPower) {
        value = static_cast<double>(mantissa) / kExactPowersOfTen[fractionDigits];
    } else {
        const std::from_chars_result result =
            std::from_chars(s + start, s + i, value, std::chars_format::general);
        // A number outside the range of a double, such as 1e999, becomes 0 and not infinity.
        if (result.ec != std::errc()) {
            return 0;
        }
    }
    return negative ? -value : value;
}

// What each character of a feed number text stands for.
struct Piece {
    // Not ended by a zero byte: the piece for "K" fills all four. Only the first length bytes
    // count.
    char text[4];
    int length;
};

// Characters stand for themselves unless replaced below: "@" to "I" become a point and a digit
// ("@" is ".0", "E" is ".5", "I" is ".9"), the others runs of zeros with or without a point. As
// "E" turns into ".5", an upper-case exponent letter never reaches ReadDecimal.
constexpr std::array<Piece, 256> MakeExpansion() {
    std::array<Piece, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = Piece{{static_cast<char>(c), 0, 0, 0}, 1};
    }
    for (int c = '@'; c <= 'I'; ++c) {
        table[c] = Piece{{'.', static_cast<char>('0' + (c - '@')), 0, 0}, 2};
    }
    table['K'] = Piece{{'.', '0', '0', '0'}, 4};
    table['L'] = Piece{{'.', '0', '0', 0}, 3};
    table['M'] = Piece{{'.', '0', 0, 0}, 2};
    table['N'] = Piece{{'0', '0', '0', 0}, 3};
    table['P'] = Piece{{'0', '0', 0, 0}, 2};
    return table;
}

constexpr std::array<Piece, 256> kExpansion = MakeExpansion();

// A zero in either price counts as not known yet and gives no change, so that a missing base does
// not show the whole price as the change. Both the "l" record and the last-price records call
// this, since either value may arrive first.
void NetChange(Instrument& instrument) {
    instrument.netChange = instrument.lastPrice != 0 && instrument.changeBase != 0
                               ? instrument.lastPrice - instrument.changeBase
                               : 0;
}

// Does not check for room: the fields array must hold as many entries as the largest record adds,
// which is the five of a book record.
void AddField(QuoteRecordChanges& changes, DetailsField field) {
    changes.fields[changes.fieldCount++] = field;
}

// The numbers are those QuoteColumnText takes: 1 for the percent change, 2 for the trend, 3 for
// the last price.
void AddColumn(QuoteRecordChanges& changes, int column) {
    changes.columns[changes.columnCount++] = column;
}

// The first two numbers of an "e" or "m" value: expanded, cut to 255
// characters, split at runs of "|"; a missing item is 0.
void ReadPair(const char* value, int length, double& first, double& second) {
    // For example "12R5" expands to "12|15" and yields 12 and 15.
    const char* text = ExpandPairs(value, length);
    int n = static_cast<int>(std::strlen(text));
    if (n > kMaxRecordValue) {
        n = kMaxRecordValue;
    }
    double items[2] = {0, 0};
    int i = 0;
    for (double& item : items) {
        // Skipping the whole run means an empty item holds no place: "|5" gives 5 and 0, not 0 and
        // 5. The book decoder differs, there an empty field counts as 0.
        while (i < n && text[i] == '|') {
            ++i;
        }
        const int itemStart = i;
        while (i < n && text[i] != '|') {
            ++i;
        }
        if (i > itemStart) {
            item = ParseFeedNumber(text + itemStart, i - itemStart);
        }
    }
    // Both targets are always written, so an item the record lacks resets its old value to 0.
    first = items[0];
    second = items[1];
}

// Applies a "w" record, whose second character selects the target and whose value starts at the
// third. A record without a value changes nothing.
QuoteRecordChanges ApplyExtended(const char* record, int length, Instrument& instrument) {
    QuoteRecordChanges changes;
    if (length < 3) {
        return changes;
    }
    const char* value = record + 2;
    const int valueLength = length - 2 > kMaxRecordValue ? kMaxRecordValue : length - 2;
    // Each case that breaks out of the switch sets number and field, and every other case returns.
    // A new case must do one or the other, because number is written through after the switch
    // without a check.
    double* number = nullptr;
    DetailsField field = kFieldName;
    switch (record[1]) {
        case 'A':
            number = &instrument.nextOpening;
            field = kFieldNextOpening;
            break;
        case 'B':
            number = &instrument.openPositions;
            field = kFieldOpenPositions;
            break;
        case 'C':
            number = &instrument.closingPrice;
            field = kFieldClosingPrice;
            break;
        case 'K':
            number = &instrument.controlPrice;
            field = kFieldControlPrice;
            break;
        case 'R':
            number = &instrument.referencePrice;
            field = kFieldReferencePrice;
            break;
        case 'U':
        case 'V':
            number = &instrument.officialPrice;
            field = kFieldOfficialPrice;
            break;
        case 'D': {
            // YYYYMMDD as DD/MM/YY; a shorter value would build the date from bytes it
            // lacks.
            if (valueLength < 8) {
                return changes;
            }
            // "20310405" becomes "05/04/31": the century is dropped, and anything after the eighth
            // character is ignored.
            const char date[] = {value[6], value[7], '/',      value[4], value[5],
                                 '/',      value[2], value[3], '\0'};
            static_assert(sizeof date <= sizeof instrument.priceDate);
            std::memcpy(instrument.priceDate, date, sizeof date);
            AddField(changes, kFieldPriceDate);
            return changes;
        }
        case 'I':
            // The first web code the feed names stays; "N" replaces it.
            if (instrument.WebCode()[0] == '\0') {
                instrument.SetWebCode(
                    std::string_view(value, static_cast<std::size_t>(valueLength)));
            }
            return changes;
        // Unlike the cases that set a number or the date, "I" and "N" add no field, so the
        // returned changes do not tell of a new web code.
        case 'N':
            instrument.SetWebCode(std::string_view(value, static_cast<std::size_t>(valueLength)));
            return changes;
        default:
            return changes;
    }
    *number = ParseFeedNumber(value, valueLength);
    AddField(changes, field);
    return changes;
}

}  // namespace

// Expands the text piece by piece on the stack and reads the result: "1N5B" becomes "10005.2". A
// negative length means up to the zero byte, and a zero byte ends the text before length too.
double ParseFeedNumber(const char* text, int length) {
    if (text == nullptr) {
        return 0;
    }
    // Room for a whole piece past the limit, so that every piece is copied as
    // four bytes.
    char expanded[kMaxNumberExpansion + 4];
    int n = 0;
    for (int i = 0; (length < 0 || i < length) && text[i] != '\0'; ++i) {
        const Piece& piece = kExpansion[static_cast<unsigned char>(text[i])];
        // Copies four bytes whatever the piece's length; n moves on by the length alone, so the
        // next piece overwrites the padding.
        std::memcpy(expanded + n, piece.text, 4);
        n += piece.length;
        // Keeps n below the limit at each copy, which is what makes the four spare bytes enough. A
        // longer text is cut at the limit, even within a piece.
        if (n >= kMaxNumberExpansion) {
            return ReadDecimal(expanded, kMaxNumberExpansion);
        }
    }
    return ReadDecimal(expanded, n);
}

// Replaces "Q" to "Z" by "|0" to "|9" and "[" by "|@", whose "@" ParseFeedNumber later reads as
// ".0". So "12S5[" becomes "12|25|@", the fields 12, 25 and 0. Null gives an empty text.
const char* ExpandPairs(const char* text, int length) {
    int n = 0;
    if (text != nullptr) {
        for (int i = 0; (length < 0 || i < length) && text[i] != '\0'; ++i) {
            const char c = text[i];
            if ((c >= 'Q' && c <= 'Z') || c == '[') {
                // A pair goes in whole or not at all, with one byte kept for the terminator. The
                // first character that does not fit ends the expansion.
                if (n + 2 > kPairAreaSize - 1) {
                    break;
                }
                PairArea[n++] = '|';
                PairArea[n++] = c == '[' ? '@' : static_cast<char>('0' + (c - 'Q'));
            } else {
                if (n + 1 > kPairAreaSize - 1) {
                    break;
                }
                PairArea[n++] = c;
            }
        }
    }
    PairArea[n] = '\0';
    return PairArea;
}

// An unknown character gives an empty name, never null, so the caller can copy the result
// directly. The longest name has 23 characters and with its zero byte just fills the 24 that the
// "v" record asserts for phaseText; a longer one needs both raised.
const char* PhaseName(char character) {
    switch (character) {
        case '1':
            return "Connessione";
        case '2':
            return "PreAsta Preventiva";
        case '3':
            return "Asta Preventiva";
        case '4':
            return "PreAsta Definitiva";
        case '5':
            return "Asta Definitiva";
        case '8':
            return "Sottoscrizione";
        case '9':
        case 'D':
            return "Chiusura";
        case 'A':
            return "Apertura";
        case 'C':
            return "Canc. Contratti";
        case 'E':
        case 'F':
            return "Mercato chiuso";
        case 'H':
            return "TAH - Negoziazione";
        case 'I':
            return "Inizio Serv.";
        case 'J':
            return "Pre-chiusura";
        case 'K':
            return "Validazione di chiusura";
        case 'L':
            return "Asta di chiusura";
        case 'M':
            return "Management phase";
        case 'N':
            return "Negoziazione";
        case 'P':
            return "Pre-Apertura";
        case 'R':
            return "Riammesso";
        case 'S':
            return "Sospeso";
        case 'V':
            return "Validazione";
        default:
            return "";
    }
}

// Returns where the next record begins, so a caller can walk a line by passing each result back
// in. Within the line the result is always beyond position, which ends such a walk. From 0,
// "c1Nd5" gives 3.
int QuoteRecordEnd(const char* line, int length, int position) {
    if (position < 0) {
        position = 0;
    }
    if (line == nullptr || position >= length) {
        return position;
    }
    if (line[position] == 'b') {
        // The time's three bytes are taken whatever they are; they may be letters.
        const int end = position + 4;
        // A time cut off by the line's end takes what is left; ApplyQuoteRecord then ignores the
        // short record.
        if (end >= length) {
            return length;
        }
        // One space after the time belongs to the record: in "b123 c5" the next record starts at
        // 5.
        return line[end] == ' ' ? end + 1 : end;
    }
    int end = position + 1;
    while (end < length && !IsRecordLetter(line[end])) {
        ++end;
    }
    return end;
}

bool QuoteRecordCode(const char* record, int length, char (&code)[kMaxQuoteCodeLength + 1]) {
    // Emptied first, so that every refusal leaves an empty code. A code that is too long is
    // refused, not shortened.
    code[0] = '\0';
    if (record == nullptr || length < 2 || length - 1 > kMaxQuoteCodeLength || record[0] != 'a') {
        return false;
    }
    std::memcpy(code, record + 1, static_cast<std::size_t>(length - 1));
    code[length - 1] = '\0';
    return true;
}

bool DecodeBookRecord(const char* record, int length, std::span<BookLevel, kBookLevels> levels) {
    if (record == nullptr || length < 1 || (record[0] != 'j' && record[0] != 'k')) {
        return false;
    }
    // "j" carries six fields per level, "k" four, without the order counts.
    const bool withOrders = record[0] == 'j';
    const char* text = ExpandPairs(record, length);
    const int n = static_cast<int>(std::strlen(text));
    int cursor = 1;  // past the letter
    // The next field; once no "|" is left the cursor stays, so the last field
    // repeats.
    auto field = [text, n, &cursor]() {
        // After a "|" at the very end the cursor equals n: nothing is searched, and the remaining
        // fields read as 0 from an empty text.
        const void* bar = std::memchr(text + cursor, '|', static_cast<std::size_t>(n - cursor));
        if (bar == nullptr) {
            return ParseFeedNumber(text + cursor, n - cursor);
        }
        const int fieldLength = static_cast<int>(static_cast<const char*>(bar) - (text + cursor));
        const double value = ParseFeedNumber(text + cursor, fieldLength);
        cursor += fieldLength + 1;
        return value;
    };
    for (int i = 0; i < kBookLevels; ++i) {
        BookLevel& level = levels[static_cast<std::size_t>(i)];
        const BookLevel* previous = i == 0 ? nullptr : &levels[static_cast<std::size_t>(i - 1)];
        // Every value is read in wire order before the level is stored.
        const double bid = field();
        // Only the first bid is a full price; later ones are steps down from the level before, and
        // asks are steps up, the first from the best bid. Bids 10 and 0.01 with asks 0.02 and 0.01
        // give 10 / 10.02, then 9.99 / 10.03. The levels must therefore be decoded in order.
        level.bidPrice = previous == nullptr ? bid : previous->bidPrice - bid;
        level.bidQuantity = field();
        level.bidOrders = withOrders ? field() : 0;
        const double ask = field();
        level.askPrice = previous == nullptr ? level.bidPrice + ask : previous->askPrice + ask;
        level.askQuantity = field();
        level.askOrders = withOrders ? field() : 0;
    }
    return true;
}

QuoteRecordChanges ApplyQuoteRecord(const char* record, int length, const QuoteTarget& target) {
    QuoteRecordChanges changes;
    if (record == nullptr || length < 1 || target.instrument == nullptr) {
        return changes;
    }
    Instrument& instrument = *target.instrument;
    const char letter = record[0];
    const char* value = record + 1;
    const int valueLength = length - 1;
    // Lets the single-value records "f" to "i" keep the first book level in step with the best
    // prices. It is null unless there is a book and detailsShown is set; the "j" and "k" records
    // need only the book.
    BookLevel* level1 = target.book != nullptr && target.detailsShown ? target.book : nullptr;

    switch (letter) {
        case 'b':
            // A time of fewer than three bytes leaves the old one and reports no change.
            if (valueLength < 3) {
                break;
            }
            std::memcpy(instrument.tradeTime, value, 3);
            AddField(changes, kFieldTradeTime);
            break;
        case 'c':
            // An empty value parses as 0, so a lone "c" resets the volume; the other plain number
            // records behave alike.
            instrument.totalVolume = ParseFeedNumber(value, valueLength);
            AddField(changes, kFieldTotalVolume);
            break;
        case 'd':
            instrument.lastQuantity = ParseFeedNumber(value, valueLength);
            AddField(changes, kFieldLastQuantity);
            break;
        case 'e':
            ReadPair(value, valueLength, instrument.tradeCount, instrument.turnover);
            AddField(changes, kFieldTradeCount);
            AddField(changes, kFieldTurnover);
            break;
        case 'f':
            instrument.bestBid = ParseFeedNumber(value, valueLength);
            if (level1 != nullptr) {
                level1->bidPrice = instrument.bestBid;
            }
            AddField(changes, kFieldBid);
            break;
        case 'g':
            instrument.bestBidQuantity = ParseFeedNumber(value, valueLength);
            if (level1 != nullptr) {
                level1->bidQuantity = instrument.bestBidQuantity;
            }
            AddField(changes, kFieldBidQuantity);
            break;
        case 'h':
            instrument.bestAsk = ParseFeedNumber(value, valueLength);
            if (level1 != nullptr) {
                level1->askPrice = instrument.bestAsk;
            }
            AddField(changes, kFieldAsk);
            break;
        case 'i':
            instrument.bestAskQuantity = ParseFeedNumber(value, valueLength);
            if (level1 != nullptr) {
                level1->askQuantity = instrument.bestAskQuantity;
            }
            AddField(changes, kFieldAskQuantity);
            break;
        case 'j':
        case 'k': {
            // Without a book the levels are decoded here, as the best prices below are taken from
            // them either way. The decoder's result needs no check: the letter and length it tests
            // are already known to be right.
            BookLevel scratch[kBookLevels];
            BookLevel* levels = target.book != nullptr ? target.book : scratch;
            DecodeBookRecord(record, length,
                             std::span<BookLevel, kBookLevels>(levels, kBookLevels));
            instrument.bestBid = levels[0].bidPrice;
            instrument.bestBidQuantity = levels[0].bidQuantity;
            instrument.bestAsk = levels[0].askPrice;
            instrument.bestAskQuantity = levels[0].askQuantity;
            for (const DetailsField field :
                 {kFieldAsk, kFieldAskQuantity, kFieldBid, kFieldBidQuantity, kFieldBook}) {
                AddField(changes, field);
            }
            break;
        }
        case 'l':
            instrument.changeBase = ParseFeedNumber(value, valueLength);
            NetChange(instrument);
            AddField(changes, kFieldNetChange);
            break;
        case 'm':
            ReadPair(value, valueLength, instrument.lowPrice, instrument.highPrice);
            AddField(changes, kFieldLow);
            AddField(changes, kFieldHigh);
            break;
        case 'n':
            instrument.openPrice = ParseFeedNumber(value, valueLength);
            AddField(changes, kFieldOpen);
            break;
        case 'p':
        case 'q': {
            const double percent = ParseFeedNumber(value, valueLength);
            // The sign is in the letter: "q1E" is -1.5, "p1E" is 1.5.
            instrument.percentChange = letter == 'q' ? -percent : percent;
            AddColumn(changes, 1);
            AddField(changes, kFieldPercentChange);
            break;
        }
        case 'r':
        case 's':
        case 't':
        case 'u': {
            const double price = ParseFeedNumber(value, valueLength);
            // Every last price flashes the cell, "u" (no direction) included.
            instrument.trend = letter == 'r'   ? '+'
                               : letter == 's' ? '='
                               : letter == 't' ? '-'
                                               : ' ';
            instrument.fadeStep = kFadeSteps;
            instrument.lastPrice = price;
            // Must follow the assignment of lastPrice, from which it computes.
            NetChange(instrument);
            AddColumn(changes, 2);
            AddColumn(changes, 3);
            AddField(changes, kFieldLastPrice);
            AddField(changes, kFieldTrend);
            AddField(changes, kFieldNetChange);
            break;
        }
        case 'v': {
            // Only the first character counts; a "v" without a value clears the phase text.
            const char* phase = PhaseName(valueLength > 0 ? value[0] : '\0');
            const std::size_t size = std::strlen(phase) + 1;
            static_assert(sizeof instrument.phaseText >= 24);  // the longest phase name fits
            std::memcpy(instrument.phaseText, phase, size);
            AddField(changes, kFieldPhase);
            break;
        }
        case 'w':
            // Passes the whole record, letter included, since ApplyExtended counts its positions
            // from there.
            return ApplyExtended(record, length, instrument);
        default:
            break;
    }
    return changes;
}

const char16_t* QuoteColumnText(const Instrument& instrument, int column) {
    switch (column) {
        case 1:
            return FormatNumber(instrument.percentChange, kShowZero | kShowPlus, 2);
        case 2:
            // By way of unsigned char, so that a character above 127 is not sign-extended into a
            // different UTF-16 unit.
            TrendText[0] = static_cast<unsigned char>(instrument.trend);
            TrendText[1] = u'\0';
            return TrendText;
        case 3:
            return FormatNumber(instrument.lastPrice, kShowZero, -1);
        default:
            TrendText[0] = u'\0';
            return TrendText;
    }
}
