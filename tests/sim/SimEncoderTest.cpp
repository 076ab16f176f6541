// The simulator's encoders against the independent reader of SimTestSupport: LZW streams with
// their widen and reset codes, frame escaping, compact numbers, pairs and order books.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SimTestSupport.h"
#include "sim/CompactNumber.h"
#include "sim/FeedFrame.h"
#include "sim/LzwEncoder.h"
#include "sim/Rng.h"

namespace {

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
    EXPECT_EQ(line.find('\r', 3), std::string::npos);
    const simtest::Decoded decoded = simtest::DecodeFrameLine(line);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.text, text);
    // Texts the peer could not unpack are refused, so that the caller sends them plainly.
    EXPECT_EQ(sim::MakeHashFrame(std::string(sim::kMaxFrameText + 1, 'x'), 1, 2), "");
    EXPECT_LE(sim::MakeHashFrame(RandomBytes(11, 30000, 256), 1, 2).size(), sim::kMaxHashFrameLine);
}

TEST(SimFeedFrame, AtFrameDecodesWithOrWithoutItsLastByte) {
    for (const std::string& text : {std::string("aXYZr12C"), RandomBytes(9, 500, 256)}) {
        const std::string line = sim::MakeAtFrame(text);
        for (bool dropLast : {false, true}) {
            const simtest::Decoded decoded = simtest::DecodeFrameLine(line, dropLast);
            ASSERT_TRUE(decoded.ok) << "dropLast " << dropLast;
            EXPECT_EQ(decoded.text, text);
        }
    }
}

TEST(SimCompactNumber, KnownForms) {
    struct Case {
        int64_t scaled;
        int decimals;
        const char* text;
    };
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

TEST(SimCompactNumber, BookRecordsRoundTrip) {
    sim::BookLevel levels[sim::kBookLevels];
    int64_t bid = 12345, ask = 12350;
    for (int i = 0; i < sim::kBookLevels; ++i) {
        levels[i] = {bid, 100 * (i + 1), i + 1, ask, 250 * (i + 2), 2 * i + 3};
        bid -= 5 * (i + 1);
        ask += 10;
    }
    for (bool withOrders : {true, false}) {
        SCOPED_TRACE(withOrders ? "j" : "k");
        const std::string record = sim::EncodeBookRecord(levels, withOrders, 3);
        EXPECT_EQ(record[0], withOrders ? 'j' : 'k');
        const std::vector<simtest::Level> decoded = simtest::DecodeBook(record);
        ASSERT_EQ(decoded.size(), 5U);
        for (int i = 0; i < sim::kBookLevels; ++i) {
            EXPECT_NEAR(decoded[i].bid, static_cast<double>(levels[i].bidPrice) / 1000.0, 1e-9);
            EXPECT_NEAR(decoded[i].ask, static_cast<double>(levels[i].askPrice) / 1000.0, 1e-9);
            EXPECT_EQ(decoded[i].bidQty, levels[i].bidQuantity);
            EXPECT_EQ(decoded[i].askQty, levels[i].askQuantity);
            EXPECT_EQ(decoded[i].bidOrders, withOrders ? levels[i].bidOrders : 0);
            EXPECT_EQ(decoded[i].askOrders, withOrders ? levels[i].askOrders : 0);
        }
        // Fields are separated by the folded capitals only: no lower-case letter after the
        // record's own, which would start a new record on the peer's side.
        for (size_t k = 1; k < record.size(); ++k) {
            EXPECT_FALSE(record[k] >= 'a' && record[k] <= 'z') << record;
        }
    }
}

}  // namespace
