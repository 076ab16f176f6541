// The Qt back-end of the HTML viewer: a QTextBrowser filling the viewer's window, pages fetched
// with QNetworkAccessManager.
//
// Every clear, shown text or navigation starts a new generation of the view; whatever a fetch of an
// older generation brings (the page, its images) is dropped, so a slow page never replaces the
// one asked for after it. Pages: http and https only, a bounded number of redirects that the
// viewer's own check lets through (never from https to http), a time-out, a size limit, the charset
// of the header or the page (else Windows-1252, as the device reads pages). Images are fetched over
// the network as the document asks for them and added to its resources; nothing is ever read from
// local files on a page's behalf. A link click navigates like the system's navigate, resolved
// against the page's address.
#include "platform/qt/QtHtmlView.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "platform/CodePage.h"
#include "platform/HtmlViewBackend.h"
#include "platform/qt/QtWindowBackend.h"

namespace platform {

namespace {

constexpr int kMaxRedirects = 8;
constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;
constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
constexpr std::size_t kMaxImagesPerPage = 64;

std::chrono::milliseconds fetchTimeout{30'000};

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

bool IsWebUrl(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QNetworkRequest RequestFor(const QUrl& url) {
    QNetworkRequest request(url);
    // Each redirect is let through by FollowAllowedRedirects, with the viewer's own check.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Lirnato"));
    return request;
}

// Follows the reply's redirects that htmlview::IsAllowedRedirect lets through; any other ends the
// fetch as one that can't reach its page.
void FollowAllowedRedirects(QNetworkReply* reply) {
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        const QUrl from = reply->url();
        const QUrl to = from.resolved(target);
        if (IsWebUrl(to) && htmlview::IsAllowedRedirect(ToU16(from.toString(QUrl::FullyEncoded)),
                                                        ToU16(to.toString(QUrl::FullyEncoded)))) {
            emit reply->redirectAllowed();
        } else {
            reply->abort();
        }
    });
}

// The page's text in its character set.
QString DecodePage(const QByteArray& body, const QByteArray& contentType) {
    std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));
    std::string_view type(contentType.constData(), static_cast<std::size_t>(contentType.size()));
    if (htmlview::DetectCharset(type, bytes) == htmlview::PageCharset::kUtf8) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
        }
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return ToQString(MultiByteToWide(bytes));
}

class PageBrowser;

struct QtView {
    WindowHandle handle;
    QPointer<PageBrowser> browser;
    QNetworkAccessManager* network = nullptr;  // the browser's child
    QTimer* pageTimer = nullptr;               // the browser's child
    std::uint64_t generation = 0;
    std::u16string asked;  // the address of the page being fetched
    QPointer<QNetworkReply> page;
    bool pageTimedOut = false;
    bool pageTooLarge = false;
    QUrl pageUrl;  // of the page shown; empty for text the system handed in
    std::set<QString> requestedImages;
    std::set<QNetworkReply*> imageReplies;
};

std::map<std::uint64_t, std::unique_ptr<QtView>>& Views() {
    static std::map<std::uint64_t, std::unique_ptr<QtView>> views;
    return views;
}

QtView* Find(WindowHandle view) {
    auto it = Views().find(view.value);
    return it == Views().end() ? nullptr : it->second.get();
}

void RequestImage(WindowHandle handle, const QUrl& name);

// Images come from the network through the view; the default would read local files.
class PageBrowser final : public QTextBrowser {
public:
    PageBrowser(WindowHandle handle, QWidget* parent) : QTextBrowser(parent), handle_(handle) {}

    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::ImageResource) {
            RequestImage(handle_, name);
        }
        return {};
    }

private:
    WindowHandle handle_;
};

// Starts a new generation: every fetch running is aborted and anything it still brings dropped.
void DropFetches(QtView& v) {
    ++v.generation;
    v.pageTimer->stop();
    v.pageTimedOut = false;
    v.pageTooLarge = false;
    if (QNetworkReply* page = v.page.data()) {
        v.page = nullptr;
        page->abort();
    }
    std::set<QNetworkReply*> images;
    images.swap(v.imageReplies);
    for (QNetworkReply* reply : images) {
        reply->abort();
    }
    v.requestedImages.clear();
}

void ShowText(QtView& v, const QUrl& base, const QString& html, bool plain) {
    v.pageUrl = base;
    QTextDocument* document = v.browser->document();
    document->setBaseUrl(base);
    if (plain) {
        v.browser->setPlainText(html);
    } else {
        v.browser->setHtml(html);
    }
    document->setBaseUrl(base);
    v.browser->verticalScrollBar()->setValue(0);
}

