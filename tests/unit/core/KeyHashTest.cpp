// KeyHash: SipHash as published, and the run's hashes of codes with and without regard to case.
#include "core/KeyHash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(KeyHashTest, SipHash24GivesTheReferenceVectors) {
    // Key 00 01 .. 0f, messages 00 01 .. (n-1): the first vectors of the reference code, and the
    // 15-byte message of the paper's appendix (one whole word and a partial one).
    const SipKey key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    std::string message;
    for (int i = 0; i < 16; ++i) {
        message.push_back(static_cast<char>(i));
    }
    struct Case {
        std::size_t length;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {0, 0x726fdb47dd0e0e31ULL},
        {1, 0x74f839c593dc67fdULL},
        {15, 0xa129ca6149be45e5ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SipHash24(key, std::string_view(message).substr(0, c.length)), c.hash)
            << c.length;
    }
}

TEST(KeyHashTest, FoldsOnlyTheCaseOfAToZ) {
    EXPECT_EQ(KeyHashNoCase("11ENI=Eni"), KeyHashNoCase("11eni=ENI"));
    EXPECT_EQ(KeyHashNoCase("S&P/MIB"), KeyHashNoCase("s&p/mib"));
    EXPECT_NE(KeyHashNoCase("CITT\xC0"), KeyHashNoCase("citt\xE0"));  // other letters by code
    EXPECT_NE(KeyHashNoCase("["), KeyHashNoCase("{"));
    EXPECT_NE(KeyHash("11ENI"), KeyHash("11eni"));
    EXPECT_EQ(KeyHash("11ENI"), KeyHash(std::string("11ENI")));
    EXPECT_NE(KeyHashNoCase(std::string_view("a\0b", 3)), KeyHashNoCase("a"));
}

TEST(KeyHashTest, CodesOfOneShapeSpreadOverTheSlots) {
    // Codes alike but for their digits, as a market's are: 20000 of them over 32768 slots leave
    // no slot with a long run of them.
    std::multiset<std::uint64_t> slots;
    std::size_t worst = 0;
    for (int i = 0; i < 20'000; ++i) {
        const std::uint64_t slot = KeyHashNoCase("11X" + std::to_string(i)) & 32767;
        slots.insert(slot);
        worst = std::max(worst, slots.count(slot));
    }
    EXPECT_LE(worst, 12u);
}

}  // namespace
