// The HTML viewer on the null back-end: the window class and its four messages as the system sends
// them, what a view reports back, followed links, and the shared helpers for fetched pages
// (character set, error page, plain text).
#include "platform/HtmlView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/HtmlViewBackend.h"
#include "platform/null/NullHtmlView.h"

namespace {

using namespace platform;
using Kind = null::HtmlOperation::Kind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

class HtmlViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterWindowClass(u"PARENT", DefaultWindowProcedure));
        WindowSpec spec;
        spec.className = u"PARENT";
        spec.style = WindowStyle::Visible;
        parent = CreateWindow(spec);
        ASSERT_TRUE(parent);
        ASSERT_TRUE(InitHtmlControl());
        view = CreateView();
        ASSERT_TRUE(view);
    }
    void TearDown() override {
        null::ClearHtmlPages();
        EXPECT_TRUE(ShutdownWindowSystem());
    }

    WindowHandle CreateView() {
        WindowSpec spec;
        spec.className = kHtmlViewClass;
        spec.style = WindowStyle::Child | WindowStyle::Visible;
        spec.x = 0;
        spec.y = 0;
        spec.width = 240;
        spec.height = 200;
        spec.parent = parent;
        return CreateWindow(spec);
    }

    WindowHandle parent;
    WindowHandle view;
};

TEST_F(HtmlViewTest, TheDeviceSequenceShowsTheLoadingTextAndNavigates) {
    // The messages by number with zero-terminated texts, as the web views send them.
    const char16_t* part1 = u"<HTML><BODY><FONT COLOR=\"navy\">Caricamento del ";
    const char16_t* part2 = u"Notiziario in corso&nbsp;...</FONT></BODY></HTML>";
    const char16_t* address = u"http://127.0.0.1/news.html";
    EXPECT_EQ(SendMessage(view, 1137, 0, 0), 1);
    EXPECT_EQ(SendMessage(view, 1126, 0, reinterpret_cast<LParam>(part1)), 1);
    EXPECT_EQ(SendMessage(view, 1126, 0, reinterpret_cast<LParam>(part2)), 1);
    // Nothing added shows before the end of the text.
    EXPECT_EQ(HtmlViewText(view), u"");
    EXPECT_EQ(SendMessage(view, 1128, 0, 0), 1);
    EXPECT_EQ(HtmlViewText(view), u"Caricamento del Notiziario in corso ...");
    EXPECT_EQ(SendMessage(view, 1144, 0x1020, reinterpret_cast<LParam>(address)), 1);

    EXPECT_THAT(null::TakeHtmlOperations(view),
                ElementsAre(null::HtmlOperation{Kind::kClear, u"", 0},
                            null::HtmlOperation{Kind::kShow, std::u16string(part1) + part2, 0},
                            null::HtmlOperation{Kind::kNavigate, address, 0x1020}));
    EXPECT_EQ(HtmlViewAddress(view), address);
    EXPECT_EQ(HtmlViewNavigationFlags(view), 0x1020u);
    EXPECT_EQ(HtmlViewNavigationCount(view), 1);
    // The page has not arrived: the loading text stays.
    EXPECT_THAT(Narrow(HtmlViewText(view)), HasSubstr("Caricamento"));

    // A second end of text without added text shows an empty page; a clear forgets the address.
    EXPECT_TRUE(HtmlEndOfText(view));
    EXPECT_EQ(null::ShownHtml(view), u"");
    EXPECT_TRUE(HtmlClear(view));
    EXPECT_EQ(HtmlViewAddress(view), u"");
    EXPECT_EQ(HtmlViewNavigationCount(view), 1);
}