void ShowError(QtView& v, htmlview::PageFailure failure, int status) {
    ShowText(v, QUrl(), ToQString(htmlview::ErrorPage(v.asked, failure, status)), false);
}

void PageFinished(WindowHandle handle, QNetworkReply* reply, std::uint64_t generation) {
    reply->deleteLater();
    QtView* v = Find(handle);
    if (v == nullptr || v->generation != generation || !v->browser) {
        return;  // superseded or gone
    }
    v->page = nullptr;
    v->pageTimer->stop();
    int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (v->pageTimedOut) {
        ShowError(*v, htmlview::PageFailure::kTimedOut, 0);
        return;
    }
    if (v->pageTooLarge) {
        ShowError(*v, htmlview::PageFailure::kTooLarge, 0);
        return;
    }
    if (status >= 400) {
        ShowError(*v, htmlview::PageFailure::kHttpStatus, status);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        ShowError(*v, htmlview::PageFailure::kUnreachable, 0);
        return;
    }
    QByteArray body = reply->readAll();
    if (body.size() > kMaxPageBytes) {
        ShowError(*v, htmlview::PageFailure::kTooLarge, 0);
        return;
    }
    QByteArray type = reply->rawHeader("Content-Type");
    QUrl address = reply->url();  // after redirects
    qsizetype semicolon = type.indexOf(';');
    QByteArray mime = (semicolon < 0 ? type : type.first(semicolon)).trimmed().toLower();
    if (mime.startsWith("image/")) {
        QString html = QStringLiteral("<html><body><img src=\"%1\"></body></html>")
                           .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped());
        ShowText(*v, address, html, false);
    } else {
        ShowText(*v, address, DecodePage(body, type), mime == "text/plain");
    }
}

void ImageFinished(WindowHandle handle, QNetworkReply* reply, std::uint64_t generation,
                   const QUrl& url) {
    reply->deleteLater();
    QtView* v = Find(handle);
    if (v == nullptr || v->generation != generation || !v->browser) {
        return;
    }
    v->imageReplies.erase(reply);
    int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        return;  // the image stays missing
    }
    QImage image;
    if (!image.loadFromData(reply->readAll())) {
        return;
    }
    QTextDocument* document = v->browser->document();
    document->addResource(QTextDocument::ImageResource, url, image);
    // Lays the page out again with the image in its place.
    document->markContentsDirty(0, document->characterCount());
    v->browser->viewport()->update();
}

void RequestImage(WindowHandle handle, const QUrl& name) {
    QtView* v = Find(handle);
    if (v == nullptr || !v->browser) {
        return;
    }
    QUrl url = v->pageUrl.isEmpty() ? name : v->pageUrl.resolved(name);
    if (!IsWebUrl(url) || v->requestedImages.size() >= kMaxImagesPerPage) {
        return;
    }
    if (!v->requestedImages.insert(url.toString(QUrl::FullyEncoded)).second) {
        return;  // asked for already (layout asks again and again)
    }
    QNetworkRequest request = RequestFor(url);
    request.setTransferTimeout(static_cast<int>(fetchTimeout.count()));
    QNetworkReply* reply = v->network->get(request);
    FollowAllowedRedirects(reply);
    v->imageReplies.insert(reply);
    std::uint64_t generation = v->generation;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply](qint64 received, qint64) {
                         if (received > kMaxImageBytes) {
                             reply->abort();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::finished, v->browser, [handle, reply, generation, url] {
        ImageFinished(handle, reply, generation, url);
    });
}

void LinkClicked(WindowHandle handle, const QUrl& link) {
    QtView* v = Find(handle);
    if (v == nullptr) {
        return;
    }
    QUrl target = v->pageUrl.isEmpty() ? link : v->pageUrl.resolved(link);
    if (target.hasFragment() && !v->pageUrl.isEmpty() &&
        target.adjusted(QUrl::RemoveFragment) == v->pageUrl.adjusted(QUrl::RemoveFragment)) {
        v->browser->scrollToAnchor(target.fragment());  // within the page: no fetch
        return;
    }
    htmlview::FollowLink(handle, ToU16(target.toString(QUrl::FullyEncoded)));
}

class QtHtmlViewBackend final : public HtmlViewBackend {
public:
    bool IsUiThread() const override {
        QCoreApplication* app = QCoreApplication::instance();
        return app != nullptr && QThread::currentThread() == app->thread();
    }

