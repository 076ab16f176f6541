// Quote update records: feed numbers against the C conversion of their
// expansion, pair expansion, phase names, cutting lines into records, the order
// book, and what each record does to an Instrument and the book, with the
// details fields and list columns it reports.
#include "feed/QuoteLineParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/Instrument.h"

namespace {

// --- feed numbers
// --------------------------------------------------------------------------------

struct NumberCase {
    // A std::string owns the text, and its c_str() supplies the zero byte that a length of -1
    // relies on.
    std::string text;
    double expected;
};

TEST(ParseFeedNumberTest, ExpandsFoldedLettersAndStopsWhereANumberCannotContinue) {
    // Each capital stands for a piece of text that is put in before the conversion. "12C" becomes
    // "12.3", "3M2" becomes "3.02" and "1K5" becomes "1.0005". The results are compared exactly,
    // so the parser must round to the same double as the literal.
    const NumberCase cases[] = {
        {"12C", 12.3},
        {"1N", 1000},
        {"5P", 500},
        {"1NN", 1000000},
        {"2IP", 2.9},  // 2.900
        {"@5", 0.05},
        {"1K5", 1.0005},
        {"1L7", 1.007},
        {"3M2", 3.02},
        {"", 0},
        {"X", 0},
        {"-3B", -3.2},
        {"+7", 7},
        {"  4", 4},      // leading blanks are skipped, as by the C conversion
        {"12CD", 12.3},  // "12.3.4": the second point ends the number
        {"1J5", 1},      // "J" is itself and cannot continue a number
        {"1E3", 1.53},   // "E" is ".5", never an exponent
        {"1e3", 1000},   // an exponent with digits counts
        {"1e", 1},       // ... without digits it does not
        {"1e+", 1},
        {"-", 0},
        {".", 0},
        {"12345678901234567890123", 12345678901234567890123.0},  // beyond 64 bits
        {"9007199254740993", 9007199254740993.0},                // beyond 53 bits: rounded
        {"1e999", 0},                                            // out of range
    };
    for (const NumberCase& c : cases) {
        // A length of -1 means that the text runs to its zero byte.
        EXPECT_EQ(ParseFeedNumber(c.text.c_str(), -1), c.expected) << c.text;
    }
}

TEST(ParseFeedNumberTest, ReadsOnlyTheGivenLengthAndStopsAtAZeroByte) {
    // The length counts characters before expansion: three take in "12C", which expands to the
    // four characters "12.3".
    EXPECT_EQ(ParseFeedNumber("12C45", 3), 12.3);
    EXPECT_EQ(ParseFeedNumber("12C45", 0), 0);
    // The literal is split because "\05" would be read as a single octal escape. The three
    // characters are "1", a zero byte and "5", and the result would be 15 if the zero byte were
    // merely skipped.
    EXPECT_EQ(ParseFeedNumber("1\0"
                              "5",
                              3),
              1);
    EXPECT_EQ(ParseFeedNumber(nullptr, -1), 0);
}

TEST(ParseFeedNumberTest, CutsTheExpansionAt127Characters) {
    // 125 zeros and ".3" fit; with one zero more the "3" is cut off.
    EXPECT_EQ(ParseFeedNumber((std::string(125, '0') + "C").c_str(), -1), 0.3);
    // 126 zeros and ".3" make 128 characters, so the cut at 127 falls inside the expansion of "C"
    // and leaves a point with no digit after it.
    EXPECT_EQ(ParseFeedNumber((std::string(126, '0') + "C").c_str(), -1), 0);
    // "1" and 43 "N" expand to 130 characters: 1 and 126 zeros remain.
    EXPECT_EQ(ParseFeedNumber(("1" + std::string(43, 'N')).c_str(), -1), 1e126);
}

// The expansion written independently of the parser.
std::string Expand(const std::string& text) {
    // Expands everything first and cuts once at the end.
    std::string out;
    for (const char c : text) {
        // The distance from "@" is the digit after the point: "@" gives ".0", "C" gives ".3" and
        // "I" gives ".9". "J" lies just outside the range and is copied unchanged by the last
        // branch.
        if (c >= '@' && c <= 'I') {
            out += '.';
            out += static_cast<char>('0' + (c - '@'));
        } else if (c == 'K') {
            out += ".000";
        } else if (c == 'L') {
            out += ".00";
        } else if (c == 'M') {
            out += ".0";
        } else if (c == 'N') {
            out += "000";
        } else if (c == 'P') {
            out += "00";
        } else {
            out += c;
        }
    }
    // The cut may fall inside an expanded piece, leaving for example the point of ".3" without its
    // digit, and the parser has to stop at the same place.
    return out.substr(0, 127);
}

TEST(ParseFeedNumberTest, AgreesBitForBitWithTheCConversionOfTheExpansion) {
    // The seed is fixed, so every run tries the same 20000 texts and a failure can be repeated.
    std::mt19937 engine(7);
    // The ten digits appear four times, 40 of 56 characters, so that many texts form longer
    // numbers before a letter or a minus ends them. "J" and the lower-case "e" are left out; the
    // table of single cases covers those.
    static const char kAlphabet[] = "0123456789012345678901234567890123456789@ABCDEFGHIKLMNP-";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Lengths run from 1 to 14. At four characters at most for each letter, an expansion stays
        // within 56 characters, so the cut at 127 plays no part here.
        const auto length = 1 + engine() % 14;
        for (std::uint32_t k = 0; k < length; ++k) {
            // sizeof counts the literal's terminator, which must not be drawn.
            text += kAlphabet[engine() % (sizeof kAlphabet - 1)];
        }
        const std::string expanded = Expand(text);
        // strtod stops at a second point or a misplaced minus, so malformed texts are compared as
        // well: "1A2B" expands to "1.12.2", and both sides must give 1.12.
        const double expected = std::strtod(expanded.c_str(), nullptr);  // the "C" locale
        // Stops at the first difference, as one parser fault could otherwise print thousands of
        // failures.
        ASSERT_EQ(ParseFeedNumber(text.c_str(), -1), expected) << text << " = " << expanded;
    }
}

