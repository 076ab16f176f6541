// The user's number separators: from the environment's locale, and the test override.
#include "platform/Locale.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <clocale>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Sets LC_ALL for the duration of a test and puts the previous value back.
class ScopedLcAll {
public:
    // LC_ALL overrides the other locale variables, so setting it alone decides the result. The old
    // value is copied before setenv, which may invalidate the pointer from getenv.
    explicit ScopedLcAll(const char* value) {
        if (const char* old = getenv("LC_ALL")) {
            previous_ = old;
        }
        setenv("LC_ALL", value, 1);
    }
    ~ScopedLcAll() {
        if (previous_) {
            setenv("LC_ALL", previous_->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }
    // A copy would restore the variable a second time, possibly after another test had changed it.
    ScopedLcAll(const ScopedLcAll&) = delete;
    ScopedLcAll& operator=(const ScopedLcAll&) = delete;

private:
    std::optional<std::string> previous_;
};

std::u16string Item(platform::LocaleItem item) {
    char16_t out[8] = {};
    int n = platform::GetUserLocaleInfo(item, out, 8);
    // The returned count includes the terminator, hence n - 1; an empty separator gives n = 1. The
    // marker text keeps a failure distinct from that empty result.
    return n > 0 ? std::u16string(out, static_cast<std::size_t>(n - 1)) : u"<failed>";
}

bool LocaleInstalled(const char* name) {
    // newlocale builds a separate locale object, so this probe leaves the process locale
    // unchanged. The object must be freed.
    locale_t l = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) {
        return false;
    }
    freelocale(l);
    return true;
}

class LocaleTest : public ::testing::Test {
protected:
    // The override would otherwise carry over into later tests.
    void TearDown() override { platform::SetUserLocaleForTesting(std::nullopt, std::nullopt); }
};

TEST_F(LocaleTest, PosixLocaleGetsThePointAndTheNeutralComma) {
    ScopedLcAll lc("C");
    EXPECT_EQ(Item(platform::LocaleItem::DecimalSeparator), u".");
    // The C locale defines no thousands separator, so the comma is supplied by the platform code.
    EXPECT_EQ(Item(platform::LocaleItem::ThousandSeparator), u",");
}

TEST_F(LocaleTest, ReadsTheEnvironmentWithoutTouchingTheProcessLocale) {
    // Without the installed locale the lookup would fall back to the point, and the test would
    // fail for a reason unrelated to the code.
    if (!LocaleInstalled("it_IT.UTF-8")) {
        GTEST_SKIP() << "it_IT.UTF-8 is not installed";
    }
    ScopedLcAll lc("it_IT.UTF-8");
    EXPECT_EQ(Item(platform::LocaleItem::DecimalSeparator), u",");
    EXPECT_EQ(Item(platform::LocaleItem::ThousandSeparator), u".");
    // The process is still in the C locale; a lookup made through setlocale would leave a comma
    // here.
    EXPECT_STREQ(localeconv()->decimal_point, ".");
}

TEST_F(LocaleTest, UnknownLocaleFallsBackToPosix) {
    ScopedLcAll lc("xx_NOWHERE.UTF-8");
    EXPECT_EQ(Item(platform::LocaleItem::DecimalSeparator), u".");
}

TEST_F(LocaleTest, OverrideAnswersUntilCleared) {
    ScopedLcAll lc("C");
    // The environment alone would give a point and a comma, so both answers differ from it while
    // the override is active.
    platform::SetUserLocaleForTesting(u",", u"\u00A0");
    EXPECT_EQ(Item(platform::LocaleItem::DecimalSeparator), u",");
    EXPECT_EQ(Item(platform::LocaleItem::ThousandSeparator), u"\u00A0");
    platform::SetUserLocaleForTesting(std::nullopt, std::nullopt);
    EXPECT_EQ(Item(platform::LocaleItem::DecimalSeparator), u".");
}

TEST_F(LocaleTest, ItemThatDoesNotFitFailsAndLeavesTheBufferAlone) {
    // "ab" needs three units with its terminator, one more than the buffer has. The # marks reveal
    // a partial write.
    platform::SetUserLocaleForTesting(u"ab", u"");
    char16_t out[2] = {u'#', u'#'};
    EXPECT_EQ(platform::GetUserLocaleInfo(platform::LocaleItem::DecimalSeparator, out, 2), 0);
    EXPECT_EQ(out[0], u'#');
    EXPECT_EQ(out[1], u'#');
    // The empty text with its terminator fits in one.
    EXPECT_EQ(platform::GetUserLocaleInfo(platform::LocaleItem::ThousandSeparator, out, 1), 1);
    EXPECT_EQ(out[0], u'\0');
    // A size of zero returns 0, not the length that would be needed.
    EXPECT_EQ(platform::GetUserLocaleInfo(platform::LocaleItem::ThousandSeparator, out, 0), 0);
}

TEST_F(LocaleTest, UnknownItemFails) {
    char16_t out[8];
    // 99 is outside the named items, and the result is the same 0 as for a buffer that is too
    // small.
    EXPECT_EQ(platform::GetUserLocaleInfo(static_cast<platform::LocaleItem>(99), out, 8), 0);
}

}  // namespace