    bool Attach(WindowHandle view) override {
        QWidget* window = qt::WidgetOf(view);
        if (window == nullptr) {
            return false;
        }
        // Views dropped with the window system lost their browser (and its children) with their
        // windows, without a Detach.
        std::erase_if(Views(), [](const auto& e) { return !IsWindow(WindowHandle{e.first}); });
        auto v = std::make_unique<QtView>();
        v->handle = view;
        v->browser = new PageBrowser(view, window);
        window->setFocusProxy(v->browser);  // the view's focus is the page's
        v->browser->setOpenLinks(false);
        v->browser->setOpenExternalLinks(false);
        v->network = new QNetworkAccessManager(v->browser);
        v->pageTimer = new QTimer(v->browser);
        v->pageTimer->setSingleShot(true);
        QObject::connect(v->pageTimer, &QTimer::timeout, v->browser, [view] {
            QtView* found = Find(view);
            if (found != nullptr && found->page) {
                found->pageTimedOut = true;
                found->page->abort();  // finishes at once, with the flag set
            }
        });
        QObject::connect(v->browser, &QTextBrowser::anchorClicked, v->browser,
                         [view](const QUrl& link) { LinkClicked(view, link); });
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(v->browser);
        window->setFocusProxy(v->browser);
        Views()[view.value] = std::move(v);
        return true;
    }

    void Detach(WindowHandle view) override {
        auto it = Views().find(view.value);
        if (it == Views().end()) {
            return;
        }
        std::unique_ptr<QtView> v = std::move(it->second);
        Views().erase(it);
        if (v->browser) {
            DropFetches(*v);
            // May be inside one of the browser's own signals (a link click); it goes once control
            // is back in the loop, or with its window.
            v->browser->deleteLater();
        }
    }

    void Clear(WindowHandle view) override {
        if (QtView* v = Live(view)) {
            DropFetches(*v);
            v->pageUrl = QUrl();
            v->browser->clear();
        }
    }

    void ShowHtml(WindowHandle view, std::u16string_view html) override {
        if (QtView* v = Live(view)) {
            DropFetches(*v);
            ShowText(*v, QUrl(), ToQString(html), false);
        }
    }

    void Navigate(WindowHandle view, std::u16string_view address, std::uint32_t) override {
        QtView* v = Live(view);
        if (v == nullptr) {
            return;
        }
        DropFetches(*v);
        v->asked.assign(address);
        QUrl url(ToQString(address), QUrl::TolerantMode);
        if (!htmlview::IsFetchableAddress(address) || !IsWebUrl(url)) {
            ShowError(*v, htmlview::PageFailure::kBadAddress, 0);
            return;
        }
        QNetworkReply* reply = v->network->get(RequestFor(url));
        FollowAllowedRedirects(reply);
        v->page = reply;
        std::uint64_t generation = v->generation;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [view, reply, generation](qint64 received, qint64) {
                             QtView* found = Find(view);
                             if (received > kMaxPageBytes && found != nullptr &&
                                 found->generation == generation) {
                                 found->pageTooLarge = true;
                                 reply->abort();
                             }
                         });
        QObject::connect(reply, &QNetworkReply::finished, v->browser,
                         [view, reply, generation] { PageFinished(view, reply, generation); });
        v->pageTimer->start(fetchTimeout);
    }

    std::u16string ShownText(WindowHandle view) const override {
        QtView* v = Find(view);
        return v != nullptr && v->browser ? ToU16(v->browser->toPlainText()) : std::u16string();
    }

private:
    static QtView* Live(WindowHandle view) {
        QtView* v = Find(view);
        return v != nullptr && v->browser ? v : nullptr;
    }
};

}  // namespace

std::unique_ptr<HtmlViewBackend> CreateHtmlViewBackend() {
    if (QCoreApplication::instance() == nullptr) {
        return nullptr;
    }
    return std::make_unique<QtHtmlViewBackend>();
}

namespace qt {

QTextBrowser* HtmlBrowserOf(WindowHandle view) {
    QtView* v = IsWindow(view) ? Find(view) : nullptr;
    return v != nullptr ? v->browser.data() : nullptr;
}

bool HtmlViewFetching(WindowHandle view) {
    QtView* v = IsWindow(view) ? Find(view) : nullptr;
    return v != nullptr && (v->page || !v->imageReplies.empty());
}

void SetHtmlFetchTimeout(std::chrono::milliseconds timeout) {
    fetchTimeout = timeout;
}

}  // namespace qt

}  // namespace platform
