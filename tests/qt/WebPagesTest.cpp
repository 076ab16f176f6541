// The web pages' addresses and texts: the chart template's substitutions, the value encoding,
// areas that are too small, the loading texts, each page's request as the pane gets it, and the
// checks before the desktop's browser is started.
#include "ui/WebPages.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVector>
#include <string>
#include <vector>

namespace {

std::u16string U(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string Chart(std::u16string_view urlTemplate, std::u16string_view code,
                     std::size_t area = kChartAddressArea) {
    std::vector<char16_t> out(area, u'#');
    const int length = ComposeChartAddress(urlTemplate, code, out);
    if (length < 0) {
        EXPECT_TRUE(out.empty() || out[0] == u'\0');
        return u"<too long>";
    }
    EXPECT_EQ(out[static_cast<std::size_t>(length)], u'\0');
    return std::u16string(out.data(), static_cast<std::size_t>(length));
}

TEST(ChartAddressTest, TheTemplateTakesTheCodeWithoutItsFirstCharacter) {
    struct Case {
        const char16_t* urlTemplate;
        const char16_t* code;
        const char16_t* address;
    };
    const Case cases[] = {
        {u"http://c/~wsapi/cligibw?app=qvfeed&cod=%s&tpl=pda/lrnpush_detail.tpl", u"X11ENI",
         u"http://c/~wsapi/cligibw?app=qvfeed&cod=11ENI&tpl=pda/lrnpush_detail.tpl"},
        {u"http://c/fixed.html", u"X11ENI", u"http://c/fixed.html"},  // no "%s": unchanged
        {u"http://c/g?w=100%%&cod=%s", u"X1", u"http://c/g?w=100%&cod=1"},
        {u"http://c/g?a=%s&b=%s", u"XAB", u"http://c/g?a=AB&b=%s"},  // only the first "%s"
        {u"http://c/g?a=%%s&b=%s", u"XAB", u"http://c/g?a=%s&b=AB"},
        {u"http://c/g?a=%d%", u"XAB", u"http://c/g?a=%d%"},
        {u"http://c/g?cod=%s", u"", u"http://c/g?cod="},
        {u"http://c/g?cod=%s", u"X", u"http://c/g?cod="},
        // Every byte of the code that could change the address is encoded (UTF-8 for the rest).
        {u"http://c/g?cod=%s&x=1", u"X1 2&cod=9#f/?\u00FC+",
         u"http://c/g?cod=1%202%26cod%3D9%23f%2F%3F%C3%BC%2B&x=1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Chart(c.urlTemplate, c.code), c.address);
    }
}

TEST(ChartAddressTest, AnAddressThatDoesNotFitItsAreaIsRefusedWhole) {
    const std::u16string longTemplate = u"http://c/" + std::u16string(2038, u'a');  // 2047
    EXPECT_EQ(Chart(longTemplate, u"X").size(), 2047u);
    EXPECT_EQ(Chart(longTemplate + u"b", u"X"), u"<too long>");
    // The encoding counts: three characters for each byte of a space.
    EXPECT_EQ(Chart(u"h%s", u"X  ", 8), u"h%20%20");
    EXPECT_EQ(Chart(u"h%s", u"X  ", 7), u"<too long>");
    EXPECT_EQ(Chart(u"h", u"X", 0), u"<too long>");
}

TEST(AddressWriterTest, EncodesTheUtf8BytesOfEveryCharacterButTheUnreservedOnes) {
    struct Case {
        std::u16string value;
        bool spacesToPlus;
        const char16_t* encoded;
    };
    const Case cases[] = {
        {u"AZaz09-._~", false, u"AZaz09-._~"},
        {u"a b+c", false, u"a%20b%2Bc"},
        {u"a b+c", true, u"a+b%2Bc"},
        {u"%&=?#/\\\"'<>", false, u"%25%26%3D%3F%23%2F%5C%22%27%3C%3E"},
        {u"\r\n\t", false, u"%0D%0A%09"},
        {u"\u00E8\u20AC", false, u"%C3%A8%E2%82%AC"},
        {u"\U0001F600", false, u"%F0%9F%98%80"},                             // a surrogate pair
        {std::u16string(1, char16_t(0xD800)) + u"x", false, u"%EF%BF%BDx"},  // half a pair
    };
    for (const Case& c : cases) {
        char16_t area[64];
        AddressWriter out(area);
        out.AppendEncoded(c.value, c.spacesToPlus);
        ASSERT_GE(out.Finish(), 0);
        EXPECT_EQ(std::u16string(area), c.encoded);
    }
}

TEST(AlertListAddressTest, TheTicketIsEncodedAfterTheFixedPart) {
    char16_t area[kAlertListAddressArea];
    ASSERT_GT(ComposeAlertListAddress("alert.test:81", u"TK/9+a=b&c", area), 0);
    EXPECT_EQ(std::u16string(area),
              u"http://alert.test:81/ListAlert_ppc.html?eu=TK%2F9%2Ba%3Db%26c");
    char16_t small[40];
    EXPECT_EQ(ComposeAlertListAddress("alert.test", u"TK", small), -1);
}

TEST(ChartLoadingTextTest, TheNameIsPutInTheFormatEscaped) {
    EXPECT_EQ(ChartLoadingText(u"A&B <C> 100%"),
              u"<HTML><BODY><TABLE WIDTH=100% HEIGHT=80%><TR HEIGHT=100% VALIGN=center><TH "
              u"HEIGHT=100%><FONT FACE=\"Tahoma, Arial\" COLOR=\"navy\">Elaborazione del Grafico "
              u"di<BR>\"A&amp;B &lt;C&gt; 100%\"<BR>in corso ...</FONT></TH></TR></TABLE></BODY>"
              u"</HTML>");
}

TEST(WebPageRequestTest, EachPageHasItsLoadingTextAddressAndFlags) {
    const std::string tooLongTicket(2047, '/');  // encoded, three times longer than its area
    const std::string longestHelp = "http://help.test/" + std::string(1023 - 17, 'a');
    struct Case {
        const char* page;
        WebPageRequest request;
        std::u16string loadingHtml;
        std::optional<std::u16string> address;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {"chart",
         ChartPageRequest("http://chart.test/g?cod=%s&w=100%%", "X11ENI", "ENI \xE8 <SPA>"),
         ChartLoadingText(u"ENI \u00E8 <SPA>"), u"http://chart.test/g?cod=11ENI&w=100%",
         kWebPageFlags},
        {"chart without a code", ChartPageRequest("http://chart.test/g?cod=%s", nullptr, nullptr),
         ChartLoadingText(u""), u"http://chart.test/g?cod=", kWebPageFlags},
        // The server's own address stays as it is.
        {"news", NewsPageRequest("http://news.test/n.html?x=a b"), std::u16string(kNewsLoadingText),
         u"http://news.test/n.html?x=a b", kWebPageFlags},
        {"alert list", AlertListPageRequest("alert.test", "TK 9/1"),
         std::u16string(kAlertListLoadingText),
         u"http://alert.test/ListAlert_ppc.html?eu=TK%209%2F1", kWebPageFlags},
        {"alert list, ticket too long", AlertListPageRequest("alert.test", tooLongTicket.c_str()),
         std::u16string(kAddressTooLongText), std::nullopt, kWebPageFlags},
        {"help", WaitPageRequest("http://help.test/lrn/help/index.html"),
         std::u16string(kWaitLoadingText), u"http://help.test/lrn/help/index.html", kHelpPageFlags},
        {"help, longest", WaitPageRequest(longestHelp.c_str()), std::u16string(kWaitLoadingText),
         U(longestHelp), kHelpPageFlags},
        {"help, too long", WaitPageRequest((longestHelp + "a").c_str()),
         std::u16string(kAddressTooLongText), std::nullopt, kHelpPageFlags},
        {"help, none", WaitPageRequest(nullptr), std::u16string(kAddressTooLongText), std::nullopt,
         kHelpPageFlags},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(c.request.loadingHtml, c.loadingHtml);
        EXPECT_EQ(c.request.address, c.address);
        EXPECT_EQ(c.request.flags, c.flags);
    }
}

// Takes the desktop's handling of web addresses while it lives, keeping what it was asked to open.
class BrowserRecorder : public QObject {
    Q_OBJECT

public:
    BrowserRecorder() {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
    }
    ~BrowserRecorder() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    std::vector<std::string> Take() { return std::exchange(opened_, {}); }

public slots:
    void Open(const QUrl& url) { opened_.push_back(url.toString().toStdString()); }

private:
    std::vector<std::string> opened_;
};

TEST(OpenInBrowserTest, OnlyHttpAndHttpsAddressesOfAtMost1024CharactersAreOpened) {
    BrowserRecorder browser;
    const std::string longest = "http://b.test/" + std::string(1024 - 14, 'a');
    struct Case {
        std::string address;
        const char* opened;  // as the desktop gets it; nullptr: nothing started
    };
    const Case cases[] = {
        {"http://b.test/u.html", "http://b.test/u.html"},
        {"HTTPS://b.test/u?x=1", "https://b.test/u?x=1"},
        {longest, longest.c_str()},
        {longest + "a", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"-new-window http://b.test", nullptr},
        {"http://b.test/a b", nullptr},
        {"http://b.test/\x01", nullptr},
        {"", nullptr},
        // Passes the check, but is no address the desktop takes: refused there, reported here.
        {"http://b.test/%zz", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.substr(0, 60));
        EXPECT_EQ(OpenInBrowser(c.address.c_str()), c.opened != nullptr);
        EXPECT_EQ(browser.Take(), c.opened != nullptr ? std::vector<std::string>{c.opened}
                                                      : std::vector<std::string>{});
    }
    EXPECT_FALSE(OpenInBrowser(nullptr));
    EXPECT_TRUE(browser.Take().empty());
}

}  // namespace

#include "WebPagesTest.moc"
