// Web views: the composed addresses (the chart template's substitutions, the value encoding,
// areas that are too small), and the pages in a running shell on the null back-end: loading
// text, navigation, flags, menu, the subscriptions; the desktop browser's address checks.
#include <string>
#include <vector>

#include "platform/HtmlView.h"
#include "platform/null/NullBrowser.h"
#include "platform/null/NullHtmlView.h"
#include "session/DataSession.h"
#include "tests/unit/ui/ShellTestSupport.h"
#include "ui/WebViews.h"

namespace {

using platform::null::HtmlOperation;
using Kind = platform::null::HtmlOperation::Kind;

// Widens byte by byte without decoding UTF-8, so it is right for ASCII text only.
std::u16string U(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Gives the composer an area of exactly the asked size, so each case can probe the limit. The '#'
// filling makes a missing terminator show, since a fresh vector would otherwise hold zeros
// already.
std::u16string Chart(std::u16string_view urlTemplate, std::u16string_view code,
                     std::size_t area = kChartAddressArea) {
    std::vector<char16_t> out(area, u'#');
    const int length = ComposeChartAddress(urlTemplate, code, out);
    if (length < 0) {
        // A refusal must leave an empty string rather than a cut-off address. The empty() test
        // comes first because an area of 0 has no out[0] to look at.
        EXPECT_TRUE(out.empty() || out[0] == u'\0');
        return u"<too long>";
    }
    // The returned length leaves out the terminator, which must stand right behind the last
    // character.
    EXPECT_EQ(out[static_cast<std::size_t>(length)], u'\0');
    return std::u16string(out.data(), static_cast<std::size_t>(length));
}

TEST(ChartAddressTest, TheTemplateTakesTheCodeWithoutItsFirstCharacter) {
    struct Case {
        const char16_t* urlTemplate;
        const char16_t* code;
        const char16_t* address;
    };
    // "%%" is taken as a pair before "%s" is looked for: in "a=%%s&b=%s" the first three
    // characters give a literal "%s" and only b receives the code. Other uses of "%", such as "%d"
    // or one at the very end, are copied unchanged. An empty code and a code of one character both
    // give an empty value.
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
    // Without its "X" the code is two spaces, so the address is "h%20%20": 7 characters and a
    // terminator. It fits in 8 places and not in 7.
    EXPECT_EQ(Chart(u"h%s", u"X  ", 7), u"<too long>");
    // An area of 0 has no room even for the terminator, so it must be refused without a write.
    EXPECT_EQ(Chart(u"h", u"X", 0), u"<too long>");
}

TEST(AddressWriterTest, EncodesTheUtf8BytesOfEveryCharacterButTheUnreservedOnes) {
    struct Case {
        std::u16string value;
        bool spacesToPlus;
        const char16_t* encoded;
    };
    // A space becomes "+" only on request, while a real "+" is "%2B" in both modes, so the two
    // can't be confused. A surrogate pair is joined before encoding and gives one four-byte
    // sequence; half a pair is replaced by U+FFFD, whose bytes are EF BF BD.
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
        // The area starts uninitialised, so the string comparison below depends on the writer
        // having put the terminator there.
        char16_t area[64];
        AddressWriter out(area);
        out.AppendEncoded(c.value, c.spacesToPlus);
        ASSERT_GE(out.Finish(), 0);
        EXPECT_EQ(std::u16string(area), c.encoded);
    }
}

TEST(AlertListAddressTest, TheTicketIsEncodedAfterTheFixedPart) {
    char16_t area[kAlertListAddressArea];
    // The "&", "=" and "+" inside the ticket have to arrive as part of the value of "eu";
    // unencoded, the "&" would begin another parameter.
    ASSERT_GT(ComposeAlertListAddress("alert.test:81", u"TK/9+a=b&c", area), 0);
    EXPECT_EQ(std::u16string(area),
              u"http://alert.test:81/ListAlert_ppc.html?eu=TK%2F9%2Ba%3Db%26c");
    char16_t small[40];
    EXPECT_EQ(ComposeAlertListAddress("alert.test", u"TK", small), -1);
}

TEST(ChartLoadingTextTest, TheNameIsPutInTheFormatEscaped) {
    // The name goes into HTML, so its own "&", "<" and ">" must become entities. The quotation
    // marks around it belong to the format.
    const std::u16string text = ChartLoadingText(u"A&B <C>");
    EXPECT_EQ(text,
              u"<HTML><BODY><TABLE WIDTH=100% HEIGHT=80%><TR HEIGHT=100% VALIGN=center><TH "
              u"HEIGHT=100%><FONT FACE=\"Tahoma, Arial\" COLOR=\"navy\">Elaborazione del Grafico "
              u"di<BR>\"A&amp;B &lt;C&gt;\"<BR>in corso ...</FONT></TH></TR></TABLE></BODY></"
              u"HTML>");
}

// Runs the pages in a whole shell and compares what the null back-end recorded. The recordings are
// emptied as they are taken, so a test takes and drops whatever its preparation caused before the
// step it checks.
class WebViewsTest : public RunningShell {
protected:
    void SetUp() override {
        RunningShell::SetUp();
        ASSERT_TRUE(platform::IsHtmlView(WebView));
        platform::ShowWindow(MainWindow, true);
        // A fixed host makes the whole alert list address predictable.
        AlertHost.Override("alert.test");
        platform::null::TakeHtmlOperations(WebView);
        platform::null::TakeBrowsedAddresses();
    }
    void TearDown() override {
        // The browser test switches the browser off in the back-end, outside this object, so it is
        // switched on again here for the tests that follow.
        platform::null::SetBrowserAvailable(true);
        RunningShell::TearDown();
    }

