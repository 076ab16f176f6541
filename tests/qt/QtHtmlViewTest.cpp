// The Qt HTML viewer against a small HTTP server on 127.0.0.1 run by the test: pages with images,
// followed links and redirects, the error page for what can't be fetched, and fetches that a newer
// navigation or a clear supersedes.
#include "platform/qt/QtHtmlView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <map>
#include <string>

#include "platform/HtmlView.h"
#include "platform/qt/QtWindowBackend.h"

namespace {

using namespace platform;
using ::testing::HasSubstr;
using ::testing::Not;

// Answers GET requests from a table of routes (path with query); unknown paths get 404.
class TinyHttpServer {
public:
    // One canned answer; the defaults give an immediate 200 with an empty HTML body. delayMs
    // counts from the moment the request's headers are complete.
    struct Route {
        int status = 200;
        QByteArray type = "text/html";
        QByteArray body;
        int delayMs = 0;
        QByteArray location;  // for a redirect
    };

    // delayMs comes before location, so a redirect has to spell out its delay: Answer(302,
    // "text/html", "", 0, "/a/three.html").
    static Route Answer(int status, QByteArray type, QByteArray body, int delayMs = 0,
                        QByteArray location = {}) {
        return Route{status, std::move(type), std::move(body), delayMs, std::move(location)};
    }

    // Port 0 lets the system choose a free port, which Url then reads back. The server lives in
    // the test's own thread, so it accepts and answers only while the test handles events, as in
    // WaitFor or Settle.
    TinyHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { Read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString Url(const QString& path) const {
        // The path goes in last, so a percent sign in it can't be taken for a place marker.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

    // Looked up when a request arrives, by exact path and query, so a test may add routes at any
    // time before that.
    std::map<QByteArray, Route> routes;

private:
    // Called for each piece of a request; pieces gather in pending_ until the blank line that ends
    // the headers. A body isn't waited for.
    void Read(QTcpSocket* socket) {
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        // "GET /old HTTP/1.1" gives "/old"; value(1) gives an empty path instead of failing when
        // there is no second word, and that ends in a 404.
        QByteArray path = request.split(' ').value(1);
        // request refers into pending_, so it mustn't be used after this; path is a copy.
        pending_.erase(socket);
        Route route;
        if (auto it = routes.find(path); it != routes.end()) {
            route = it->second;
        } else {
            route.status = 404;
            route.body = "<html><body>Not found</body></html>";
        }
        QPointer<QTcpSocket> target(socket);
        // The lambda holds a copy of the route, so later changes to routes don't touch a delayed
        // answer. With the socket as context the timer's call also lapses when the socket goes.
        QTimer::singleShot(route.delayMs, socket, [target, route] {
            if (!target) {
                return;
            }
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
            reply += "Content-Type: " + route.type + "\r\n";
            if (!route.location.isEmpty()) {
                reply += "Location: " + route.location + "\r\n";
            }
            reply += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
            reply += "Connection: close\r\n\r\n" + route.body;
            target->write(reply);
            // Closes only after the written bytes have gone out; abort would drop them.
            target->disconnectFromHost();
        });
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> pending_;
};

// Handles events until the condition holds or a generous while has passed.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10'000) {
    QElapsedTimer clock;
    clock.start();
    // Checked before any event is handled, so a condition that holds already returns at once.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the full time, for tests that something does not happen; WaitFor would have nothing to wait
// for.
void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

std::string Text(WindowHandle view) {
    return QString::fromStdU16String(HtmlViewText(view)).toStdString();
}

// PNG is lossless, so the pixels can be compared with the exact colour later.
QByteArray Png(int size, QColor colour) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class QtHtmlViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterWindowClass(u"LIRNATO", DefaultWindowProcedure));
        WindowSpec spec;
        spec.className = u"LIRNATO";
        spec.style = WindowStyle::Visible;
        spec.width = 240;
        spec.height = 320;
        parent = CreateWindow(spec);
        ASSERT_TRUE(parent);
        ASSERT_TRUE(InitHtmlControl());
        spec.className = kHtmlViewClass;
        spec.style = WindowStyle::Child | WindowStyle::Visible;
        spec.x = 0;
        spec.y = 0;
        spec.height = 280;
        spec.parent = parent;
        view = CreateWindow(spec);
        ASSERT_TRUE(view);
        browser = qt::HtmlBrowserOf(view);
        ASSERT_NE(browser, nullptr);
    }
    void TearDown() override {
        // The timeout isn't tied to a view, so a test's short one would carry over to the next
        // test.
        qt::SetHtmlFetchTimeout(std::chrono::seconds(30));
        EXPECT_TRUE(ShutdownWindowSystem());
    }

