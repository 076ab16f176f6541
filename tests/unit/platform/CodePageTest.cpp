// Conversions between the program's code page and 16-bit texts.
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CodePageCase {
    const char* name;  // names the case in the test's name
    std::string bytes;
    std::u16string wide;
};

class CodePageBothWays : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageBothWays, ConvertsAndComesBack) {
    const auto& c = GetParam();
    char16_t wide[64];
    ASSERT_EQ(platform::MultiByteToWide(c.bytes, wide, 64), static_cast<int>(c.wide.size()));
    EXPECT_EQ(std::u16string(wide), c.wide);
    EXPECT_EQ(platform::MultiByteToWide(c.bytes), c.wide);  // the whole-text form agrees

    char bytes[64];
    ASSERT_EQ(platform::WideToMultiByte(c.wide, bytes, 64), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(std::string(bytes), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CodePageBothWays,
    ::testing::Values(
        CodePageCase{"Empty", "", u""}, CodePageCase{"Ascii", "Esci", u"Esci"},
        // Italian accents live in the Latin-1 half.
        CodePageCase{"Accents", "Citt\xE0 perch\xE9 pi\xF9", u"Citt\u00E0 perch\u00E9 pi\u00F9"},
        // The typographic block differs from Latin-1.
        CodePageCase{"Typographic", "\x80 \x85 \x93x\x94 \x96 \x99",
                     u"\u20AC \u2026 \u201Cx\u201D \u2013 \u2122"},
        // Unassigned bytes survive as the control characters of the same value.
        CodePageCase{"Unassigned", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        CodePageCase{"HighLatin1", "\xFF\xA0", u"\u00FF\u00A0"}),
    [](const ::testing::TestParamInfo<CodePageCase>& c) { return c.param.name; });

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    char bytes[16];
    // A Cyrillic letter, a CJK ideograph, and one emoji made of a surrogate pair (one character).
    EXPECT_EQ(platform::WideToMultiByte(u"a\u0416b\u4E2Dc\U0001F600d", bytes, 16), 7);
    EXPECT_STREQ(bytes, "a?b?c?d");
    // A lone surrogate is one unknown character too.
    EXPECT_EQ(platform::WideToMultiByte(std::u16string_view(u"\xD800x", 2), bytes, 16), 2);
    EXPECT_STREQ(bytes, "?x");
}

TEST(CodePage, CutsToCapacityAndAlwaysTerminates) {
    char16_t wide[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(platform::MultiByteToWide("abcdef", wide, 4), 3);
    EXPECT_EQ(std::u16string(wide), u"abc");
    EXPECT_EQ(platform::MultiByteToWide("abcdef", wide, 1), 0);
    EXPECT_EQ(wide[0], u'\0');

    char bytes[3] = {'#', '#', '#'};
    EXPECT_EQ(platform::WideToMultiByte(u"\u20ACxyz", bytes, 3), 2);
    EXPECT_STREQ(bytes, "\x80x");
    // A pair that would not fit whole is not split: the cut comes before it.
    EXPECT_EQ(platform::WideToMultiByte(u"a\U0001F600", bytes, 2), 1);
    EXPECT_STREQ(bytes, "a");
}

TEST(CodePage, TheWholeTextFormIsNeverCut) {
    const std::string bytes(5000, '\x80');
    EXPECT_EQ(platform::MultiByteToWide(bytes), std::u16string(5000, u'\u20AC'));
    EXPECT_EQ(platform::MultiByteToWide(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(CodePage, Utf8JoinsPairsAndReplacesLoneHalves) {
    EXPECT_EQ(platform::WideToUtf8(u"a\u00e8\u20AC"), "a\xC3\xA8\xE2\x82\xAC");
    EXPECT_EQ(platform::WideToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00};
    EXPECT_EQ(platform::WideToUtf8(std::u16string_view(lone, 4)), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(CodePage, Utf8ReadsBackAndMarksWhatIsNoUtf8) {
    const struct {
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"/home/nicol\xC3\xB2/.config", u"/home/nicol\u00F2/.config"},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", u"\u20AC \U0001F600"},
        {"a\xFF!", u"a\uFFFD!"},                  // no sequence starts so
        {"\xC3", u"\uFFFD"},                      // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // an overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // half a surrogate pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Utf8ToWide(c.utf8), c.wide) << c.utf8;
        // The strict reading takes exactly the texts the lenient one reads without a mark.
        std::u16string strict;
        const bool whole = platform::StrictUtf8ToWide(c.utf8, strict);
        EXPECT_EQ(whole, c.wide.find(u'\uFFFD') == std::u16string::npos) << c.utf8;
        if (whole) {
            EXPECT_EQ(strict, c.wide) << c.utf8;
        }
    }
}

TEST(CodePage, NoRoomWritesNothing) {
    char16_t wide[2] = {u'#', u'#'};
    char bytes[2] = {'#', '#'};
    EXPECT_EQ(platform::MultiByteToWide("abc", wide, 0), 0);
    EXPECT_EQ(platform::WideToMultiByte(u"abc", bytes, -1), 0);
    EXPECT_EQ(wide[0], u'#');
    EXPECT_EQ(bytes[0], '#');
    EXPECT_EQ(platform::MultiByteToWide("abc", nullptr, 8), 0);
}

TEST(CodePage, EmbeddedZeroBytesAreConverted) {
    // The view's length counts, not the first zero.
    char16_t wide[8];
    EXPECT_EQ(platform::MultiByteToWide(std::string_view("a\0b", 3), wide, 8), 3);
    EXPECT_EQ(wide[1], u'\0');
    EXPECT_EQ(wide[2], u'b');
}

}  // namespace
