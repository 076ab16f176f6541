// The simulator's encoders against the independent reader of SimTestSupport: LZW streams with
// their widen and reset codes, hand-made streams, frame escaping and frames of exact sizes,
// compact numbers in every spelling, pairs, order books whole and shortened, and the items of the
// malformed-input cycle with their verdicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "SimTestSupport.h"
#include "sim/CompactNumber.h"
#include "sim/FeedFrame.h"
#include "sim/LzwEncoder.h"
#include "sim/MalformedCycle.h"
#include "sim/Rng.h"

namespace {

// Gives the output of the simulator's encoders to the decoders of simtest and compares what comes
// back with the input, so an encoder is judged by what another reader makes of it and, in a few
// cases, by exact bytes. AsText turns an encoder's byte vector into the string the decoders take,
// and each test builds its own input, with no state passing between tests. Two tests also note
// which control codes or spellings turned up, so a round trip that skipped them does not pass.
std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string RandomBytes(uint64_t seed, size_t size, int alphabet) {
    sim::Rng rng(seed);
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += static_cast<char>(rng.Range(0, alphabet - 1));
    }
    return text;
}

// The reader's levels of a book record are the levels it was written from: prices in
// thousandths, order counts in a "j" record only.
void ExpectBook(const std::string& record, const sim::BookLevel (&levels)[sim::kBookLevels],
                bool withOrders) {
    const std::vector<simtest::Level> decoded = simtest::DecodeBook(record);
    // A fatal assert leaves only this helper, before the loop can index past a short result; the
    // calling test goes on to its next record.
    ASSERT_EQ(decoded.size(), static_cast<size_t>(sim::kBookLevels)) << record;
    for (int i = 0; i < sim::kBookLevels; ++i) {
        EXPECT_NEAR(decoded[i].bid, static_cast<double>(levels[i].bidPrice) / 1000.0, 1e-9);
        EXPECT_NEAR(decoded[i].ask, static_cast<double>(levels[i].askPrice) / 1000.0, 1e-9);
        EXPECT_EQ(decoded[i].bidQty, levels[i].bidQuantity);
        EXPECT_EQ(decoded[i].askQty, levels[i].askQuantity);
        EXPECT_EQ(decoded[i].bidOrders, withOrders ? levels[i].bidOrders : 0);
        EXPECT_EQ(decoded[i].askOrders, withOrders ? levels[i].askOrders : 0);
    }
}

// Codes are packed from the highest bit down: 65 is 001000001 and 256 is 100000000, which together
// give 00100000, 11000000 and 00, the last two bits being filled up with zeros to a third byte.
TEST(SimLzwEncoder, SingleByteMatchesTheKnownBitPattern) {
    // 65 and the end code, 9 bits each, then zero bits: 0x20 0xC0 0x00.
    EXPECT_EQ(sim::LzwEncode("A"), (std::vector<uint8_t>{0x20, 0xC0, 0x00}));
    // An empty text is the end code alone.
    const simtest::Decoded empty = simtest::LzwDecode(AsText(sim::LzwEncode("")));
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.text, "");
}

TEST(SimLzwEncoder, RoundTripsThroughAnIndependentDecoder) {
    struct Case {
        const char* name;
        std::string text;
        int resetAt;
        bool expectWiden;
        bool expectReset;
    };
    std::string repetitive;
    for (int i = 0; i < 400; ++i) {
        repetitive += "a11ALFAb@@@r12Cp1Ad5P|";
    }
    // The limits decide which control codes appear. At 300 the reset comes while the codes still
    // fit in 9 bits, which reach 511, so nothing widens; at 1024 the codes pass 511 first, so both
    // kinds occur. The run of equal letters makes the encoder use a phrase in the very next code
    // after defining it, which the decoder must rebuild from the previous phrase and its first
    // character.
    const Case cases[] = {
        {"short", "ABABABA", 4096, false, false},
        {"kwkwk", "AAAAAAAAAAAAAAAAAAAA", 4096, false, false},
        {"all byte values", RandomBytes(3, 3000, 256), 4096, true, false},
        {"widens past 9 and 10 bits", RandomBytes(5, 20000, 16), 35072, true, false},
        {"resets mid-frame", repetitive, 300, false, true},
        {"resets after widening", RandomBytes(7, 9000, 40), 1024, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const simtest::Decoded decoded =
            simtest::LzwDecode(AsText(sim::LzwEncode(c.text, c.resetAt)));
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.widenCodes > 0, c.expectWiden);
        EXPECT_EQ(decoded.resetCodes > 0, c.expectReset);
    }
}