    // A session that has shown table 0 of two, so that every menu item has a state of its own.
    void StartSession() {
        ConnectPeer();
        // Set by hand, because no login is run here. The two SUBSET lines then supply the tables
        // that commands 9000 and 9001 choose.
        IsConnected = true;
        Dispatch("SUBSET:S&P/MIB:11A=ALFA");
        Dispatch("SUBSET:Titoli:11C=GAMMA");
        Dispatch("START-MARKER");
        platform::null::RunUntilIdle();
        platform::SendMessage(MainWindow, platform::WM_COMMAND, 9000, 0);
        platform::null::RunUntilIdle();
        // Drops what choosing the table sent, so that a later Sent() returns only the lines of the
        // page under test.
        Sent();
        platform::null::TakeHtmlOperations(WebView);
    }

    // "News", "Lista Alert", "I Miei Titoli", "Aggiungi titolo...", table 0, table 1: 1 enabled.
    std::string MenuState() {
        std::string state;
        for (std::uint32_t id : {kCommandNews, kCommandAlertList}) {
            state += Enabled(ToolsMenu, id) ? '1' : '0';
        }
        // Example: "111011" means that only table 0, the one being shown, is greyed. After a
        // change to table 1 it is "111010".
        for (std::uint32_t id : {kCommandMySecurities, kCommandAddSecurity, 9000u, 9001u}) {
            state += Enabled(TablesMenu, id) ? '1' : '0';
        }
        return state;
    }

