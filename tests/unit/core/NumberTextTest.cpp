// Number text: FormatNumber with the flag combinations the program uses, grouping, the zero
// rule, values that cannot be shown, the locale's separators; ToWide, SpacesToPlus, TrimSpaces.
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "platform/Locale.h"

namespace {

// Separators for a test, restored to the program's initial "," and "." afterwards.
class NumberTextTest : public ::testing::Test {
protected:
    // The order matters: LoadLocaleSeparators reads the locale that was set just before, and
    // FormatNumber works with the separators it loaded.
    static void UseLocale(std::u16string decimal, std::u16string thousand) {
        platform::SetUserLocaleForTesting(std::move(decimal), std::move(thousand));
        LoadLocaleSeparators();
    }
    void SetUp() override { UseLocale(u",", u"."); }
    // The separators are loaded once more while the test locale is still in force; only then is
    // the override removed. The other way round, they would come from the machine's own locale and
    // leak into later tests.
    void TearDown() override {
        UseLocale(u",", u".");
        platform::SetUserLocaleForTesting(std::nullopt, std::nullopt);
    }
};

// Lets expected texts be plain literals. Anything outside ASCII becomes "?", so results with such
// separators must be compared as UTF-16 instead.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != u'\0'; ++text) {
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    }
    return out;
}

constexpr std::uint16_t kNoFlags = 0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(NumberTextTest, FormatNumberWritesDigitsSeparatorsAndSigns) {
    struct Case {
        double value;
        std::uint16_t flags;
        // -1 writes as many decimals as the value needs, up to six; 0 or more writes exactly that
        // many.
        int decimals;
        const char* text;
    };
    // kPlainDigits drops both the grouping and the minus sign, so -12 gives "12". Dashes depend on
    // the text after rounding, not on the value: 0.4 with no decimals becomes "0" and so dashes,
    // while 0 with two decimals is "0,00" and stays. The sign comes from the value before
    // rounding, so -0.0000001 shows as "-0" when zeros are shown.
    const Case cases[] = {
        // prices
        {1234.5, kShowZero, -1, "1.234,5"},
        {3, kShowZero, -1, "3"},
        {0, kShowZero, -1, "0"},
        {0.0125, kShowZero, -1, "0,0125"},
        {1234567.891, kShowZero, -1, "1.234.567,891"},
        {1234567.891, kShowZero, 2, "1.234.567,89"},
        {123456, kShowZero, -1, "123.456"},
        {1234, kShowZero, -1, "1.234"},
        {100, kShowZero, -1, "100"},
        {1000000, kShowZero, -1, "1.000.000"},
        {0.1234567, kShowZero, -1, "0,123457"},  // at most six decimals, rounded
        {-1234.5, kShowZero, -1, "-1.234,5"},
        // percentage change
        {1.234, kShowZero | kShowPlus, 2, "+1,23"},
        {-0.5, kShowZero | kShowPlus, 2, "-0,50"},
        {0, kShowZero | kShowPlus, 2, "+0,00"},
        {12.6, kShowZero | kShowPlus, 0, "+13"},  // no decimals: no separator
        // net change
        {-0.05, kShowZero | kShowPlus, -1, "-0,05"},
        {0, kShowZero | kShowPlus, -1, "+0"},
        {-0.0, kShowZero | kShowPlus, -1, "+0"},  // zero is not negative
        // quantities
        {1500, kPlainDigits, -1, "1500"},
        {1234567, kPlainDigits, -1, "1234567"},
        {-12, kPlainDigits, -1, "12"},
        {1500.5, kPlainDigits, -1, "1500,5"},
        {0, kPlainDigits, -1, "---"},
        // the zero rule
        {-0.0000001, kShowZero, -1, "-0"},
        {-0.0000001, kNoFlags, -1, "---"},
        {0, kShowPlus, -1, "---"},
        {0, kNoFlags, 2, "0,00"},  // only a bare zero turns into dashes
        {0.4, kNoFlags, 0, "---"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow(FormatNumber(c.value, c.flags, c.decimals)), c.text)
            << c.value << " flags " << c.flags << " decimals " << c.decimals;
    }
}