TEST(SimFeedFrame, EscapingKeepsCrOutAndRoundTrips) {
    const std::vector<uint8_t> stream{'\r', '\\', 'x', '\r', 0, '\n', '\\'};
    const std::string escaped = sim::EscapeFramePayload(stream);
    EXPECT_EQ(escaped.find('\r'), std::string::npos);
    const std::optional<std::string> back = simtest::Unescape(escaped);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, AsText(stream));
}

TEST(SimFeedFrame, HashFrameKeepsHeaderBytesAndDecodes) {
    const std::string text = "INFO: Mercato\\simulato\r con CR";
    const std::string line = sim::MakeHashFrame(text, '\r', '\r');
    ASSERT_GE(line.size(), 4U);
    EXPECT_EQ(line.substr(0, 3), "#\r\r");
    // The search starts at 3 because both header bytes are CR in this test and stand unescaped at
    // 1 and 2.
    EXPECT_EQ(line.find('\r', 3), std::string::npos);
    const simtest::Decoded decoded = simtest::DecodeFrameLine(line);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.text, text);
    // Texts the peer could not unpack are refused, so that the caller sends them plainly.
    EXPECT_EQ(sim::MakeHashFrame(std::string(sim::kMaxFrameText + 1, 'x'), 1, 2), "");
    EXPECT_LE(sim::MakeHashFrame(RandomBytes(11, 30000, 256), 1, 2).size(), sim::kMaxHashFrameLine);
}

TEST(SimFeedFrame, AtFrameDecodesInEveryReadingOfItsLength) {
    // A reader may decode the payload to the line's end, leave its last byte out, or count the
    // line's length less 3 as for a "#" line, which leaves two bytes out.
    for (const std::string& text :
         {std::string("aXYZr12C"), RandomBytes(9, 500, 256), RandomBytes(10, 3000, 7)}) {
        // The last two bytes must hold nothing the text needs, since dropLast 2 takes both away
        // before decoding.
        const std::string line = sim::MakeAtFrame(text);
        for (int dropLast : {0, 1, 2}) {
            const simtest::Decoded decoded = simtest::DecodeFrameLine(line, dropLast);
            ASSERT_TRUE(decoded.ok) << "dropLast " << dropLast;
            EXPECT_EQ(decoded.text, text);
        }
    }
}

TEST(SimFeedFrame, HashFrameOfAnExactSize) {
    // The text needs six literals and the end code, 7 times 9 or 63 bits, so 8 bytes after the 3
    // of the header; the rest up to size has to be filled, 3 bytes for a line of 14. The last size
    // lies one over the limit.
    for (size_t size : {size_t{4} + 10, sim::kMaxHashFrameLine, sim::kMaxHashFrameLine + 1}) {
        const std::string line = sim::MakeHashFrameOfSize("ECHO X", size, '\r', '\r');
        ASSERT_EQ(line.size(), size);
        EXPECT_EQ(line.find('\r', 3), std::string::npos);
        const simtest::Decoded decoded = simtest::DecodeFrameLine(line);
        EXPECT_EQ(decoded.ok, size <= sim::kMaxHashFrameLine);
        if (size <= sim::kMaxHashFrameLine) {
            EXPECT_EQ(decoded.text, "ECHO X");
        }
    }
    EXPECT_EQ(sim::MakeHashFrameOfSize(RandomBytes(3, 20000, 256), 20000, 1, 2), "");
}

TEST(SimLzwEncoder, HandMadeStreams) {
    EXPECT_EQ(sim::PackLzwCodes({{65, 9}, {256, 9}}), (std::vector<uint8_t>{0x20, 0xC0, 0x00}));
    // 65, widen, then 66 and the end code in 10 bits.
    const simtest::Decoded widened =
        simtest::LzwDecode(AsText(sim::PackLzwCodes({{65, 9}, {257, 9}, {66, 10}, {256, 10}})));
    // Code 257 is itself still 9 bits wide and the change holds from the next code on. A reader
    // that kept to 9 bits would take 000100001, which is 33, from the ten bits 0001000010 of 66.
    ASSERT_TRUE(widened.ok);
    EXPECT_EQ(widened.text, "AB");
}

