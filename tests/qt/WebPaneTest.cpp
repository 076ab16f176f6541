// The web pane against a small HTTP server on 127.0.0.1 run by the test: the loading text, then the
// page with its pictures; links, redirects and what may not be opened; the error page for what
// can't be fetched; the size limit; fetches that a newer navigation or a clear supersedes; the
// chart's picture across the pane; the page on the desktop's palettes. What the pane shows is read
// from the screen.
#include "ui/WebPane.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "sim/Simulator.h"
#include "tests/qt/Contrast.h"
#include "tests/qt/Screenshot.h"
#include "tests/qt/WebTestServer.h"
#include "ui/WebPages.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using webtest::Settle;
using webtest::WaitFor;
using webtest::WebTestServer;

QByteArray Png(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The pixels of shot that have exactly colour: how many, and the rectangle around them.
struct Found {
    int count = 0;
    QRect box;
};
Found FindColour(const QImage& shot, QColor colour) {
    Found found;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) == colour) {
                ++found.count;
                found.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return found;
}

class WebPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        pane = new WebPane(window.get());
        layout->addWidget(pane);
        window->resize(240, 320);
        window->show();
        browser = pane->findChild<QTextBrowser*>(QStringLiteral("webBrowser"));
        ASSERT_NE(browser, nullptr);
    }

    // Navigates and waits until the page and its pictures have arrived.
    void Load(const QString& url, bool fitPicture = false) {
        pane->ShowPage(u"<p>Attendere&nbsp;...</p>", url.toStdU16String(), kWebPageFlags,
                       fitPicture);
        ASSERT_TRUE(WaitFor([&] { return !pane->Fetching(); }));
    }

    std::string Text() const { return QString::fromStdU16String(pane->ShownText()).toStdString(); }

    WebTestServer server;
    std::unique_ptr<QWidget> window;
    WebPane* pane = nullptr;
    QTextBrowser* browser = nullptr;
};

TEST_F(WebPaneTest, TheLoadingTextShowsAtOnceThenThePageInItsCharsetWithItsPicture) {
    // A picture in a local file, which a page may name but never gets read.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString localPicture = folder.filePath(QStringLiteral("blue.png"));
    {
        QFile file(localPicture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Png(QSize(40, 40), Qt::blue));
    }
    server.routes["/dir/page.html"] = WebTestServer::Answer(
        200, "text/html",
        "<html><body><p>Quotazioni caff\xE8</p><img src=\"pic.png\"><p>fine</p><img src=\"" +
            QUrl::fromLocalFile(localPicture).toEncoded() + "\"></body></html>",
        200);
    server.routes["/dir/pic.png"] = WebTestServer::Answer(200, "image/png", Png({40, 40}, Qt::red));

    pane->ShowPage(u"<p>Attendere&nbsp;...</p>", server.Url("/dir/page.html").toStdU16String(),
                   kWebPageFlags);
    EXPECT_EQ(Text(), "Attendere ...");
    EXPECT_EQ(pane->Address(), server.Url("/dir/page.html").toStdU16String());
    EXPECT_EQ(pane->NavigationFlags(), kWebPageFlags);
    EXPECT_EQ(pane->NavigationCount(), 1);
    EXPECT_TRUE(pane->Fetching());
    ASSERT_TRUE(WaitFor([&] { return !pane->Fetching(); }));

    // Without a charset the page is read in the program's code page.
    EXPECT_THAT(Text(), HasSubstr("Quotazioni caff\u00E8"));
    const QImage shot = simtest::OnScreen(pane);
    EXPECT_GE(FindColour(shot, Qt::red).count, 40 * 40 * 9 / 10);  // laid out and painted
    EXPECT_EQ(FindColour(shot, Qt::blue).count, 0);
    EXPECT_EQ(server.requests, 2);

    // A page without an address leaves the loading text alone; a clear forgets the address.
    pane->ShowPage(kWaitLoadingText, std::nullopt, kHelpPageFlags);
    EXPECT_EQ(Text(), "Attendere ...");
    EXPECT_EQ(pane->NavigationCount(), 1);
    EXPECT_FALSE(pane->Fetching());
    pane->Clear();
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(pane->Address(), u"");

    // An address too long for its area says so instead of loading for ever.
    const std::string ticket(kAlertListAddressArea, '/');
    pane->ShowPage(AlertListPageRequest("alert.test", ticket.c_str()));
    EXPECT_EQ(Text(), "Pagina non disponibile\nL'indirizzo della pagina \u00E8 troppo lungo.");
    EXPECT_EQ(pane->NavigationCount(), 1);
    EXPECT_FALSE(pane->Fetching());
}