TEST_F(HtmlViewTest, ScriptedPagesBadAddressesAndFollowedLinks) {
    null::SetHtmlPage(u"http://h/a.html", u"<p>Pagina <b>A</b></p>");
    null::SetHtmlPage(u"http://h/b.html", u"<p>Pagina B</p>");
    ASSERT_TRUE(HtmlNavigate(view, u"http://h/a.html", kNavigateHelpFlags));
    EXPECT_EQ(HtmlViewText(view), u"Pagina A");

    // A link keeps the flags of the navigation it was followed from, and counts.
    ASSERT_TRUE(null::FollowHtmlLink(view, u"http://h/b.html"));
    EXPECT_EQ(HtmlViewText(view), u"Pagina B");
    EXPECT_EQ(HtmlViewAddress(view), u"http://h/b.html");
    EXPECT_EQ(HtmlViewNavigationFlags(view), kNavigateHelpFlags);
    EXPECT_EQ(HtmlViewNavigationCount(view), 2);

    // An address the viewer does not fetch shows the error page with the address escaped.
    ASSERT_TRUE(HtmlNavigate(view, u"file:///etc/<passwd>", kNavigatePageFlags));
    std::u16string html = null::ShownHtml(view);
    EXPECT_THAT(Narrow(html), HasSubstr("Pagina non disponibile"));
    EXPECT_THAT(Narrow(html), HasSubstr("file:///etc/&lt;passwd&gt;"));
    EXPECT_THAT(Narrow(html), ::testing::Not(HasSubstr("<passwd>")));
    EXPECT_EQ(HtmlViewNavigationCount(view), 3);
}

TEST_F(HtmlViewTest, OnlyLiveViewersAnswer) {
    // Missing texts and windows that are not viewers are refused.
    EXPECT_EQ(SendMessage(view, HTM_ADD_TEXT, 0, 0), 0);
    EXPECT_EQ(SendMessage(view, HTM_NAVIGATE, 0x1020, 0), 0);
    EXPECT_EQ(HtmlViewNavigationCount(view), 0);
    EXPECT_FALSE(HtmlClear(parent));
    EXPECT_FALSE(HtmlNavigate(parent, u"http://h/", 0));
    EXPECT_FALSE(null::FollowHtmlLink(parent, u"http://h/"));
    EXPECT_FALSE(IsHtmlView(parent));

    // A second viewer is independent of the first.
    WindowHandle other = CreateView();
    ASSERT_TRUE(other);
    ASSERT_TRUE(HtmlAddText(other, u"x"));
    ASSERT_TRUE(HtmlEndOfText(other));
    EXPECT_EQ(HtmlViewText(other), u"x");
    EXPECT_EQ(HtmlViewText(view), u"");

    // The viewer goes with its parent.
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsHtmlView(view));
    EXPECT_FALSE(HtmlEndOfText(view));
    EXPECT_EQ(HtmlViewText(other), u"");
    EXPECT_TRUE(null::TakeHtmlOperations(view).empty());
}

TEST_F(HtmlViewTest, InitialisationSurvivesRepeatsAndAWindowSystemRestart) {
    EXPECT_TRUE(InitHtmlControl());  // with a live viewer
    ASSERT_TRUE(DestroyWindow(view));
    EXPECT_TRUE(InitHtmlControl());  // without one
    ASSERT_TRUE(ShutdownWindowSystem());
    // The restarted window system knows no viewers until the control is initialised again.
    ASSERT_TRUE(RegisterWindowClass(u"PARENT", DefaultWindowProcedure));
    WindowSpec spec;
    spec.className = u"PARENT";
    parent = CreateWindow(spec);
    EXPECT_FALSE(CreateView());
    ASSERT_TRUE(InitHtmlControl());
    WindowHandle again = CreateView();
    ASSERT_TRUE(again);
    EXPECT_TRUE(IsHtmlView(again));
    EXPECT_FALSE(IsHtmlView(view));
}

