// The web pane: the browser, the fetches of pages and pictures, the picture fitted to the pane and
// the page's colours kept readable.
#include "ui/WebPane.h"

#include <QBrush>
#include <QByteArray>
#include <QEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "ui/ColourContrast.h"
#include "ui/WebPages.h"

namespace {

// How much a reply may hold unread before it stops reading from the network; the pane reads it
// on every readyRead, so this only bounds a burst.
constexpr qint64 kReplyBufferBytes = 256 * 1024;

// Properties the pane keeps in the document's formats: a picture's own size before it was fitted,
// and the colour a page gave a text before the pane set it aside.
constexpr int kNaturalWidthProperty = QTextFormat::UserProperty + 1;
constexpr int kNaturalHeightProperty = QTextFormat::UserProperty + 2;
constexpr int kPageColourProperty = QTextFormat::UserProperty + 3;

// Text of the page whose colour contrasts less than this with the palette's background it lies
// on is shown in the palette's text colour instead.
constexpr double kReadableContrast = 3.0;

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

std::u16string Encoded(const QUrl& url) {
    return ToU16(url.toString(QUrl::FullyEncoded));
}

bool IsWebUrl(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool HasBrush(const QBrush& brush) {
    return brush.style() != Qt::NoBrush;
}

// Whether the page gave the text at position a background of its own: the text's, its
// paragraph's, a table cell's, a table's or a frame's around it (the body's is the root frame's).
bool PageSetsBackground(QTextDocument* document, const QTextCharFormat& format, int position) {
    if (HasBrush(format.background())) {
        return true;
    }
    QTextCursor cursor(document);
    cursor.setPosition(position);
    if (HasBrush(cursor.block().blockFormat().background())) {
        return true;
    }
    for (QTextFrame* frame = cursor.currentFrame(); frame != nullptr;
         frame = frame->parentFrame()) {
        if (HasBrush(frame->frameFormat().background())) {
            return true;
        }
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            const QTextTableCell cell = table->cellAt(position);
            if (cell.isValid() && HasBrush(cell.format().background())) {
                return true;
            }
        }
    }
    return false;
}

// One pending change of the document's formats, applied after the walk over its fragments.
struct FormatChange {
    int position;
    int length;
    QTextCharFormat format;
};

void Apply(QTextDocument* document, const std::vector<FormatChange>& changes) {
    for (const FormatChange& change : changes) {
        QTextCursor cursor(document);
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
}

// A picture's own size: as the page gave it before the pane fitted it, else its width and height
// attributes, else the picture's (a missing one of the two from the picture's aspect). Empty
// while the picture has not arrived and the page gave no size.
QSizeF NaturalSize(QTextDocument* document, const QTextImageFormat& format) {
    if (format.hasProperty(kNaturalWidthProperty)) {
        return {format.property(kNaturalWidthProperty).toReal(),
                format.property(kNaturalHeightProperty).toReal()};
    }
    QSizeF natural(format.width(), format.height());
    if (natural.width() > 0 && natural.height() > 0) {
        return natural;
    }
    const QImage picture =
        document->resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    const QSizeF own = picture.isNull() ? QSizeF() : picture.deviceIndependentSize();
    if (own.isEmpty()) {
        return {};
    }
    if (natural.width() > 0) {
        return {natural.width(), natural.width() * own.height() / own.width()};
    }
    if (natural.height() > 0) {
        return {natural.height() * own.width() / own.height(), natural.height()};
    }
    return own;
}

// The browser of the pane: pictures and every other resource come through the pane, which
// fetches pictures over the network and reads nothing from local files on a page's behalf.
class PageBrowser final : public QTextBrowser {
public:
    using Loader = std::function<QVariant(int, const QUrl&)>;

    explicit PageBrowser(QWidget* parent) : QTextBrowser(parent) {}

    void SetLoader(Loader loader) { loader_ = std::move(loader); }

    QVariant loadResource(int type, const QUrl& name) override {
        return loader_ ? loader_(type, name) : QVariant(QByteArray());
    }

private:
    Loader loader_;
};

}  // namespace

struct WebPane::Fetch {
    QNetworkReply* reply = nullptr;  // the network manager's child, deleted once finished
    QUrl url;                        // as asked for (a picture: the name the document uses)
    QByteArray body;
    qint64 limit = 0;
    bool tooLarge = false;
    bool redirectRefused = false;
    bool timedOut = false;
};

WebPane::WebPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("webPane"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* browser = new PageBrowser(this);
    browser->SetLoader([this](int type, const QUrl& name) { return LoadResource(type, name); });
    browser_ = browser;
    browser_->setObjectName(QStringLiteral("webBrowser"));
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setUndoRedoEnabled(false);
    browser_->installEventFilter(this);
    connect(browser_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& link) { LinkClicked(link); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    setFocusProxy(browser_);

    network_ = new QNetworkAccessManager(this);
    pageTimer_ = new QTimer(this);
    pageTimer_->setSingleShot(true);
    connect(pageTimer_, &QTimer::timeout, this, [this] {
        if (page_) {
            page_->timedOut = true;
            page_->reply->abort();  // finishes at once, with the flag set
        }
    });
}

WebPane::~WebPane() {
    DropFetches();
    static_cast<PageBrowser*>(browser_)->SetLoader(nullptr);
}

void WebPane::ShowPage(std::u16string_view loadingHtml, std::optional<std::u16string_view> address,
                       std::uint32_t flags, bool fitPicture) {
    Clear();
    fitPicture_ = fitPicture;
    ShowHtml(ToQString(loadingHtml), QUrl());
    if (address) {
        Navigate(*address, flags);
    }
}

void WebPane::ShowPage(const WebPageRequest& request) {
    ShowPage(request.loadingHtml,
             request.address ? std::optional<std::u16string_view>(*request.address) : std::nullopt,
             request.flags, request.fitPicture);
}

void WebPane::Clear() {
    DropFetches();
    address_.clear();
    pageUrl_ = QUrl();
    fitPicture_ = false;
    browser_->clear();
}

std::u16string WebPane::Address() const {
    return address_;
}

std::uint32_t WebPane::NavigationFlags() const {
    return flags_;
}

int WebPane::NavigationCount() const {
    return navigations_;
}

std::u16string WebPane::ShownText() const {
    return ToU16(browser_->document()->toPlainText().trimmed());
}

bool WebPane::Fetching() const {
    return page_ != nullptr || !pictures_.empty();
}

void WebPane::SetFetchTimeout(int milliseconds) {
    fetchTimeoutMs_ = std::max(1, milliseconds);
}

bool WebPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == browser_) {
        if (event->type() == QEvent::Resize) {
            FitPicture();
        } else if (event->type() == QEvent::PaletteChange) {
            KeepTextReadable();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WebPane::Navigate(std::u16string_view address, std::uint32_t flags) {
    DropFetches();
    address_.assign(address);
    flags_ = flags;
    ++navigations_;
    const QUrl url(ToQString(address), QUrl::TolerantMode);
    if (!IsFetchableAddress(address) || !IsWebUrl(url)) {
        ShowError(PageFailure::kBadAddress, 0);
        return;
    }
    Fetch* fetch = StartFetch(url, kMaxPageBytes);
    page_.reset(fetch);
    pageTimer_->start(fetchTimeoutMs_);
}

void WebPane::DropFetches() {
    pageTimer_->stop();
    std::vector<QNetworkReply*> replies;
    if (page_) {
        replies.push_back(page_->reply);
    }
    for (const auto& [reply, fetch] : pictures_) {
        replies.push_back(reply);
    }
    page_.reset();
    pictures_.clear();
    requestedPictures_.clear();
    arrivedPictures_.clear();
    // Disconnected first: what an aborted reply still signals reaches nothing of the pane.
    for (QNetworkReply* reply : replies) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

WebPane::Fetch* WebPane::StartFetch(const QUrl& url, std::int64_t limit) {
    QNetworkRequest request(url);
    // Each redirect is let through below, by the pane's own check.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Lirnato"));
    request.setTransferTimeout(fetchTimeoutMs_);

    auto* fetch = new Fetch;
    fetch->url = url;
    fetch->limit = limit;
    QNetworkReply* reply = network_->get(request);
    fetch->reply = reply;
    reply->setReadBufferSize(kReplyBufferBytes);

    connect(reply, &QNetworkReply::redirected, this, [fetch, reply](const QUrl& target) {
        const QUrl from = reply->url();
        const QUrl to = from.resolved(target);
        if (IsWebUrl(to) && IsAllowedRedirect(Encoded(from), Encoded(to))) {
            fetch->body.clear();
            emit reply->redirectAllowed();
        } else {
            fetch->redirectRefused = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [fetch, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > fetch->limit) {
            fetch->tooLarge = true;  // said so at the start: nothing of it is read
            reply->abort();
        }
    });
    // Reads as the data comes, never more than one byte past the limit: at the limit the fetch
    // stops, whatever the server still has to send.
    connect(reply, &QIODevice::readyRead, this, [fetch, reply] {
        const qint64 room = fetch->limit + 1 - fetch->body.size();
        if (room > 0) {
            fetch->body += reply->read(room);
        }
        if (fetch->body.size() > fetch->limit) {
            fetch->tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { FetchFinished(reply); });
    return fetch;
}

void WebPane::FetchFinished(QNetworkReply* reply) {
    reply->disconnect(this);  // its fetch goes below
    reply->deleteLater();
    std::unique_ptr<Fetch> fetch;
    const bool isPage = page_ && page_->reply == reply;
    if (isPage) {
        fetch = std::move(page_);
        pageTimer_->stop();
    } else if (auto it = pictures_.find(reply); it != pictures_.end()) {
        fetch = std::move(it->second);
        pictures_.erase(it);
    } else {
        return;
    }
    if (!fetch->tooLarge && reply->isOpen() && reply->bytesAvailable() > 0) {
        const qint64 room = fetch->limit + 1 - fetch->body.size();
        fetch->body += reply->read(std::max<qint64>(room, 0));
        fetch->tooLarge = fetch->body.size() > fetch->limit;
    }
    if (isPage) {
        PageArrived(*fetch);
    } else {
        PictureArrived(*fetch);
    }
}

void WebPane::PageArrived(Fetch& fetch) {
    QNetworkReply* reply = fetch.reply;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (fetch.tooLarge) {
        ShowError(PageFailure::kTooLarge, 0);
        return;
    }
    if (fetch.redirectRefused) {
        ShowError(PageFailure::kUnreachable, 0);
        return;
    }
    // The pane's own clock, or the transfer's, which cancels a reply that stays silent.
    if (fetch.timedOut || error == QNetworkReply::OperationCanceledError ||
        error == QNetworkReply::TimeoutError) {
        ShowError(PageFailure::kTimedOut, 0);
        return;
    }
    if (status >= 400) {
        ShowError(PageFailure::kHttpStatus, status);
        return;
    }
    // Only a success is a page: a redirect that was not followed (too many of them) or an answer
    // of no page at all leaves it unreached.
    if (error != QNetworkReply::NoError || status < 200 || status >= 300) {
        ShowError(PageFailure::kUnreachable, 0);
        return;
    }
    const QByteArray type = reply->rawHeader("Content-Type");
    const std::string_view typeText(type.constData(), static_cast<std::size_t>(type.size()));
    const std::string_view body(fetch.body.constData(),
                                static_cast<std::size_t>(fetch.body.size()));
    const QUrl address = reply->url();  // after the redirects
    switch (KindOfPage(typeText)) {
        case PageKind::kPicture: {
            QImage picture;
            if (picture.loadFromData(fetch.body)) {
                arrivedPictures_[address.toString(QUrl::FullyEncoded)] = picture;
            }
            ShowHtml(QStringLiteral("<html><body><img src=\"%1\"></body></html>")
                         .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped()),
                     address);
            break;
        }
        case PageKind::kPlainText:
            ShowPlainText(ToQString(DecodePageBody(typeText, body)), address);
            break;
        case PageKind::kHtml:
            ShowHtml(ToQString(DecodePageBody(typeText, body)), address);
            break;
    }
}

void WebPane::PictureArrived(Fetch& fetch) {
    QNetworkReply* reply = fetch.reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (fetch.tooLarge || fetch.redirectRefused || reply->error() != QNetworkReply::NoError ||
        status >= 400) {
        return;  // the picture stays missing
    }
    QImage picture;
    if (!picture.loadFromData(fetch.body)) {
        return;
    }
    QTextDocument* document = browser_->document();
    document->addResource(QTextDocument::ImageResource, fetch.url, picture);
    // Lays the page out again with the picture in its place.
    document->markContentsDirty(0, document->characterCount());
    FitPicture();
    browser_->viewport()->update();
}

void WebPane::ShowError(PageFailure failure, int httpStatus) {
    ShowHtml(ToQString(ErrorPageHtml(address_, failure, httpStatus)), QUrl());
}

void WebPane::ShowHtml(const QString& html, const QUrl& base) {
    pageUrl_ = base;
    QTextDocument* document = browser_->document();
    document->setBaseUrl(base);
    browser_->setHtml(html);
    document->setBaseUrl(base);
    Shown();
}

void WebPane::ShowPlainText(const QString& text, const QUrl& base) {
    pageUrl_ = base;
    browser_->setPlainText(text);
    browser_->document()->setBaseUrl(base);
    Shown();
}

void WebPane::Shown() {
    browser_->verticalScrollBar()->setValue(0);
    KeepTextReadable();
    FitPicture();
}

QVariant WebPane::LoadResource(int type, const QUrl& name) {
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        return {};  // inside the page itself: Qt reads it
    }
    if (type == QTextDocument::ImageResource) {
        const QUrl url = pageUrl_.isEmpty() ? name : pageUrl_.resolved(name);
        if (auto it = arrivedPictures_.find(url.toString(QUrl::FullyEncoded));
            it != arrivedPictures_.end()) {
            return it->second;
        }
        RequestPicture(url);
    }
    // Not null, so that the document does not go on to read a local file of that name; a picture
    // that arrives later replaces it.
    return QVariant(QByteArray());
}

void WebPane::RequestPicture(const QUrl& url) {
    if (!IsWebUrl(url) || requestedPictures_.size() >= kMaxPicturesPerPage) {
        return;
    }
    if (!requestedPictures_.insert(url.toString(QUrl::FullyEncoded)).second) {
        return;  // asked for already
    }
    Fetch* fetch = StartFetch(url, kMaxPictureBytes);
    pictures_[fetch->reply].reset(fetch);
}

void WebPane::LinkClicked(const QUrl& link) {
    const QUrl target = pageUrl_.isEmpty() ? link : pageUrl_.resolved(link);
    const std::u16string page = pageUrl_.isEmpty() ? std::u16string() : Encoded(pageUrl_);
    switch (ActionForLink(page, Encoded(target))) {
        case LinkAction::kScrollToAnchor:
            browser_->scrollToAnchor(target.fragment());
            break;
        case LinkAction::kFollow:
            Navigate(Encoded(target), flags_);
            break;
        case LinkAction::kRefuse:
            break;
    }
}

void WebPane::FitPicture() {
    if (!fitPicture_) {
        return;
    }
    QTextDocument* document = browser_->document();
    struct Picture {
        int position;
        QTextImageFormat format;
        QSizeF natural;  // empty while unknown
    };
    std::vector<Picture> pictures;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat()) {
                const QTextImageFormat format = fragment.charFormat().toImageFormat();
                pictures.push_back({fragment.position(), format, NaturalSize(document, format)});
            }
        }
    }
    // The largest picture is the page's content; the others keep their sizes.
    const Picture* largest = nullptr;
    for (const Picture& picture : pictures) {
        const qreal area = picture.natural.width() * picture.natural.height();
        if (!picture.natural.isEmpty() &&
            (largest == nullptr || area > largest->natural.width() * largest->natural.height())) {
            largest = &picture;
        }
    }
    // The width the page has whether or not a scroll bar shows, so that fitting never makes the
    // bar come and go.
    const int scrollBar = browser_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                         browser_->verticalScrollBar());
    const qreal width =
        browser_->contentsRect().width() - scrollBar - 2 * document->documentMargin() - 2;
    std::vector<FormatChange> changes;
    for (const Picture& picture : pictures) {
        if (picture.natural.isEmpty()) {
            continue;
        }
        QSizeF size = picture.natural;
        if (&picture == largest && width >= 1) {
            size = QSizeF(width, picture.natural.height() * width / picture.natural.width());
        }
        if (std::abs(picture.format.width() - size.width()) < 0.5 &&
            std::abs(picture.format.height() - size.height()) < 0.5) {
            continue;
        }
        QTextImageFormat format = picture.format;
        format.setProperty(kNaturalWidthProperty, picture.natural.width());
        format.setProperty(kNaturalHeightProperty, picture.natural.height());
        format.setWidth(size.width());
        format.setHeight(size.height());
        changes.push_back({picture.position, 1, format});
    }
    Apply(document, changes);
}

void WebPane::KeepTextReadable() {
    QTextDocument* document = browser_->document();
    const QColor background = browser_->palette().color(QPalette::Base);
    std::vector<FormatChange> changes;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) {
                continue;
            }
            QTextCharFormat format = fragment.charFormat();
            const bool setAside = format.hasProperty(kPageColourProperty);
            const QBrush own = setAside ? format.property(kPageColourProperty).value<QBrush>()
                                        : format.foreground();
            if (!HasBrush(own)) {
                continue;
            }
            const bool readable = PageSetsBackground(document, format, fragment.position()) ||
                                  ContrastRatio(own.color(), background) >= kReadableContrast;
            if (readable && setAside) {
                format.setForeground(own);
                format.clearProperty(kPageColourProperty);
            } else if (!readable && !setAside) {
                format.setProperty(kPageColourProperty, own);
                format.clearForeground();
            } else {
                continue;
            }
            changes.push_back({fragment.position(), fragment.length(), format});
        }
    }
    Apply(document, changes);
}