TEST(SimCompactNumber, KnownForms) {
    struct Case {
        int64_t scaled;
        int decimals;
        const char* text;
    };
    // Each value is scaled divided by 10 to the power decimals, and a letter folds the point with
    // what follows it, or a run of zeros. 123 with 1 decimal is 12.3, where C is the point and 3;
    // 150003 with 5 is 1.50003, where E is the point and 5 and N is three zeros. Zeros at the end
    // of a fraction are dropped, so 2900 with 3 gives 2I.
    const Case cases[] = {
        {123, 1, "12C"},   {1000, 0, "1N"},   {500, 0, "5P"},      {1000000, 0, "1NN"},
        {2900, 3, "2I"},   {0, 2, "0"},       {10000, 0, "1N0"},   {15, 5, "0K15"},
        {15, 4, "0L15"},   {15, 3, "0@15"},   {5, 2, "0M5"},       {105, 3, "0A05"},
        {1005, 4, "0AP5"}, {-123, 1, "-12C"}, {150003, 5, "1EN3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::EncodeFeedNumber(c.scaled, c.decimals), c.text)
            << c.scaled << " / 10^" << c.decimals;
    }
    // The bar between the two numbers and the second one's leading 1 are folded into R, so 12C|15A
    // loses one character.
    EXPECT_EQ(sim::EncodePair("12C", "15A"), "12CR5A");
}

TEST(SimCompactNumber, RandomValuesRoundTrip) {
    sim::Rng rng(42);
    for (int i = 0; i < 3000; ++i) {
        const int decimals = static_cast<int>(rng.Range(0, 6));
        const int64_t scaled = rng.Range(0, 2000000000);
        const double expected = static_cast<double>(scaled) / std::pow(10.0, decimals);
        const std::string text = sim::EncodeFeedNumber(scaled, decimals);
        ASSERT_NEAR(simtest::FeedNumber(text), expected, 1e-9 * (1 + expected)) << text;
        // As the second number of a pair, whatever its first character.
        const std::string pair = simtest::ExpandPairs(sim::EncodePair("7", text));
        const size_t bar = pair.find('|');
        ASSERT_NE(bar, std::string::npos) << pair;
        ASSERT_NEAR(simtest::FeedNumber(pair.substr(bar + 1)), expected, 1e-9 * (1 + expected))
            << pair;
    }
}

TEST(SimCompactNumber, EverySpellingReadsAsTheSameValue) {
    sim::Rng rng(17);
    std::set<char> letters;
    bool withoutIntegerDigit = false, unfoldedZeros = false, trailingZeros = false, bracket = false,
         plainPoint = false;
    for (int i = 0; i < 20000; ++i) {
        const int decimals = static_cast<int>(rng.Range(0, 6));
        const int64_t scaled = rng.Chance(50) ? rng.Range(0, 2000) : rng.Range(0, 2000000000);
        const double expected = static_cast<double>(scaled) / std::pow(10.0, decimals);
        const std::string text = sim::SpellFeedNumber(scaled, decimals, rng);
        ASSERT_NEAR(simtest::FeedNumber(text), expected, 1e-9 * (1 + expected)) << text;
        const std::string pair = sim::EncodePair("7", text);
        const std::string expanded = simtest::ExpandPairs(pair);
        ASSERT_NEAR(simtest::FeedNumber(expanded.substr(expanded.find('|') + 1)), expected,
                    1e-9 * (1 + expected))
            << pair;
        for (char c : text) {
            ASSERT_TRUE((c >= '0' && c <= '9') || c == '.' || (c >= '@' && c <= 'P')) << text;
            if (c >= '@' && c <= 'P') {
                letters.insert(c);
            }
        }
        withoutIntegerDigit |= !(text[0] >= '0' && text[0] <= '9');
        unfoldedZeros |= text.find("00") != std::string::npos;
        // A scaled value not ending in 0 has a nonzero last decimal, so a text ending in N, P or 0
        // must have gained zeros: 15 with 1 decimal is 1.5 and may be spelled 1.50.
        trailingZeros |= scaled % 10 != 0 && decimals > 0 &&
                         (text.back() == 'N' || text.back() == 'P' || text.back() == '0');
        bracket |= pair.find('[') != std::string::npos;
        plainPoint |= text.find('.') != std::string::npos;
    }
    // The set is sorted, so the string lists each letter once in order. The range check in the
    // loop lets J and O through; this comparison is what rejects them, and it also demands that
    // each other letter was used.
    EXPECT_EQ(std::string(letters.begin(), letters.end()), "@ABCDEFGHIKLMNP");
    EXPECT_TRUE(withoutIntegerDigit);
    EXPECT_TRUE(unfoldedZeros);
    EXPECT_TRUE(trailingZeros);
    EXPECT_TRUE(bracket);
    EXPECT_TRUE(plainPoint);
    for (int i = 0; i < 50; ++i) {
        EXPECT_DOUBLE_EQ(simtest::FeedNumber(sim::SpellFeedNumber(-1234, 2, rng)), -12.34);
    }
}

TEST(SimCompactNumber, ThinBooksAreShortenedAndReadWhole) {
    sim::Rng rng(5);
    for (int depth = 1; depth <= sim::kBookLevels; ++depth) {
        for (bool withOrders : {true, false}) {
            SCOPED_TRACE(std::to_string(depth) + (withOrders ? " j" : " k"));
            sim::BookLevel levels[sim::kBookLevels];
            for (int i = 0; i < sim::kBookLevels; ++i) {
                if (i < depth) {
                    levels[i] = {20000 - 5 * i, 100 + i, 1 + i, 20010 + 5 * i, 200 + i, 2 + i};
                } else {
                    // depth starts at 1, so a level before this one exists. Missing levels repeat
                    // the last real prices with zero quantities, which is what the reader must
                    // give back for a shortened record: at depth 2 the bids are 20000, 19995 and
                    // then 19995 again.
                    levels[i] = {levels[i - 1].bidPrice, 0, 0, levels[i - 1].askPrice, 0, 0};
                }
            }
            const std::string full = sim::EncodeBookRecord(levels, withOrders, 3);
            const std::string record =
                sim::EncodeBookRecord(levels, withOrders, 3, sim::BookSpelling{&rng, true});
            const std::string expanded = simtest::ExpandPairs(record);
            const size_t fields =
                1 + static_cast<size_t>(std::count(expanded.begin(), expanded.end(), '|'));
            const size_t perLevel = withOrders ? 6 : 4;
            // A whole book has 30 fields with orders or 20 without. A shortened one keeps its real
            // levels and one field more, so depth 2 with orders gives 2 times 6 plus 1, or 13.
            EXPECT_EQ(fields, depth == sim::kBookLevels ? perLevel * 5 : depth * perLevel + 1)
                << record;
            EXPECT_LE(record.size(), full.size() + 40);
            ExpectBook(record, levels, withOrders);
        }
    }
}

TEST(SimMalformedCycle, EveryVerdictIsWhatAReaderOfTheWireDoes) {
    for (bool huge : {false, true}) {
        SCOPED_TRACE(huge ? "with the huge line" : "without it");
        const std::vector<sim::CycleItem> items = sim::MalformedCycle("CY7", huge);
        ASSERT_GE(items.size(), 25U);
        std::string all;
        std::set<std::string> labels;
        for (const sim::CycleItem& item : items) {
            all += item.bytes;
            EXPECT_TRUE(labels.insert(item.label).second) << item.label;
            // Each item alone, and all of them in a row, as the feed sends them.
            const std::vector<std::string> alone = simtest::EchoReplies(item.bytes);
            EXPECT_EQ(std::count(alone.begin(), alone.end(), item.label), item.answered ? 1 : 0)
                << item.name;
        }
        // Run together, an item that leaves a line open or eats part of its neighbour changes the
        // neighbour's count, which the runs of single items cannot show.
        const std::vector<std::string> replies = simtest::EchoReplies(all);
        for (const sim::CycleItem& item : items) {
            EXPECT_EQ(std::count(replies.begin(), replies.end(), item.label), item.answered ? 1 : 0)
                << item.name;
        }
        EXPECT_EQ(items.back().label, "CY7-END");
        EXPECT_TRUE(items.back().answered);
        std::map<std::string, size_t> frameSizes;
        bool hugeLine = false;
        for (const sim::CycleItem& item : items) {
            // Counting from 3 skips header bytes that may be CR, so the position found is the
            // line's length without its ending. A name not in the map reads as 0 below and fails
            // its check.
            frameSizes[item.name] = item.bytes.find('\r', 3);
            hugeLine |= item.bytes.size() > 60000;
        }
        EXPECT_EQ(frameSizes["\"#\" frame of 20000 bytes"], 20000U);
        EXPECT_EQ(frameSizes["\"#\" frame of 20001 bytes"], 20001U);
        EXPECT_GT(frameSizes["\"@\" frame longer than 20000 bytes"], 20000U);
        EXPECT_EQ(hugeLine, huge);
    }
}

TEST(SimCompactNumber, BookRecordsRoundTrip) {
    sim::BookLevel levels[sim::kBookLevels];
    int64_t bid = 12345, ask = 12350;
    for (int i = 0; i < sim::kBookLevels; ++i) {
        // Bids fall by growing steps, 12345, 12340, 12330, 12315, 12295, while asks rise by 10, so
        // levels swapped or shifted on reading do not compare equal.
        levels[i] = {bid, 100 * (i + 1), i + 1, ask, 250 * (i + 2), 2 * i + 3};
        bid -= 5 * (i + 1);
        ask += 10;
    }
    for (bool withOrders : {true, false}) {
        SCOPED_TRACE(withOrders ? "j" : "k");
        const std::string record = sim::EncodeBookRecord(levels, withOrders, 3);
        EXPECT_EQ(record[0], withOrders ? 'j' : 'k');
        ExpectBook(record, levels, withOrders);
        // Fields are separated by the folded capitals only: no lower-case letter after the
        // record's own, which would start a new record on the peer's side.
        for (size_t k = 1; k < record.size(); ++k) {
            EXPECT_FALSE(record[k] >= 'a' && record[k] <= 'z') << record;
        }
    }
}

}  // namespace