TEST(HtmlViewHelpers, CharsetOfAPage) {
    using htmlview::PageCharset;
    struct Case {
        const char* contentType;
        const char* body;
        PageCharset expected;
    };
    const std::string lateMeta = std::string(2000, ' ') + "<meta charset=utf-8>";
    const Case cases[] = {
        {"text/html", "<html>caff\xE8</html>", PageCharset::kWindows1252},
        {"text/html; charset=UTF-8", "", PageCharset::kUtf8},
        {"text/html;charset=\"utf8\"", "", PageCharset::kUtf8},
        {"text/html; charset=iso-8859-1", "<meta charset=\"utf-8\">", PageCharset::kWindows1252},
        {"", "\xEF\xBB\xBF<html>", PageCharset::kUtf8},
        {"text/html", "<HTML><HEAD><META CHARSET=utf-8></HEAD>", PageCharset::kUtf8},
        {"text/html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
         PageCharset::kUtf8},
        {"text/html", "<meta charset=\"windows-1252\">", PageCharset::kWindows1252},
        // The word in the page's text is not a declaration, nor is one past the head.
        {"text/html", "<p>charset=utf-8</p>", PageCharset::kWindows1252},
        {"text/html", lateMeta.c_str(), PageCharset::kWindows1252},
        {"text/html", "<meta charset=", PageCharset::kWindows1252},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(htmlview::DetectCharset(c.contentType, c.body), c.expected)
            << c.contentType << " / " << std::string(c.body).substr(0, 60);
    }
}

TEST(HtmlViewHelpers, PlainTextOfHtml) {
    struct Case {
        std::u16string html;
        std::u16string text;
    };
    const Case cases[] = {
        {u"<HTML><BODY><TH>Elaborazione del Grafico di<BR>\"ENEL\"<BR>in corso ...</TH>",
         u"Elaborazione del Grafico di \"ENEL\" in corso ..."},
        {u"  a\r\n\t b  ", u"a b"},
        {u"a&nbsp;&nbsp; b", u"a   b"},
        {u"<b>x</b>y", u"xy"},
        {u"&amp;&lt;&gt;&quot;&#65;&#x42;&egrave;&euro;", u"&<>\"AB\u00E8\u20AC"},
        {u"&unknown; &#; &#xZZ; &#1114112; & alone", u"&unknown; &#; &#xZZ; &#1114112; & alone"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"<style>p{}</style><SCRIPT>x<y</script>ok", u"ok"},
        {u"<script>never closed", u""},
        {u"cut <b", u"cut"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(htmlview::PlainTextOf(c.html), c.text) << Narrow(c.html);
    }
}

TEST(HtmlViewHelpers, FetchableAddressesRedirectsAndErrorPages) {
    struct Case {
        std::u16string address;
        bool fetchable;
    };
    const Case cases[] = {
        {u"http://127.0.0.1:8080/x", true},
        {u"HTTPS://h", true},
        {u"http://", false},
        {u"http:///x", false},
        {u"ftp://h/x", false},
        {u"javascript:alert(1)", false},
        {u"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(htmlview::IsFetchableAddress(c.address), c.fetchable) << Narrow(c.address);
    }
    // Redirects: to a fetchable address, never from https down to http.
    struct Redirect {
        std::u16string from, to;
        bool allowed;
    };
    const Redirect redirects[] = {
        {u"http://h/a", u"http://h/b", true},       {u"http://h/a", u"https://secure/b", true},
        {u"HTTPS://h/a", u"https://other/b", true}, {u"https://h/a", u"http://h/b", false},
        {u"https://h/a", u"HTTP://h/b", false},     {u"http://h/a", u"file:///etc/passwd", false},
        {u"http://h/a", u"http:///b", false},
    };
    for (const Redirect& r : redirects) {
        EXPECT_EQ(htmlview::IsAllowedRedirect(r.from, r.to), r.allowed)
            << Narrow(r.from) << " -> " << Narrow(r.to);
    }
    std::string page = Narrow(
        htmlview::ErrorPage(u"http://h/a?x=1&y=\"<b>\"", htmlview::PageFailure::kHttpStatus, 404));
    EXPECT_THAT(page, HasSubstr("Pagina non disponibile"));
    EXPECT_THAT(page, HasSubstr("errore 404"));
    EXPECT_THAT(page, HasSubstr("http://h/a?x=1&amp;y=&quot;&lt;b&gt;&quot;"));
}

}  // namespace
