// Which addresses reach the browser, on the null back-end.
#include "platform/Browser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/null/NullBrowser.h"

namespace {

using ::testing::ElementsAre;

// Runs the address filter over a table of accepted and refused texts, then opens addresses through
// the null back-end and reads back which ones it recorded. The record and the availability switch
// are shared state, so the second test empties the one before it starts and sets the other back.
TEST(BrowserTest, OnlyHttpAndHttpsAddressesWithAHostAndNoControlsPass) {
    struct Case {
        std::u16string_view address;
        bool browsable;
    };
    const Case cases[] = {
        {u"http://www.example.it/grafico?t=ENI", true},
        {u"HTTPS://example.it", true},
        {u"https://example.it/news?q=S%26P+MIB", true},
        {u"ftp://example.it/", false},
        {u"file:///etc/passwd", false},
        {u"javascript:alert(1)", false},
        {u"--help http://example.it", false},
        {u"http://", false},
        {u"http:///path", false},
        {u"http://example.it/a b", false},
        {u"http://example.it/\r\nHost: x", false},
        {u"http://example.it/\u0085", false},
        {u"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsBrowsableAddress(c.address), c.browsable)
            << std::string(c.address.begin(), c.address.end());
    }
    // Well formed but 5012 characters long, so its length alone must get it refused.
    EXPECT_FALSE(platform::IsBrowsableAddress(u"http://e.it/" + std::u16string(5000, u'a')));
}

TEST(BrowserTest, RefusedAddressesStartNothingAndAFailedStartIsReported) {
    platform::null::TakeBrowsedAddresses();
    EXPECT_TRUE(platform::OpenInDesktopBrowser(u"http://www.example.it/help"));
    EXPECT_FALSE(platform::OpenInDesktopBrowser(u"file:///etc/passwd"));
    platform::null::SetBrowserAvailable(false);
    EXPECT_FALSE(platform::OpenInDesktopBrowser(u"http://www.example.it/news"));
    platform::null::SetBrowserAvailable(true);
    // Of three attempts only the first is recorded: the second was refused for its scheme, and the
    // failed start of the third leaves no entry.
    EXPECT_THAT(platform::null::TakeBrowsedAddresses(), ElementsAre(u"http://www.example.it/help"));
}

}  // namespace
