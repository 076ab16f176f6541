// The web pane's page rules without the pane: which addresses are fetched, which redirects and
// links are followed, how a body is read and shown, and the error page.
#include "ui/WebPageText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

TEST(WebPageTextTest, TheCharsetOfAPage) {
    struct Case {
        const char* contentType;
        std::string body;
        PageCharset expected;
    };
    const Case cases[] = {
        {"text/html", "<html>caff\xE8</html>", PageCharset::kWindows1252},
        {"text/html; charset=UTF-8", "", PageCharset::kUtf8},
        {"text/html;charset=\"utf8\"", "", PageCharset::kUtf8},
        // The header wins over the page.
        {"text/html; charset=iso-8859-1", "<meta charset=\"utf-8\">", PageCharset::kWindows1252},
        {"", "\xEF\xBB\xBF<html>", PageCharset::kUtf8},
        {"text/html", "<HTML><HEAD><META CHARSET=utf-8></HEAD>", PageCharset::kUtf8},
        {"text/html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
         PageCharset::kUtf8},
        {"text/html", "<meta charset=\"windows-1252\">", PageCharset::kWindows1252},
        // The word in the page's text is not a declaration, nor is one past the head.
        {"text/html", "<p>charset=utf-8</p>", PageCharset::kWindows1252},
        {"text/html", std::string(2000, ' ') + "<meta charset=utf-8>", PageCharset::kWindows1252},
        {"text/html", "<meta charset=", PageCharset::kWindows1252},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectPageCharset(c.contentType, c.body), c.expected)
            << c.contentType << " / " << c.body.substr(0, 60);
    }
}

TEST(WebPageTextTest, ABodyIsReadInItsCharsetAndShownByItsKind) {
    struct Decoded {
        const char* contentType;
        std::string body;
        std::u16string text;
    };
    const Decoded decoded[] = {
        {"text/html", "caff\xE8 \x80", u"caff\u00E8 \u20AC"},  // the program's code page
        {"text/html; charset=utf-8", "citt\xC3\xA0", u"citt\u00E0"},
        {"text/html",
         "\xEF\xBB\xBF"
         "citt\xC3\xA0",
         u"citt\u00E0"},  // the mark goes
        {"text/html; charset=utf-8",
         "a\xFF"
         "b",
         u"a\uFFFD"
         "b"},
    };
    for (const Decoded& c : decoded) {
        EXPECT_EQ(DecodePageBody(c.contentType, c.body), c.text) << c.body;
    }
    struct Kind {
        const char* contentType;
        PageKind kind;
    };
    const Kind kinds[] = {
        {"text/html; charset=utf-8", PageKind::kHtml},
        {"", PageKind::kHtml},
        {"application/xhtml+xml", PageKind::kHtml},
        {" Text/Plain ; charset=x", PageKind::kPlainText},
        {"image/png", PageKind::kPicture},
        {"IMAGE/BMP", PageKind::kPicture},
    };
    for (const Kind& c : kinds) {
        EXPECT_EQ(KindOfPage(c.contentType), c.kind) << c.contentType;
    }
}

TEST(WebPageTextTest, FetchableAddressesRedirectsAndLinks) {
    struct Fetchable {
        std::u16string address;
        bool fetchable;
    };
    const Fetchable fetchable[] = {
        {u"http://127.0.0.1:8080/x", true},
        {u"HTTPS://h", true},
        {u"http://", false},
        {u"http:///x", false},
        {u"http:// h", false},
        {u"ftp://h/x", false},
        {u"javascript:alert(1)", false},
        {u"", false},
    };
    for (const Fetchable& c : fetchable) {
        EXPECT_EQ(IsFetchableAddress(c.address), c.fetchable) << Narrow(c.address);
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
        EXPECT_EQ(IsAllowedRedirect(r.from, r.to), r.allowed)
            << Narrow(r.from) << " -> " << Narrow(r.to);
    }
    // Links: a place on the page scrolls, a web page is followed (also from https to http: the
    // user asked for it), nothing else opens.
    struct Link {
        std::u16string page, target;
        LinkAction action;
    };
    const Link links[] = {
        {u"http://h/a.html", u"http://h/a.html#fine", LinkAction::kScrollToAnchor},
        {u"http://h/a.html#inizio", u"http://h/a.html#fine", LinkAction::kScrollToAnchor},
        {u"", u"#fine", LinkAction::kScrollToAnchor},
        {u"http://h/a.html", u"http://h/b.html#fine", LinkAction::kFollow},
        {u"https://h/a.html", u"http://h/b.html", LinkAction::kFollow},
        {u"", u"http://h/b.html", LinkAction::kFollow},
        {u"http://h/a.html", u"mailto:x@h", LinkAction::kRefuse},
        {u"http://h/a.html", u"file:///etc/passwd", LinkAction::kRefuse},
        {u"http://h/a.html", u"javascript:alert(1)", LinkAction::kRefuse},
        {u"", u"file:///etc/passwd#x", LinkAction::kRefuse},
    };
    for (const Link& l : links) {
        EXPECT_EQ(ActionForLink(l.page, l.target), l.action)
            << Narrow(l.page) << " -> " << Narrow(l.target);
    }
}

TEST(WebPageTextTest, TheErrorPageSaysWhyAndShowsTheAddressWithoutItsSecrets) {
    struct Case {
        PageFailure failure;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {PageFailure::kBadAddress, 0, "L'indirizzo non ? valido."},
        {PageFailure::kUnreachable, 0, "Impossibile raggiungere il server."},
        {PageFailure::kHttpStatus, 404, "Il server ha risposto con l'errore 404."},
        {PageFailure::kTimedOut, 0, "Il server non ha risposto in tempo."},
        {PageFailure::kTooLarge, 0, "La pagina ? troppo grande."},
    };
    for (const Case& c : cases) {
        const std::string page = Narrow(ErrorPageHtml(u"http://h/<a>\"b\"&c", c.failure, c.status));
        EXPECT_THAT(page, HasSubstr("Pagina non disponibile"));
        EXPECT_THAT(page, HasSubstr(c.reason));
        EXPECT_THAT(page, HasSubstr("http://h/&lt;a&gt;&quot;b&quot;&amp;c"));
    }
    // The query (the alert pages carry the ticket in it), the fragment and a password never show.
    struct Shown {
        std::u16string address, shown;
    };
    const Shown shown[] = {
        {u"http://alert.test/ListAlert_ppc.html?eu=TICKET",
         u"http://alert.test/ListAlert_ppc.html"},
        {u"http://u:secret@h:81/p#x", u"http://h:81/p"},
        {u"http://h/p@q?a=u@v", u"http://h/p@q"},
        {u"file:///etc/<passwd>", u"file:///etc/<passwd>"},
        {u"javascript:alert(1)?x", u"javascript:alert(1)"},
        {u"", u""},
    };
    for (const Shown& s : shown) {
        EXPECT_EQ(ShownAddress(s.address), s.shown) << Narrow(s.address);
    }
    EXPECT_THAT(Narrow(ErrorPageHtml(u"http://a/L?eu=TICKET", PageFailure::kTimedOut)),
                Not(HasSubstr("TICKET")));
}

}  // namespace