TEST_F(WebPaneTest, LinksAreFollowedWhenTheyLeadToAWebPage) {
    server.routes["/a/one.html"] =
        WebTestServer::Answer(200, "text/html",
                              "<html><body><p>Uno</p><p><a href=\"two.html\">avanti</a></p>"
                              "</body></html>");
    server.routes["/a/two.html"] =
        WebTestServer::Answer(200, "text/html; charset=utf-8",
                              "<html><body>Due citt\xC3\xA0 <a href=\"/old\">x</a></body></html>");
    server.routes["/old"] = WebTestServer::Answer(302, "text/html", "", 0, "/a/three.html");
    server.routes["/a/three.html"] = WebTestServer::Answer(200, "text/plain", "Tre <b>");
    pane->ShowPage(kWaitLoadingText, server.Url("/a/one.html").toStdU16String(), kHelpPageFlags);
    ASSERT_TRUE(WaitFor([&] { return !pane->Fetching(); }));
    ASSERT_THAT(Text(), HasSubstr("Uno"));

    // A real click on the link: press and release on the anchor's text.
    QTextCursor cursor = browser->document()->find(QStringLiteral("avanti"));
    ASSERT_FALSE(cursor.isNull());
    cursor.setPosition(cursor.selectionStart() + 2);
    const QPoint at = browser->cursorRect(cursor).center();
    const QPointF global = browser->viewport()->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(browser->viewport(), &press);
    QCoreApplication::sendEvent(browser->viewport(), &release);
    ASSERT_TRUE(WaitFor([&] { return Text().find("Due") != std::string::npos; }));
    EXPECT_THAT(Text(), HasSubstr("Due citt\u00E0"));
    EXPECT_EQ(pane->Address(), server.Url("/a/two.html").toStdU16String());
    EXPECT_EQ(pane->NavigationCount(), 2);
    EXPECT_EQ(pane->NavigationFlags(), kHelpPageFlags);  // the navigation's it was followed from

    // A followed redirect lands on its target; a plain-text page shows as text.
    emit browser->anchorClicked(QUrl(QStringLiteral("/old")));
    ASSERT_TRUE(WaitFor([&] { return !pane->Fetching(); }));
    EXPECT_EQ(Text(), "Tre <b>");
    EXPECT_EQ(pane->NavigationCount(), 3);

    // What is no web page opens nothing and leaves the page; a place on it fetches nothing.
    const int requests = server.requests;
    for (const char* link :
         {"mailto:a@b.test", "file:///etc/passwd", "javascript:alert(1)", "ftp://h/x", "#fine"}) {
        emit browser->anchorClicked(QUrl(QString::fromLatin1(link)));
        EXPECT_FALSE(pane->Fetching()) << link;
    }
    EXPECT_EQ(Text(), "Tre <b>");
    EXPECT_EQ(pane->NavigationCount(), 3);
    EXPECT_EQ(pane->Address(), server.Url("/old").toStdU16String());  // as navigated
    EXPECT_EQ(server.requests, requests);
}

TEST_F(WebPaneTest, WhatCannotBeFetchedShowsTheErrorPage) {
    server.routes["/slow.html"] = WebTestServer::Answer(200, "text/html", "<p>tardi</p>", 3000);
    server.routes["/to-file"] =
        WebTestServer::Answer(302, "text/html", "", 0, "file:///etc/passwd");
    server.routes["/loop"] = WebTestServer::Answer(302, "text/html", "", 0, "/loop");
    // A port that nobody listens on: taken and given back.
    quint16 closedPort;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    struct Case {
        QString address;
        const char* reason;
    };
    const Case cases[] = {
        {server.Url("/missing.html"), "errore 404"},
        {QStringLiteral("http://127.0.0.1:%1/x.html").arg(closedPort), "Impossibile raggiungere"},
        {QStringLiteral("file:///etc/hosts"), "non \u00E8 valido"},
        {QStringLiteral(""), "non \u00E8 valido"},
        {server.Url("/slow.html"), "non ha risposto"},
        {server.Url("/to-file"), "Impossibile raggiungere"},
        {server.Url("/loop"), "Impossibile raggiungere"},
    };
    pane->SetFetchTimeout(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        Load(c.address);
        EXPECT_THAT(Text(), HasSubstr("Pagina non disponibile"));
        EXPECT_THAT(Text(), HasSubstr(c.reason));
        EXPECT_THAT(Text(), HasSubstr(c.address.toStdString()));
    }
    // The address shows as text, never as markup, and without its query (a ticket's place).
    Load(server.Url("/<b>gone</b>.html?eu=SEGRETO"));
    EXPECT_THAT(Text(), HasSubstr("/<b>gone</b>.html"));
    EXPECT_THAT(Text(), Not(HasSubstr("SEGRETO")));
}