    // The three operations in the order a page must cause them. Only the navigation carries flags,
    // and the address must match to the character.
    static std::vector<HtmlOperation> Page(std::u16string_view loading, std::u16string address,
                                           std::uint32_t flags) {
        return {{Kind::kClear, {}, 0},
                {Kind::kShow, std::u16string(loading), 0},
                {Kind::kNavigate, std::move(address), flags}};
    }
};

TEST_F(WebViewsTest, EachPageShowsItsLoadingTextThenNavigatesAndSetsTheMenu) {
    StartSession();
    std::strcpy(ChartUrlTemplate, "http://chart.test/g?cod=%s&w=100%%");
    // The space is there on purpose: it must survive in this address, while the one in the ticket
    // below must become "%20".
    std::strcpy(NewsUrl, "http://news.test/n.html?x=a b");
    std::strcpy(Ticket, "TK 9/1");
    // Belongs to the test and is in no table, so the test deletes it at the end. Its code and its
    // web code differ, which shows that the chart address is built from the web code less its
    // first character.
    auto* instrument = new Instrument("11ENI=ENI SPA");
    instrument->SetWebCode("X11ENI");
    struct Case {
        const char* page;
        // A plain function pointer takes only lambdas without captures, hence the Instrument as a
        // parameter even where a page ignores it.
        void (*show)(Instrument*);
        std::vector<HtmlOperation> operations;
        const char* menu;
    };
    // The order matters for the menu: News greys its own item, and the alert list after it must
    // enable that one again while greying its own.
    const Case cases[] = {
        {"chart", [](Instrument* i) { ShowChartPage(i->WebCode(), i->DisplayName()); },
         Page(ChartLoadingText(ToWide(instrument->DisplayName())),
              u"http://chart.test/g?cod=11ENI&w=100%", kWebPageFlags),
         "111011"},
        {"news", [](Instrument*) { ShowNewsPage(); },
         // The server's own address stays as it is.
         Page(kNewsLoadingText, u"http://news.test/n.html?x=a b", kWebPageFlags), "011011"},
        {"alert list", [](Instrument*) { ShowAlertListPage(); },
         Page(kAlertListLoadingText, u"http://alert.test/ListAlert_ppc.html?eu=TK%209%2F1",
              kWebPageFlags),
         "101011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // From the details view, so that the page is seen to close it.
        platform::SendMessage(MainWindow, WM_SHOW_DETAILS, 0,
                              reinterpret_cast<platform::LParam>(InstrumentAtRow(0)));
        // Drops what opening the details view sent, so the check at the end of the loop sees the
        // page's own line alone.
        Sent();
        platform::null::TakeHtmlOperations(WebView);
        c.show(instrument);
        EXPECT_EQ(ViewSelector, kViewWeb);
        EXPECT_EQ(DetailsInstrument, nullptr);
        EXPECT_EQ(platform::null::TakeHtmlOperations(WebView), c.operations);
        EXPECT_TRUE(platform::IsWindowVisible(WebView));
        EXPECT_FALSE(platform::IsWindowVisible(QuoteListView));
        EXPECT_EQ(platform::GetFocus(), WebView);
        EXPECT_EQ(MenuState(), c.menu);
        EXPECT_EQ(Sent(), "YS-*\r\n");
    }
    // Choosing a table afterwards brings the list back and enables "News" again.
    ShowNewsPage();
    // Table 1 was not the shown table, so its item is greyed now and that of table 0 is enabled
    // again.
    platform::SendMessage(MainWindow, platform::WM_COMMAND, 9001, 0);
    EXPECT_EQ(ViewSelector, kViewList);
    EXPECT_FALSE(platform::IsWindowVisible(WebView));
    EXPECT_EQ(platform::GetFocus(), QuoteListView);
    EXPECT_EQ(MenuState(), "111010");
    delete instrument;
}

TEST_F(WebViewsTest, HelpBeforeAnyLoginTouchesNeitherMenuNorServer) {
    ConnectPeer();  // a listening peer, but no session
    std::strcpy(HelpUrl, "http://help.test/lrn/help/index.html");
    // Compared with itself afterwards, so the test needs no knowledge of the menu's state before a
    // login.
    const std::string menu = MenuState();
    // Shown by hand, as otherwise the check that the page hides it could pass without the page
    // doing anything.
    platform::ShowWindow(StatusLabel, true);
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandHelp, 0);
    platform::null::RunUntilIdle();
    EXPECT_EQ(platform::null::TakeHtmlOperations(WebView),
              Page(kWaitLoadingText, u"http://help.test/lrn/help/index.html", kHelpPageFlags));
    EXPECT_EQ(ViewSelector, kViewWeb);
    EXPECT_FALSE(platform::IsWindowVisible(StatusLabel));
    EXPECT_TRUE(platform::IsWindowVisible(WebView));
    EXPECT_EQ(MenuState(), menu);
    EXPECT_EQ(Sent(), "");
}

TEST_F(WebViewsTest, HelpDuringASessionStopsTheQuotes) {
    StartSession();
    std::strcpy(HelpUrl, "http://help.test/i.html");
    // The same command as before a login; with the session started above it must also send the
    // stop line.
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandHelp, 0);
    EXPECT_EQ(platform::null::TakeHtmlOperations(WebView),
              Page(kWaitLoadingText, u"http://help.test/i.html", kHelpPageFlags));
    EXPECT_EQ(MenuState(), "111011");
    EXPECT_EQ(Sent(), "YS-*\r\n");
}