TEST_F(NumberTextTest, ValuesThatCannotBeShownGiveDashesAndNeverOverflow) {
    struct Case {
        double value;
        std::uint16_t flags;
        int decimals;
        const char* text;
    };
    // The limit lies between 31 and 32 integer digits. 2^102 is about 5.07e30 and is shown; 2^103
    // is about 1.01e31 and is not. Powers of two are exact in a double, so every digit can be
    // checked. The other flags and decimals make no difference to a value that cannot be shown.
    const Case cases[] = {
        {kNaN, kShowZero, -1, "---"},
        {-kNaN, kShowZero | kShowPlus, 2, "---"},
        {kInf, kShowZero, -1, "---"},
        {-kInf, kPlainDigits, -1, "---"},
        {1e32, kShowZero, -1, "---"},     // 33 integer digits
        {0x1p103, kShowZero, -1, "---"},  // 32 integer digits
        {-1e300, kShowZero, 2, "---"},
        {std::numeric_limits<double>::max(), kShowZero, 6, "---"},
        {0x1p102, kShowZero, 0, "5.070.602.400.912.917.605.986.812.821.504"},  // 31 digits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow(FormatNumber(c.value, c.flags, c.decimals)), c.text) << c.value;
    }
    // The largest shown value with an absurd number of decimals still fits the 63 characters.
    const std::string widest = Narrow(FormatNumber(-0x1p102, kShowZero, 1000));
    EXPECT_LE(widest.size(), 63u);
    EXPECT_EQ(widest.substr(0, 10), "-5.070.602");
    // Sign, 31 digits, 10 group separators (one for every three digits after the first), decimal
    // separator and 20 decimals make 63. The 1000 decimals asked for are thus cut to 20.
    EXPECT_EQ(widest.size(), 1 + 31 + 10 + 1 + 20u);
}

TEST_F(NumberTextTest, LocaleSeparatorsAreUsedWhenTheyAreOneCharacter) {
    UseLocale(u".", u",");
    EXPECT_EQ(Narrow(FormatNumber(1234.5, kShowZero, -1)), "1,234.5");
    EXPECT_EQ(std::u16string(DecimalSeparator), u".");
    EXPECT_EQ(std::u16string(ThousandSeparator), u",");

    UseLocale(u",", u"\u00A0");  // no-break space, as some locales group
    // Compared as UTF-16, since Narrow would turn the no-break space into "?".
    EXPECT_EQ(std::u16string(FormatNumber(1234567, kShowZero, -1)), u"1\u00A0234\u00A0567");

    // An empty thousand separator is accepted and turns grouping off, unlike an empty decimal one.
    UseLocale(u",", u"");  // a locale without grouping
    EXPECT_EQ(Narrow(FormatNumber(1234567.5, kShowZero, -1)), "1234567,5");
}

TEST_F(NumberTextTest, SeparatorsThatDoNotFitKeepTheInitialOnes) {
    // Sets separators other than the initial ones first, so the checks can tell a return to ","
    // and "." from keeping the previous pair.
    UseLocale(u".", u",");
    UseLocale(u"<>", u"''");
    EXPECT_EQ(std::u16string(DecimalSeparator), u",");
    EXPECT_EQ(std::u16string(ThousandSeparator), u".");
    UseLocale(u"", u",");  // an empty decimal separator would glue the digits together
    // Each separator is judged on its own: the decimal one falls back to "," while the given
    // thousand separator "," is taken, so both look alike here.
    EXPECT_EQ(Narrow(FormatNumber(1234.5, kShowZero, -1)), "1,234,5");
}

TEST(NumberTextRoutinesTest, ToWideConvertsTheProgramsCodePageAndCuts) {
    EXPECT_EQ(std::u16string(ToWide("Citt\xE0 \x80")), u"Citt\u00E0 \u20AC");
    EXPECT_EQ(std::u16string(ToWide("")), u"");
    const std::u16string cut = ToWide(std::string(600, 'x'));
    EXPECT_EQ(cut, std::u16string(511, u'x'));
}

TEST(NumberTextRoutinesTest, SpacesToPlusReplacesSpacesOnly) {
    struct Case {
        std::u16string text;
        std::u16string result;
    };
    // Each space gives its own plus, so runs and outer spaces keep their length, and a tab is left
    // alone. The last text shows the cut to 511 characters.
    const Case cases[] = {
        {u"ALFA SPA", u"ALFA+SPA"},
        {u"  a  b ", u"++a++b+"},
        {u"tab\there", u"tab\there"},
        {u"\u00C0 \u00E0", u"\u00C0+\u00E0"},
        {u"", u""},
        {std::u16string(600, u' '), std::u16string(511, u'+')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::u16string(SpacesToPlus(c.text)), c.result);
    }
}

TEST(NumberTextRoutinesTest, TrimSpacesRemovesOuterSpacesInPlace) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"  ALFA SPA  ", "ALFA SPA"},
        {"     ", ""},
        {"", ""},
        {"\tALFA\t", "\tALFA\t"},
        {"a", "a"},
        {" x", "x"},
        {"x ", "x"},
    };
    for (const Case& c : cases) {
        std::string buffer = c.text;
        // Compares addresses, not texts: the result must be the start of the buffer, so leading
        // spaces are removed by moving the text forward and not by returning a pointer past them.
        EXPECT_EQ(TrimSpaces(buffer.data()), buffer.data());
        // Reads up to the new NUL; the string's own size() is still that of the untrimmed text.
        EXPECT_STREQ(buffer.c_str(), c.result) << '"' << c.text << '"';
    }
    EXPECT_EQ(TrimSpaces(nullptr), nullptr);
}

}  // namespace