// --- pairs and phases
// ----------------------------------------------------------------------------

TEST(ExpandPairsTest, TurnsSeparatorCapitalsIntoBarAndDigit) {
    // "R" becomes "|1", so the digit belongs to the second item: "12CR5A" is the pair "12C" and
    // "15A". The number letters "C" and "A" stay folded, because expanding them is left to the
    // number parser.
    EXPECT_STREQ(ExpandPairs("12CR5A"), "12C|15A");
    // Both ends of the range and the character after it: "Q" gives "|0", "Z" gives "|9" and "["
    // gives "|@".
    EXPECT_STREQ(ExpandPairs("Q9Z[3"), "|09|9|@3");
    EXPECT_STREQ(ExpandPairs("j1@KLMNP"), "j1@KLMNP");
    // The length limits the input, not the result: four characters in, five out.
    EXPECT_STREQ(ExpandPairs("12CR5A", 4), "12C|1");
    EXPECT_STREQ(ExpandPairs(nullptr), "");
}

TEST(ExpandPairsTest, ProducesAtMost511CharactersAndDropsAnExpansionThatDoesNotFit) {
    // 511 characters and a zero byte make 512 in all.
    EXPECT_EQ(std::string(ExpandPairs(std::string(600, '1').c_str())), std::string(511, '1'));
    // 510 characters leave room for one: "|1" is dropped whole, and what follows
    // with it.
    EXPECT_EQ(std::string(ExpandPairs((std::string(510, '1') + "R5").c_str())),
              std::string(510, '1'));
}

TEST(PhaseNameTest, NamesKnownPhasesAndGivesEmptyTextOtherwise) {
    // The names are Italian texts shown to the user, so they are compared literally.
    EXPECT_STREQ(PhaseName('L'), "Asta di chiusura");
    EXPECT_STREQ(PhaseName('1'), "Connessione");
    // "9" and "D" are two codes for the same name, so the code cannot be recovered from the text.
    EXPECT_STREQ(PhaseName('9'), "Chiusura");
    EXPECT_STREQ(PhaseName('D'), "Chiusura");
    EXPECT_STREQ(PhaseName('F'), "Mercato chiuso");
    EXPECT_STREQ(PhaseName('V'), "Validazione");
    // Codes are case-sensitive: "N" has a name, as the details view test below shows, while "n"
    // has none.
    for (const char other : {'7', 'B', 'n', '\0'}) {
        EXPECT_STREQ(PhaseName(other), "") << other;
    }
}