TEST_F(WebViewsTest, AnAddressTooLongForItsAreaIsNotNavigatedTo) {
    StartSession();
    // A ticket whose encoded form does not fit: the view says so instead of loading for ever.
    std::memset(Ticket, '/', kTicketSize - 1);
    // Each "/" is encoded as "%2F", so the full ticket grows to three times its length.
    Ticket[kTicketSize - 1] = '\0';
    ShowAlertListPage();
    // There is no navigation in this list and no loading text either: the message takes its place.
    const std::vector<HtmlOperation> tooLong = {
        {Kind::kClear, {}, 0}, {Kind::kShow, std::u16string(kAddressTooLongText), 0}};
    EXPECT_EQ(platform::null::TakeHtmlOperations(WebView), tooLong);
    EXPECT_EQ(platform::HtmlViewText(WebView),
              u"Pagina non disponibile L'indirizzo della pagina \u00E8 troppo lungo.");
    // The view has still changed to the alert list, so its item is greyed although no address was
    // opened.
    EXPECT_EQ(MenuState(), "101011");

    // The filling alone is as long as the area, so the address is too long whatever the area's
    // size.
    const std::string address = "http://help.test/" + std::string(kWaitAddressArea, 'a');
    ShowWaitPage(address.c_str());
    EXPECT_EQ(platform::null::TakeHtmlOperations(WebView), tooLong);
    // A null address is answered like one that is too long.
    ShowWaitPage(nullptr);
    EXPECT_EQ(platform::null::TakeHtmlOperations(WebView), tooLong);
}

TEST_F(WebViewsTest, TheBrowserOpensOnlyHttpAndHttpsAddressesOfAtMost1024Characters) {
    const std::string longest = "http://b.test/" + std::string(1024 - 14, 'a');
    struct Case {
        std::string address;
        bool opened;
    };
    // The scheme is compared without regard to case and must stand at the very start, so text that
    // begins with an option is refused even with an address in it. A space anywhere also refuses
    // the address.
    const Case cases[] = {
        {"http://b.test/u.html", true},
        {"HTTPS://b.test/u?x=1", true},
        {longest, true},
        {longest + "a", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-new-window http://b.test", false},
        {"http://b.test/a b", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenInBrowser(platform::kNoWindow, c.address.c_str()), c.opened) << c.address;
        const std::vector<std::u16string> browsed = platform::null::TakeBrowsedAddresses();
        // The return value alone would not show that a refused address was kept from the browser,
        // so the recording must be empty as well.
        EXPECT_EQ(browsed, c.opened ? std::vector<std::u16string>{U(c.address)}
                                    : std::vector<std::u16string>{});
    }
    EXPECT_FALSE(OpenInBrowser(MainWindow, nullptr));
    // With no browser available, even an acceptable address must report failure.
    platform::null::SetBrowserAvailable(false);
    EXPECT_FALSE(OpenInBrowser(MainWindow, "http://b.test/"));
}

}  // namespace
