// The alert's text work without widgets: the thresholds written and read with a point whatever
// the process locale, the chk value of each condition, and the SetAlert address with every value
// encoded in its place, refused whole when it does not fit.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "ui/AlertSetup.h"

namespace {

// The user's Italian locale for the process, and the locale it had back at the end.
class ItalianLocale {
public:
    ItalianLocale()
        : before_(std::setlocale(LC_ALL, nullptr)),
          set_(std::setlocale(LC_ALL, "it_IT.UTF-8") != nullptr) {}
    ~ItalianLocale() { std::setlocale(LC_ALL, before_.c_str()); }
    bool Set() const { return set_; }

private:
    std::string before_;
    bool set_;
};

TEST(AlertNumbersTest, ThresholdsAreWrittenAndReadWithAPointWhateverTheLocale) {
    ItalianLocale italian;
    if (!italian.Set()) {
        GTEST_SKIP() << "no it_IT.UTF-8 locale here";
    }
    EXPECT_EQ(FixedText(10 * 1.1, 2), "11.00");
    EXPECT_EQ(FixedText(10 * 0.9, 6), "9.000000");
    EXPECT_EQ(FixedText(-0.125, 2), "-0.12");
    EXPECT_EQ(FixedText(1234567.891, 2), "1234567.89");
    EXPECT_EQ(FixedText(HUGE_VAL, 6), "inf");
    struct Case {
        const char16_t* text;
        double value;
    };
    const Case cases[] = {
        {u"12.5", 12.5},        {u"12,5", 12},  // a comma ends the number
        {u" +7.25xyz", 7.25},   {u"-3", -3},    {u"abc", 0},     {u"", 0},
        {u".5", 0.5},           {u"1e3", 1000}, {u"+-2", 0},     {u"1e999", HUGE_VAL},
        {u"-1e999", -HUGE_VAL}, {u"1e-999", 0}, {u"7\u00E8", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadDecimal(c.text), c.value) << (&c - cases);
    }
}

TEST(AlertCheckValueTest, EachConditionHasItsValueAndAnyOtherReadsAsTheLastPrice) {
    const std::pair<std::int32_t, std::string> cases[] = {{0, "Lst"}, {1, "Bid"}, {2, "Ask"},
                                                          {3, "Vol"}, {4, "Lst"}, {-1, "Lst"}};
    for (const auto& [condition, value] : cases) {
        EXPECT_EQ(AlertCheckValue(condition), value) << condition;
    }
}

SetAlertRequest SampleRequest() {
    SetAlertRequest request;
    request.host = "alert.test:8080";
    request.webCode = u"X11ENI";
    request.name = u"ENI S+P A&B";
    request.ticket = u"TK=9/1";
    request.condition = 7;  // any other condition reads as the last price
    request.lower = -1.5;
    request.upper = 12;
    request.bySms = false;
    request.recipient = u"mario.rossi@posta.it&n=1";
    return request;
}

TEST(SetAlertAddressTest, EveryValueIsEncodedInItsPlace) {
    const std::u16string expected =
        u"http://alert.test:8080/SetAlert_ppc.html?cod=11ENI&dsc=ENI+S%2BP+A%26B"
        u"&eu=TK%3D9%2F1&chk=Lst&mn=-1.500000&mx=12.000000&n=0"
        u"&d=mario.rossi%40posta.it%26n%3D1";
    char16_t area[kSetAlertAddressArea];
    ASSERT_EQ(ComposeSetAlertAddress(SampleRequest(), area), static_cast<int>(expected.size()));
    EXPECT_EQ(std::u16string(area), expected);
    EXPECT_EQ(SetAlertAddress(SampleRequest()), expected);

    // The proposals for a last price of 10, by SMS, a name with spaces.
    SetAlertRequest request;
    request.host = "alert.test";
    request.webCode = u"X11ENI";
    request.name = u"ENI SPA";
    request.ticket = u"TK9";
    request.lower = 10 * 0.9;
    request.upper = 10 * 1.1;
    EXPECT_EQ(SetAlertAddress(request),
              u"http://alert.test/SetAlert_ppc.html?cod=11ENI&dsc=ENI+SPA&eu=TK9&chk=Lst"
              u"&mn=9.000000&mx=11.000000&n=1&d=");
}

TEST(SetAlertAddressTest, AnAddressThatDoesNotFitIsRefusedNeverCut) {
    SetAlertRequest request = SampleRequest();
    // 255 characters of two UTF-8 bytes each: six address characters apiece.
    const std::u16string recipient(255, u'\u00E8');
    request.recipient = recipient;
    char16_t area[kSetAlertAddressArea];
    area[0] = u'x';
    EXPECT_EQ(ComposeSetAlertAddress(request, area), -1);
    EXPECT_EQ(area[0], u'\0');
    EXPECT_EQ(SetAlertAddress(request), std::nullopt);

    // Exactly its area less the terminator fits; one character less of room does not.
    const std::u16string whole = *SetAlertAddress(SampleRequest());
    std::u16string exact(whole.size() + 1, u'x');
    EXPECT_EQ(ComposeSetAlertAddress(SampleRequest(), exact), static_cast<int>(whole.size()));
    std::u16string shorter(whole.size(), u'x');
    EXPECT_EQ(ComposeSetAlertAddress(SampleRequest(), shorter), -1);
    EXPECT_EQ(ComposeSetAlertAddress(SampleRequest(), std::span<char16_t>()), -1);
}

}  // namespace