    // Navigates and waits until the page and its images have arrived.
    void Load(const QString& url) {
        // Failed assertions leave only Load, not the test. Fetching also ends with the error page,
        // so Load serves failing addresses too.
        ASSERT_TRUE(HtmlNavigate(view, url.toStdU16String(), kNavigatePageFlags));
        ASSERT_TRUE(WaitFor([&] { return !qt::HtmlViewFetching(view); }));
    }

    // Built before SetUp and destroyed after TearDown, so it outlives the viewer that fetches from
    // it.
    TinyHttpServer server;
    WindowHandle parent;
    WindowHandle view;
    QTextBrowser* browser = nullptr;
};

TEST_F(QtHtmlViewTest, APageShowsItsTextInItsCharsetAndItsImage) {
    // Byte E8 is è in Windows-1252 and not valid UTF-8 here. The image's relative address resolves
    // against the page to /dir/pic.png.
    server.routes["/dir/page.html"] = TinyHttpServer::Answer(
        200, "text/html",
        "<html><body><p>Quotazioni caff\xE8</p><img src=\"pic.png\"><p>fine</p></body></html>");
    server.routes["/dir/pic.png"] = TinyHttpServer::Answer(200, "image/png", Png(40, Qt::red));
    // The loading text shows at once, and stays until the page is there.
    ASSERT_TRUE(HtmlClear(view));
    ASSERT_TRUE(HtmlAddText(view, u"<p>Attendere&nbsp;...</p>"));
    ASSERT_TRUE(HtmlEndOfText(view));
    EXPECT_EQ(Text(view), "Attendere ...");
    ASSERT_TRUE(HtmlNavigate(view, server.Url("/dir/page.html").toStdU16String(), 0x1020));
    // No event has been handled since HtmlNavigate, so the page can't have arrived yet.
    EXPECT_EQ(Text(view), "Attendere ...");
    ASSERT_TRUE(WaitFor([&] { return !qt::HtmlViewFetching(view); }));

    // Without a charset the page is read as Windows-1252.
    EXPECT_THAT(Text(view), HasSubstr("Quotazioni caff\u00E8"));
    QVariant image = browser->document()->resource(QTextDocument::ImageResource,
                                                   QUrl(server.Url("/dir/pic.png")));
    ASSERT_TRUE(image.canConvert<QImage>());
    EXPECT_EQ(image.value<QImage>().size(), QSize(40, 40));
    // The picture is laid out and painted.
    QImage shot = browser->viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            red += shot.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        }
    }
    // At least 1440 of the picture's 1600 pixels: one that is missing or largely cut off fails,
    // while a few altered pixels pass.
    EXPECT_GE(red, 40 * 40 * 9 / 10);
}

TEST_F(QtHtmlViewTest, ALinkClickAndARedirectLoadTheNextPage) {
    server.routes["/a/one.html"] =
        TinyHttpServer::Answer(200, "text/html",
                               "<html><body><p>Uno</p><p><a href=\"two.html\">avanti</a></p>"
                               "</body></html>");
    // C3 A0 is à in UTF-8 but two characters in Windows-1252, so this shows that the charset in
    // the header is used.
    server.routes["/a/two.html"] =
        TinyHttpServer::Answer(200, "text/html; charset=utf-8",
                               "<html><body>Due citt\xC3\xA0 <a href=\"/old\">x</a>"
                               "</body></html>");
    server.routes["/old"] = TinyHttpServer::Answer(302, "text/html", "", 0, "/a/three.html");
    server.routes["/a/three.html"] = TinyHttpServer::Answer(200, "text/plain", "Tre <b>");
    Load(server.Url("/a/one.html"));
    ASSERT_THAT(Text(view), HasSubstr("Uno"));

    // A real click on the link: press and release on the anchor's text.
    QTextCursor cursor = browser->document()->find(QStringLiteral("avanti"));
    ASSERT_FALSE(cursor.isNull());
    // Two characters into "avanti", well inside the anchor; cursorRect gives viewport coordinates,
    // as the mouse events need.
    cursor.setPosition(cursor.selectionStart() + 2);
    QPoint at = browser->cursorRect(cursor).center();
    QPointF global = browser->viewport()->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // Both events are needed: QTextBrowser follows a link on the release, after a press on it.
    QCoreApplication::sendEvent(browser->viewport(), &press);
    QCoreApplication::sendEvent(browser->viewport(), &release);
    ASSERT_TRUE(WaitFor([&] { return Text(view).find("Due") != std::string::npos; }));
    EXPECT_THAT(Text(view), HasSubstr("Due citt\u00E0"));
    EXPECT_EQ(HtmlViewAddress(view), server.Url("/a/two.html").toStdU16String());
    EXPECT_EQ(HtmlViewNavigationCount(view), 2);
    EXPECT_EQ(HtmlViewNavigationFlags(view), kNavigatePageFlags);

    // A followed redirect lands on its target; a plain-text page shows as text.
    emit browser->anchorClicked(QUrl(QStringLiteral("/old")));
    ASSERT_TRUE(WaitFor([&] { return Text(view).find("Tre") != std::string::npos; }));
    EXPECT_EQ(Text(view), "Tre <b>");
    // One more, not two: the redirect and its target count as a single navigation.
    EXPECT_EQ(HtmlViewNavigationCount(view), 3);
}