TEST_F(WebPaneTest, TheSizeLimitStopsTheRead) {
    struct Case {
        const char* name;
        WebTestServer::Route route;
    };
    const Case cases[] = {
        {"announced", WebTestServer::Stream(kMaxPageBytes + 1, true)},
        {"endless", WebTestServer::Stream(0, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.routes["/big.html"] = c.route;
        Load(server.Url("/big.html"));
        EXPECT_THAT(Text(), HasSubstr("La pagina \u00E8 troppo grande."));
        // The pane hung up long before the server was done.
        ASSERT_TRUE(WaitFor([&] { return server.clientHungUp; }));
        EXPECT_LT(server.streamedBytes, kMaxPageBytes + 16 * 1024 * 1024);
    }
}

TEST_F(WebPaneTest, ANewerNavigationOrAClearDropsTheFetchRunning) {
    server.routes["/slow.html"] = WebTestServer::Answer(200, "text/html", "<p>LENTA</p>", 300);
    server.routes["/fast.html"] = WebTestServer::Answer(200, "text/html", "<p>VELOCE</p>");
    pane->ShowPage(kNewsLoadingText, server.Url("/slow.html").toStdU16String(), kWebPageFlags);
    Load(server.Url("/fast.html"));
    EXPECT_THAT(Text(), HasSubstr("VELOCE"));
    // The slow page arrives later (when the server still gets to send it) and is not shown.
    Settle(500);
    EXPECT_THAT(Text(), Not(HasSubstr("LENTA")));
    EXPECT_THAT(Text(), HasSubstr("VELOCE"));

    pane->ShowPage(kNewsLoadingText, server.Url("/slow.html").toStdU16String(), kWebPageFlags);
    pane->Clear();
    EXPECT_FALSE(pane->Fetching());
    Settle(500);
    EXPECT_EQ(Text(), "");

    // The pane may go while it fetches.
    pane->ShowPage(kNewsLoadingText, server.Url("/slow.html").toStdU16String(), kWebPageFlags);
    delete pane;
    pane = nullptr;
    Settle(500);
}

TEST_F(WebPaneTest, TheChartsPictureFillsThePaneAndFollowsItsSize) {
    const QColor chart(255, 0, 255);
    server.routes["/chart.html?cod=11ENI"] = WebTestServer::Answer(
        200, "text/html; charset=utf-8",
        "<html><body><center><b>ENI</b><br><img src=\"/chart.png?cod=11ENI\" width=\"230\" "
        "height=\"140\"><br><table><tr><td>Ultimo</td><td>12,3</td></tr></table></center>"
        "</body></html>");
    server.routes["/chart.png?cod=11ENI"] =
        WebTestServer::Answer(200, "image/png", Png({230, 140}, chart));
    window->resize(1000, 700);
    const std::string urlTemplate = server.Url("/chart.html?cod=%s").toStdString();
    const WebPageRequest request = ChartPageRequest(urlTemplate.c_str(), "X11ENI", "ENI");
    pane->ShowPage(request);
    ASSERT_TRUE(WaitFor([&] { return !pane->Fetching(); }));
    ASSERT_THAT(Text(), HasSubstr("Ultimo"));

    for (const QSize size : {QSize(1000, 700), QSize(500, 400), QSize(700, 900)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        const Found found = FindColour(simtest::OnScreen(pane), chart);
        EXPECT_GE(found.box.width(), size.width() * 9 / 10);
        EXPECT_LE(found.box.width(), size.width());
        EXPECT_NEAR(found.box.height(), found.box.width() * 140.0 / 230, 3);
        EXPECT_EQ(found.count, found.box.width() * found.box.height());  // no gaps, no blur
    }
    // Another page keeps its pictures at their own size.
    Load(server.Url("/chart.html?cod=11ENI"));
    EXPECT_EQ(FindColour(simtest::OnScreen(pane), chart).box.size(), QSize(230, 140));
}

TEST_F(WebPaneTest, TheSimulatorsChartShowsItsPictureAcrossThePane) {
    sim::Simulator simulator{sim::SimOptions{}};
    ASSERT_TRUE(simulator.Start());
    window->resize(1000, 700);
    const std::string urlTemplate =
        "http://127.0.0.1:" + std::to_string(simulator.Ports().web) + "/grafico.html?cod=%s";
    pane->ShowPage(ChartPageRequest(urlTemplate.c_str(), "X40IDX1", "INDICE"));
    EXPECT_THAT(Text(), HasSubstr("Elaborazione del Grafico di\n\"INDICE\""));
    ASSERT_TRUE(WaitFor([&] { return !pane->Fetching(); }));
    ASSERT_THAT(Text(), HasSubstr("Ultimo"));

    // The picture's grid runs along its edges: what differs from the page's background spans the
    // pane.
    const QImage shot = simtest::OnScreen(pane);
    const QRgb background = shot.pixel(2, 2);
    QRect drawn;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != background) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    EXPECT_GE(drawn.width(), 900);
    EXPECT_TRUE(simtest::SaveScreenshot(window.get(), "web-chart.png"));
}

class WebPanePaletteTest : public ::testing::TestWithParam<simtest::DesktopPalette> {};

TEST_P(WebPanePaletteTest, ThePageFollowsThePaletteAndStaysReadable) {
    const QPalette palette = GetParam().make();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pane = new WebPane(&window);
    layout->addWidget(pane);
    window.setPalette(palette);
    window.resize(300, 200);
    window.show();
    const QRgb base = palette.color(QPalette::Base).rgb() | 0xFF000000u;

    // The loading texts set navy text and no background: the palette's background, and text that
    // reads on it.
    pane->ShowPage(kWaitLoadingText, std::nullopt, kHelpPageFlags);
    QImage shot = simtest::OnScreen(pane);
    EXPECT_EQ(shot.pixel(2, 2), base);
    EXPECT_GE(simtest::TextContrast(shot, shot.rect()), 4.5);

    // A page that sets its own background keeps its own colours.
    pane->ShowPage(
        u"<html><body bgcolor=\"#203050\"><font color=\"#8090a0\">Scuro</font>"
        u"</body></html>",
        std::nullopt, kWebPageFlags);
    shot = simtest::OnScreen(pane);
    EXPECT_EQ(shot.pixel(2, 2), qRgb(0x20, 0x30, 0x50));
    bool ownText = false;
    for (int y = 0; y < shot.height() && !ownText; ++y) {
        for (int x = 0; x < shot.width() && !ownText; ++x) {
            ownText = shot.pixel(x, y) == qRgb(0x80, 0x90, 0xA0);
        }
    }
    EXPECT_TRUE(ownText);

    // Changing the palette while a page shows follows it.
    pane->ShowPage(kNewsLoadingText, std::nullopt, kWebPageFlags);
    const QPalette other = palette.color(QPalette::Base).lightness() > 128
                               ? simtest::DarkPalette()
                               : simtest::LightPalette();
    window.setPalette(other);
    shot = simtest::OnScreen(pane);
    EXPECT_EQ(shot.pixel(2, 2), other.color(QPalette::Base).rgb() | 0xFF000000u);
    EXPECT_GE(simtest::TextContrast(shot, shot.rect()), 4.5);
}

INSTANTIATE_TEST_SUITE_P(Palettes, WebPanePaletteTest,
                         ::testing::ValuesIn(simtest::kDesktopPalettes), simtest::PaletteName);

TEST_F(WebPaneTest, TheBrowserFillsThePaneAndTakesItsFocus) {
    window->resize(200, 150);
    Settle(50);
    EXPECT_EQ(pane->geometry(), QRect(0, 0, 200, 150));
    EXPECT_EQ(browser->geometry(), QRect(0, 0, 200, 150));
    pane->setFocus();
    EXPECT_EQ(window->focusWidget(), browser);
}

}  // namespace