// --- the record grammar
// --------------------------------------------------------------------------

std::vector<std::string> Records(const std::string& line, int length = -2) {
    // The default of -2 stands for the size of the string and never reaches the parser. It has to
    // differ from -1, which is passed on and means up to the zero byte.
    std::vector<std::string> records;
    ForEachQuoteRecord(line.c_str(), length == -2 ? static_cast<int>(line.size()) : length,
                       [&records](const char* record, int size) {
                           // A record without characters would leave its receiver no letter to
                           // look at, since record[0] is read without a check elsewhere.
                           EXPECT_GT(size, 0);
                           records.emplace_back(record, static_cast<std::size_t>(size));
                       });
    return records;
}

using Cut = std::vector<std::string>;

TEST(QuoteRecordGrammarTest, CutsRecordsAtLowerCaseLettersWithFixedSizeTimeRecords) {
    struct Case {
        std::string line;
        Cut records;
    };
    // A "b" record takes its letter and three more characters whatever they are, as time
    // characters may be lower-case letters. "bbbbbb" is therefore cut into "bbbb" and "bb", not
    // into six records. Text before the first lower-case letter, like "12" in "12a3", forms a
    // record of its own.
    const Case cases[] = {
        {"a11ABCr12Cs5", {"a11ABC", "r12C", "s5"}},
        {"a1bMm@ r1", {"a1", "bMm@ ", "r1"}},  // the letter inside starts nothing; the space is its
        {"a1bMm@r1", {"a1", "bMm@", "r1"}},
        {"a1bMm@  r", {"a1", "bMm@ ", " ", "r"}},  // only one space belongs to it
        {"a1bxyz", {"a1", "bxyz"}},
        {"a1bxy", {"a1", "bxy"}},  // reaches past the end: the line ends there
        {"a1b", {"a1", "b"}},
        {"bbbbbb", {"bbbb", "bb"}},
        {"12a3", {"12", "a3"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Records(c.line), c.records) << c.line;
    }
}

TEST(QuoteRecordGrammarTest, NeverReadsPastTheLengthOrAZeroByte) {
    // The length cuts inside "r5", and the record is handed on with its letter alone.
    EXPECT_EQ(Records("a1r5", 3), (Cut{"a1", "r"}));
    // The string is built with an explicit size to keep the zero byte, so the length passed is 5
    // and the line still ends after "a1".
    EXPECT_EQ(Records(std::string("a1\0r5", 5)), (Cut{"a1"}));
    EXPECT_EQ(Records("a1r5", -1), (Cut{"a1", "r5"}));  // to the terminator
    // The record starts at index 2 and would need four characters, but the line counts only four
    // in all, so its end is held at 4.
    EXPECT_EQ(QuoteRecordEnd("a1bMm", 4, 2), 4);
    // A start beyond the length is returned as it is, so the end never lies before the start.
    EXPECT_EQ(QuoteRecordEnd("a1", 2, 5), 5);
}

TEST(QuoteRecordCodeTest, TakesCodesOfOneTo39Characters) {
    // One more than the longest code, for the zero byte.
    char code[kMaxQuoteCodeLength + 1];
    EXPECT_TRUE(QuoteRecordCode("a11ABC", 6, code));
    EXPECT_STREQ(code, "11ABC");
    const std::string longest = "a" + std::string(39, 'X');
    // The length of 40 includes the leading "a", which is not part of the code.
    EXPECT_TRUE(QuoteRecordCode(longest.c_str(), 40, code));
    EXPECT_EQ(std::string(code), std::string(39, 'X'));
    // A cut code could name another instrument; an empty one names none.
    const std::string tooLong = "a" + std::string(40, 'X');
    // A failure also has to leave the buffer as an empty string, because a caller may use it for a
    // lookup before it checks the result.
    EXPECT_FALSE(QuoteRecordCode(tooLong.c_str(), 41, code));
    EXPECT_STREQ(code, "");
    EXPECT_FALSE(QuoteRecordCode("a", 1, code));
    EXPECT_FALSE(QuoteRecordCode("r12", 3, code));
}

// --- records applied to an Instrument
// ------------------------------------------------------------

std::string Narrow(const char16_t* text) {
    // Keeps only the low part of each UTF-16 unit, which is enough for the ASCII signs, digits and
    // commas compared here.
    std::string out;
    for (; *text != u'\0'; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

class ApplyQuoteRecordTest : public ::testing::Test {
protected:
    // Calls within one test build on each other, since they share the fixture's instrument and
    // book. Each test starts with new ones.
    QuoteRecordChanges Apply(const std::string& record, bool detailsShown = true) {
        return ApplyQuoteRecord(record.c_str(), static_cast<int>(record.size()),
                                QuoteTarget{&instrument, book, detailsShown});
    }
    static std::vector<int> Fields(const QuoteRecordChanges& changes) {
        // Only the first fieldCount entries are valid. The comparisons also fix the order in which
        // the fields are reported.
        return {changes.fields, changes.fields + changes.fieldCount};
    }
    static std::vector<int> Columns(const QuoteRecordChanges& changes) {
        return {changes.columns, changes.columns + changes.columnCount};
    }

    Instrument instrument{"11ABC=ALFA SPA"};
    // The tests that expect 0 in an untouched level rely on a new BookLevel starting at zero.
    BookLevel book[kBookLevels];
};

TEST_F(ApplyQuoteRecordTest, NumberRecordsWriteTheirValueAndReportTheirDetailsField) {
    struct Case {
        std::string record;
        // A pointer to member lets one table name a different member of the instrument in each
        // row.
        double Instrument::*value;
        double expected;
        DetailsField field;
    };
    // A "w" record carries a second letter that selects the value, and its number starts after
    // that: "wA1C" is 1.3 for the next opening. "wU" and "wV" share one member, so their rows use
    // different numbers to show that the second one writes too.
    const Case cases[] = {
        {"c15N", &Instrument::totalVolume, 15000, kFieldTotalVolume},
        {"d5P", &Instrument::lastQuantity, 500, kFieldLastQuantity},
        {"n9H", &Instrument::openPrice, 9.8, kFieldOpen},
        {"wA1C", &Instrument::nextOpening, 1.3, kFieldNextOpening},
        {"wB42", &Instrument::openPositions, 42, kFieldOpenPositions},
        {"wC7D", &Instrument::closingPrice, 7.4, kFieldClosingPrice},
        {"wK3", &Instrument::controlPrice, 3, kFieldControlPrice},
        {"wR6A", &Instrument::referencePrice, 6.1, kFieldReferencePrice},
        {"wU8", &Instrument::officialPrice, 8, kFieldOfficialPrice},
        {"wV9", &Instrument::officialPrice, 9, kFieldOfficialPrice},
    };
    for (const Case& c : cases) {
        const QuoteRecordChanges changes = Apply(c.record);
        EXPECT_EQ(instrument.*c.value, c.expected) << c.record;
        EXPECT_EQ(Fields(changes), std::vector<int>{c.field}) << c.record;
        EXPECT_EQ(changes.columnCount, 0) << c.record;
    }
}

TEST_F(ApplyQuoteRecordTest, LastPriceSetsTrendFlashAndNetChangeAndItsColumns) {
    // With a base of 10 the price 12.3 gives a net change of 2.3. The difference is compared with
    // a tolerance because 12.3 has no exact binary form.
    instrument.changeBase = 10;
    const QuoteRecordChanges changes = Apply("r12C");
    EXPECT_EQ(instrument.lastPrice, 12.3);
    EXPECT_EQ(instrument.trend, '+');
    EXPECT_EQ(instrument.fadeStep, kFadeSteps);
    EXPECT_NEAR(instrument.netChange, 2.3, 1e-12);
    EXPECT_EQ(Columns(changes), (std::vector<int>{2, 3}));
    EXPECT_EQ(Fields(changes), (std::vector<int>{kFieldLastPrice, kFieldTrend, kFieldNetChange}));
    EXPECT_EQ(Narrow(QuoteColumnText(instrument, 2)), "+");
    // The list shows a decimal comma and, for the last price, no zeros added at the end.
    EXPECT_EQ(Narrow(QuoteColumnText(instrument, 3)), "12,3");

    const std::pair<std::string, char> trends[] = {{"s1", '='}, {"t1", '-'}, {"u1", ' '}};
    for (const auto& [record, trend] : trends) {
        // Reset first, since the "r" record before has already set the full count and would hide a
        // record that fails to set it.
        instrument.fadeStep = 0;
        Apply(record);
        EXPECT_EQ(instrument.trend, trend) << record;
        EXPECT_EQ(instrument.fadeStep, kFadeSteps) << record;  // "u" flashes too
        EXPECT_EQ(Narrow(QuoteColumnText(instrument, 2)), std::string(1, trend));
    }
}

TEST_F(ApplyQuoteRecordTest, NetChangeIsZeroUnlessBothPriceAndBaseAreSet) {
    // The field is reported although the value stays 0. Without a last price the difference would
    // be -10, which the rule turns into 0.
    EXPECT_EQ(Fields(Apply("l10")), std::vector<int>{kFieldNetChange});
    EXPECT_EQ(instrument.changeBase, 10);
    EXPECT_EQ(instrument.netChange, 0);  // no last price yet
    Apply("r12");
    EXPECT_EQ(instrument.netChange, 2);
    // A base of 0 counts as not set, so the net change goes back to 0 and does not become 12.
    Apply("l0");
    EXPECT_EQ(instrument.netChange, 0);
}

TEST_F(ApplyQuoteRecordTest, PercentChangeWritesColumnOneAndQNegates) {
    QuoteRecordChanges changes = Apply("q1B");
    // "1B" reads as 1.2. The minus comes from the letter "q"; "p" keeps the sign of its number.
    EXPECT_EQ(instrument.percentChange, -1.2);
    EXPECT_EQ(Columns(changes), std::vector<int>{1});
    EXPECT_EQ(Fields(changes), std::vector<int>{kFieldPercentChange});
    EXPECT_EQ(Narrow(QuoteColumnText(instrument, 1)), "-1,20");
    Apply("p@5");
    // Percentages have a sign, also a plus, and two decimals.
    EXPECT_EQ(Narrow(QuoteColumnText(instrument, 1)), "+0,05");
    EXPECT_EQ(Narrow(QuoteColumnText(instrument, 4)), "");
}

TEST_F(ApplyQuoteRecordTest, PairRecordsSplitAtRunsOfSeparators) {
    // Expanded to "12C|15A" the record gives 12.3 and 15.1. The separator has to be found before
    // the numbers are read, since "R" also carries the first digit of the second one.
    EXPECT_EQ(Fields(Apply("m12CR5A")), (std::vector<int>{kFieldLow, kFieldHigh}));
    EXPECT_EQ(instrument.lowPrice, 12.3);
    EXPECT_EQ(instrument.highPrice, 15.1);
    // "[" expands to "|@", so the items are "3P" and "@5": 300 trades and a turnover of 0.05.
    EXPECT_EQ(Fields(Apply("e3P[5")), (std::vector<int>{kFieldTradeCount, kFieldTurnover}));
    EXPECT_EQ(instrument.tradeCount, 300);
    EXPECT_EQ(instrument.turnover, 0.05);
    Apply("mR5");  // a leading separator is skipped; the missing second item is 0
    EXPECT_EQ(instrument.lowPrice, 15);
    EXPECT_EQ(instrument.highPrice, 0);
    // The expanded value is cut to 255 characters, which here cuts the second
    // item away.
    Apply("m" + std::string(254, '0') + "R5");
    // 254 zeros and "|15" are 257 characters. The cut at 255 keeps the bar but neither digit, so
    // the high price becomes 0 and not 1 or 15.
    EXPECT_EQ(instrument.lowPrice, 0);
    EXPECT_EQ(instrument.highPrice, 0);
    // 252 zeros and "|15" make exactly 255 characters, the longest value that keeps the whole
    // second item.
    Apply("m" + std::string(252, '0') + "R5");
    EXPECT_EQ(instrument.highPrice, 15);
}

TEST_F(ApplyQuoteRecordTest, TimePhaseDateAndWebCodeRecords) {
    EXPECT_EQ(Fields(Apply("bMm@ ")), std::vector<int>{kFieldTradeTime});
    // Compared with an explicit length of 3. Each character is its number plus the code of "@":
    // "M" is 13, "m" is 45 and "@" is 0.
    EXPECT_EQ(std::string(instrument.tradeTime, 3), "Mm@");  // 13:45:00
    EXPECT_EQ(Apply("bAB").fieldCount, 0);                   // too short: ignored
    EXPECT_EQ(std::string(instrument.tradeTime, 3), "Mm@");

    EXPECT_EQ(Fields(Apply("vL")), std::vector<int>{kFieldPhase});
    EXPECT_STREQ(instrument.phaseText, "Asta di chiusura");
    // An unknown phase clears the text, so the name of the previous phase does not stay on show.
    Apply("v7");
    EXPECT_STREQ(instrument.phaseText, "");

    EXPECT_EQ(Fields(Apply("wD20051231")), std::vector<int>{kFieldPriceDate});
    // The year, month and day of the record are turned round and the century is left out.
    EXPECT_STREQ(instrument.priceDate, "31/12/05");
    EXPECT_EQ(Apply("wD2006010").fieldCount,
              0);  // fewer than 8 characters: ignored
    // A date that is too short leaves the previous one in place, unlike an unknown phase.
    EXPECT_STREQ(instrument.priceDate, "31/12/05");

    // The web code is stored although no field is reported, so an empty change list does not mean
    // that the instrument is unchanged.
    EXPECT_EQ(Apply("wI1ALFA").fieldCount, 0);
    EXPECT_STREQ(instrument.WebCode(), "1ALFA");
    Apply("wI1BETA");  // "I" does not replace a web code
    EXPECT_STREQ(instrument.WebCode(), "1ALFA");
    Apply("wN1GAMMA");  // "N" does
    EXPECT_STREQ(instrument.WebCode(), "1GAMMA");
}

TEST_F(ApplyQuoteRecordTest, IgnoredRecordsChangeNothing) {
    // The "a" record is among them because choosing the instrument is the job of whoever walks the
    // line. "wA" names a value but has no number after it, and "R5" shows that record letters are
    // case-sensitive.
    for (const std::string record : {"a11ABC", "o5", "x5", "y5", "z5", "wA", "w", "wX5", "R5"}) {
        const QuoteRecordChanges changes = Apply(record);
        // The counts matter for "wA": writing 0 over 0 would not show in the value, but it would
        // report a field.
        EXPECT_EQ(changes.fieldCount + changes.columnCount, 0) << record;
    }
    EXPECT_EQ(instrument.nextOpening, 0);
    EXPECT_EQ(instrument.lastPrice, 0);
}

TEST_F(ApplyQuoteRecordTest, WithoutAnInstrumentNothingIsWrittenNotEvenTheBook) {
    // "f5" and "k1R2" would both write to the book if an instrument were given, as the book is
    // passed and the details count as shown.
    for (const std::string record : {"r12C", "k1R2", "f5", "wN1X"}) {
        const QuoteRecordChanges changes = ApplyQuoteRecord(
            record.c_str(), static_cast<int>(record.size()), QuoteTarget{nullptr, book, true});
        EXPECT_EQ(changes.fieldCount + changes.columnCount, 0) << record;
    }
    EXPECT_EQ(book[0].bidPrice, 0);
    EXPECT_EQ(book[0].bidQuantity, 0);
}

TEST_F(ApplyQuoteRecordTest, BestBidAndAskWriteBookLevelOneOnlyWhileDetailsAreShown) {
    // The instrument takes the bid and the field is reported either way; only the copy into the
    // book depends on detailsShown.
    EXPECT_EQ(Fields(Apply("f10", false)), std::vector<int>{kFieldBid});
    EXPECT_EQ(instrument.bestBid, 10);
    EXPECT_EQ(book[0].bidPrice, 0);

    // A different number follows, so that the 11 found in the book below must come from this
    // record and not from the earlier 10.
    EXPECT_EQ(Fields(Apply("f11")), std::vector<int>{kFieldBid});
    EXPECT_EQ(Fields(Apply("g200")), std::vector<int>{kFieldBidQuantity});
    EXPECT_EQ(Fields(Apply("h12")), std::vector<int>{kFieldAsk});
    EXPECT_EQ(Fields(Apply("i300")), std::vector<int>{kFieldAskQuantity});
    EXPECT_EQ(book[0].bidPrice, 11);
    EXPECT_EQ(book[0].bidQuantity, 200);
    EXPECT_EQ(book[0].askPrice, 12);
    EXPECT_EQ(book[0].askQuantity, 300);
    EXPECT_EQ(instrument.bestAskQuantity, 300);
}

// A book record as the server folds it: each field after the first starts with
// the capital that stands for "|" and the field's first character (a digit, or
// "[" for "|@").
std::string WireBook(char letter, const std::vector<std::string>& fields) {
    // Does the reverse of ExpandPairs for the separators. Fields must not be empty and must start
    // with a digit or "@", since the first character is folded into the capital.
    std::string record(1, letter);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        if (i == 0) {
            // The first field follows the record letter directly, with no separator to fold.
            record += field;
        } else if (field[0] == '@') {
            // "@5" becomes "[5", which expands again to "|@5".
            record += '[' + field.substr(1);
        } else {
            // "500" becomes "V00", as "V" is five letters after "Q" and stands for "|5".
            record += static_cast<char>('Q' + (field[0] - '0'));
            record += field.substr(1);
        }
    }
    return record;
}

TEST_F(ApplyQuoteRecordTest, BookWithOrderCountsFillsFiveLevelsFromDistances) {
    // Six fields a level: bid price, quantity and orders, then the same for the ask. The first ask
    // price is given as its distance from the bid, so "@5" after a bid of 10 means 10.05.
    std::vector<std::string> fields = {"10", "500", "3", "@5", "700", "4"};
    for (int level = 2; level <= 5; ++level) {
        const std::string n = std::to_string(level);
        // Later levels hold distances from the level before. For level 2 this adds "@1", "200",
        // "2", "@2", "210" and "21": the bid falls by 0.01 and the ask rises by 0.02. No two
        // quantities or counts in these levels are equal, so a mix-up of fields would show.
        fields.insert(fields.end(), {"@1", n + "00", n, "@2", n + "10", n + "1"});
    }
    const QuoteRecordChanges changes = Apply(WireBook('j', fields));
    EXPECT_EQ(Fields(changes), (std::vector<int>{kFieldAsk, kFieldAskQuantity, kFieldBid,
                                                 kFieldBidQuantity, kFieldBook}));

    double bid = 10;
    // Added up in the same steps as the values expected from the decoder, so that the exact
    // comparisons below also agree in the last bit.
    double ask = 10 + 0.05;
    EXPECT_EQ(book[0].bidPrice, bid);
    EXPECT_EQ(book[0].bidQuantity, 500);
    EXPECT_EQ(book[0].bidOrders, 3);
    EXPECT_EQ(book[0].askPrice, ask);
    EXPECT_EQ(book[0].askQuantity, 700);
    EXPECT_EQ(book[0].askOrders, 4);
    for (int i = 1; i < kBookLevels; ++i) {
        const int level = i + 1;
        // Subtracted step by step for the same reason: repeated rounding may give another last bit
        // than a literal such as 9.97.
        bid -= 0.01;
        ask += 0.02;
        EXPECT_EQ(book[i].bidPrice, bid) << level;
        EXPECT_EQ(book[i].bidQuantity, level * 100) << level;
        EXPECT_EQ(book[i].bidOrders, level) << level;
        EXPECT_EQ(book[i].askPrice, ask) << level;
        EXPECT_EQ(book[i].askQuantity, level * 100 + 10) << level;
        EXPECT_EQ(book[i].askOrders, level * 10 + 1) << level;
    }
    // The best values come from the first level, so they keep 10 although the deeper bids are
    // lower.
    EXPECT_EQ(instrument.bestBid, 10);
    EXPECT_EQ(instrument.bestBidQuantity, 500);
    EXPECT_EQ(instrument.bestAsk, 10.05);
    EXPECT_EQ(instrument.bestAskQuantity, 700);
}

TEST_F(ApplyQuoteRecordTest, BookWithoutOrderCountsRepeatsTheLastFieldWhenFieldsRunOut) {
    // Left over from an earlier record: a "k" record carries no counts and must not leave old ones
    // standing beside new prices.
    book[3].bidOrders = 9;  // every count becomes 0
    // These four fields fill the first level alone. For the levels after it the last field, 95,
    // serves as both distance and quantity.
    Apply(WireBook('k', {"12C", "100", "1", "95"}));
    EXPECT_EQ(book[0].bidPrice, 12.3);
    EXPECT_EQ(book[0].bidQuantity, 100);
    EXPECT_EQ(book[0].askPrice, 12.3 + 1);
    EXPECT_EQ(book[0].askQuantity, 95);
    double bid = 12.3;
    double ask = 12.3 + 1;
    for (int i = 1; i < kBookLevels; ++i) {
        // The second bid is 12.3 - 95, about -82.7: a repeated distance may push prices below
        // zero, and the decoder does not stop there.
        bid -= 95;
        ask += 95;
        EXPECT_EQ(book[i].bidPrice, bid) << i;
        EXPECT_EQ(book[i].bidQuantity, 95) << i;
        EXPECT_EQ(book[i].askPrice, ask) << i;
        EXPECT_EQ(book[i].askQuantity, 95) << i;
    }
    for (const BookLevel& level : book) {
        EXPECT_EQ(level.bidOrders + level.askOrders, 0);
    }
}

TEST_F(ApplyQuoteRecordTest, BookRecordSetsBestValuesAlsoWithoutABook) {
    const std::string record = WireBook('k', {"7", "10", "1", "20"});
    // The null book only drops the levels. The best prices still have to be worked out, including
    // the ask as 7 + 1.
    ApplyQuoteRecord(record.c_str(), static_cast<int>(record.size()),
                     QuoteTarget{&instrument, nullptr, true});
    EXPECT_EQ(instrument.bestBid, 7);
    EXPECT_EQ(instrument.bestAsk, 8);
    EXPECT_EQ(instrument.bestAskQuantity, 20);
    BookLevel levels[kBookLevels];
    // The result tells whether the record is a book record at all, not whether it holds fields:
    // the bare "k" below succeeds.
    EXPECT_FALSE(DecodeBookRecord("r12", 3, levels));
    EXPECT_TRUE(DecodeBookRecord("k", 1, levels));  // no fields: all 0
    EXPECT_EQ(levels[4].askPrice, 0);
}

// --- a whole line, wired the way the quote list will wire it
// --------------------------------------

TEST(QuoteLineTest, EachCodeRecordNamesTheInstrumentForTheRecordsAfterIt) {
    Instrument first("11ABC=ALFA");
    Instrument second("22XYZ=BETA");
    // Stands in for the list's lookup from code to row and points to the two instruments above,
    // which must outlive it.
    std::map<std::string, Instrument*> rows = {{"11ABC", &first}, {"22XYZ", &second}};
    // Cut into "a11ABC", "r12C", "a99NOPE", "s7", "d3", "a22XYZ", "t5B", "b@@@ " and "c1N". The
    // space belongs to the time record, so "c1N" still starts a record of its own.
    const std::string line = "a11ABCr12Ca99NOPEs7d3a22XYZt5Bb@@@ c1N";
    const std::string before = line;

    Instrument* current = nullptr;
    std::vector<int> secondFields;
    ForEachQuoteRecord(line.c_str(), static_cast<int>(line.size()),
                       [&](const char* record, int length) {
                           char code[kMaxQuoteCodeLength + 1];
                           if (record[0] == 'a') {
                               const bool named = QuoteRecordCode(record, length, code);
                               const auto row = rows.find(code);
                               // A failed or unknown code must set this to null. Keeping the
                               // previous instrument would give it the price 7 and the quantity 3
                               // meant for "99NOPE".
                               current = named && row != rows.end() ? row->second : nullptr;
                               return;
                           }
                           // The target may be null, and ApplyQuoteRecord then reports no changes,
                           // so no check is needed before the call.
                           const QuoteRecordChanges changes =
                               ApplyQuoteRecord(record, length, QuoteTarget{current});
                           if (current == &second) {
                               secondFields.insert(secondFields.end(), changes.fields,
                                                   changes.fields + changes.fieldCount);
                           }
                       });
    EXPECT_EQ(first.lastPrice, 12.3);
    EXPECT_EQ(first.lastQuantity, 0);  // "d3" was for the unknown code
    EXPECT_EQ(second.lastPrice, 5.2);
    EXPECT_EQ(second.trend, '-');
    EXPECT_EQ(std::string(second.tradeTime, 3), "@@@");
    EXPECT_EQ(second.totalVolume, 1000);
    // The order follows the line: "t5B" reports price, trend and net change, then come the time
    // and the volume.
    EXPECT_EQ(secondFields, (std::vector<int>{kFieldLastPrice, kFieldTrend, kFieldNetChange,
                                              kFieldTradeTime, kFieldTotalVolume}));
    // The walk hands out pointers into the line itself, so this shows that no record was
    // terminated in place.
    EXPECT_EQ(line, before);
}

}  // namespace