TEST_F(QtHtmlViewTest, WhatCannotBeFetchedShowsTheErrorPage) {
    server.routes["/slow.html"] = TinyHttpServer::Answer(200, "text/html", "<p>tardi</p>", 3000);
    // A port that nobody listens on: taken and given back.
    quint16 closedPort;
    {
        // The block's end closes the port, so connecting to it is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    struct Case {
        QString address;
        const char* reason;
    };
    // In order: an error status, a refused connection, an address that isn't HTTP, and a timeout.
    // The <2> in the first address could vanish from the text if it were taken as markup.
    const Case cases[] = {
        {server.Url("/missing.html?a=1&b=<2>"), "errore 404"},
        {QStringLiteral("http://127.0.0.1:%1/x.html").arg(closedPort), "Impossibile raggiungere"},
        {QStringLiteral("file:///etc/hosts"), "non \u00E8 valido"},
        {server.Url("/slow.html"), "non ha risposto"},
    };
    // Far below the 3000 ms of /slow.html, which therefore times out; TearDown puts 30 seconds
    // back.
    qt::SetHtmlFetchTimeout(std::chrono::milliseconds(300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        Load(c.address);
        EXPECT_THAT(Text(view), HasSubstr("Pagina non disponibile"));
        EXPECT_THAT(Text(view), HasSubstr(c.reason));
        // The address as it was asked for, shown as text and not as markup.
        EXPECT_THAT(Text(view), HasSubstr(c.address.toStdString()));
    }
}

TEST_F(QtHtmlViewTest, ANewerNavigationOrAClearDropsTheFetchRunning) {
    // The 300 ms delay is shorter than the 500 ms of each Settle below, so a late answer gets the
    // time to show up if it weren't dropped.
    server.routes["/slow.html"] = TinyHttpServer::Answer(200, "text/html", "<p>LENTA</p>", 300);
    server.routes["/fast.html"] = TinyHttpServer::Answer(200, "text/html", "<p>VELOCE</p>");
    ASSERT_TRUE(HtmlNavigate(view, server.Url("/slow.html").toStdU16String(), 0x1020));
    Load(server.Url("/fast.html"));
    EXPECT_THAT(Text(view), HasSubstr("VELOCE"));
    // The slow page arrives later (when the server still gets to send it) and is not shown.
    Settle(500);
    EXPECT_THAT(Text(view), Not(HasSubstr("LENTA")));
    EXPECT_THAT(Text(view), HasSubstr("VELOCE"));

    ASSERT_TRUE(HtmlNavigate(view, server.Url("/slow.html").toStdU16String(), 0x1020));
    ASSERT_TRUE(HtmlClear(view));
    // Checked with no event handled in between: the clear itself has to end the fetch.
    EXPECT_FALSE(qt::HtmlViewFetching(view));
    Settle(500);
    EXPECT_EQ(Text(view), "");
}

TEST_F(QtHtmlViewTest, TheViewerFillsItsWindowAndGoesWithIt) {
    QWidget* window = qt::WidgetOf(view);
    ASSERT_NE(window, nullptr);
    window->resize(200, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(browser->geometry(), QRect(0, 0, 200, 150));
    server.routes["/slow.html"] = TinyHttpServer::Answer(200, "text/html", "<p>LENTA</p>", 200);
    ASSERT_TRUE(HtmlNavigate(view, server.Url("/slow.html").toStdU16String(), 0x1020));
    // Turns null when the browser is deleted, where the plain pointer would dangle.
    QPointer<QTextBrowser> gone(browser);
    ASSERT_TRUE(DestroyWindow(view));
    EXPECT_EQ(qt::HtmlBrowserOf(view), nullptr);
    EXPECT_FALSE(HtmlClear(view));
    // Widgets go once control is back in a loop; the test has none running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    // Longer than the route's 200 ms delay, so an answer that comes after the viewer is gone still
    // falls within the test.
    Settle(300);
}

}  // namespace
