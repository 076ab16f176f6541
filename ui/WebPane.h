// The web pane: the window's view of the chart, news, alert-list and help pages. A QTextBrowser
// that shows HTML text handed to it (the loading texts) and fetches http and https pages itself.
//
// Fetching: redirects only as IsAllowedRedirect lets them (never from https to http), at most
// kMaxRedirects; at most kMaxPageBytes of a page are read, the fetch stops there; a time-out;
// the page read in its character set (ui/WebPageText); its pictures fetched over the network into
// the document (never from local files), at most kMaxPicturesPerPage. Whatever can't be fetched
// shows the Italian error page. Every clear, text or navigation drops the fetches before it, so a
// slow page never replaces the one asked for after it. Links: a web address is followed in the
// pane, a place on the page scrolls there, anything else is refused (ActionForLink).
//
// Looks: the page fills the pane, in the palette's Base and Text colours unless it sets its own; a
// text colour of the page that would not read on the palette's background (navy on a dark
// palette) gives way to the palette's. A page shown to fit its picture (the chart) shows its
// largest picture across the pane's width, keeping its aspect, and follows resizes.
//
// objectNames: "webPane" (this widget), "webBrowser" (the browser inside it).
#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ui/WebPageText.h"

struct WebPageRequest;

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;
class QTimer;

class WebPane final : public QWidget {
    Q_OBJECT

public:
    explicit WebPane(QWidget* parent = nullptr);
    ~WebPane() override;

    // Clears the pane, shows loadingHtml, then navigates to address with flags (kept; they do not
    // change the fetch). Without an address the loading text stays alone. An address the pane
    // does not fetch shows the error page at once; a fetch that fails shows it when it ends.
    // fitPicture: the pages of this navigation and the links followed from them show their
    // largest picture across the pane's width (the chart).
    void ShowPage(std::u16string_view loadingHtml, std::optional<std::u16string_view> address,
                  std::uint32_t flags, bool fitPicture = false);

    // The same for a page of ui/WebPages (ChartPageRequest, NewsPageRequest, ...).
    void ShowPage(const WebPageRequest& request);

    // Shows nothing, drops every fetch and forgets the address.
    void Clear();

    // The address of the latest navigation (by ShowPage or a followed link); empty before the
    // first and after a clear.
    std::u16string Address() const;

    // The flags of the latest navigation (a followed link keeps those of the one before); 0 before
    // the first.
    std::uint32_t NavigationFlags() const;

    // How many navigations the pane has made, followed links included.
    int NavigationCount() const;

    // What the pane shows now, as plain text (no tags; non-breaking spaces as spaces, line breaks
    // as "\n"), without white space around it.
    std::u16string ShownText() const;

    // Whether the page or one of its pictures is still being fetched.
    bool Fetching() const;

    // How long a page (and each picture) may take before it counts as not answered;
    // kDefaultFetchTimeoutMs unless set. A value below 1 counts as 1. Applies from the next fetch.
    void SetFetchTimeout(int milliseconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Fetch;

    void Navigate(std::u16string_view address, std::uint32_t flags);
    void DropFetches();
    Fetch* StartFetch(const QUrl& url, std::int64_t limit);
    void FetchFinished(QNetworkReply* reply);
    void PageArrived(Fetch& fetch);
    void PictureArrived(Fetch& fetch);
    void ShowError(PageFailure failure, int httpStatus);
    void ShowHtml(const QString& html, const QUrl& base);
    void ShowPlainText(const QString& text, const QUrl& base);
    void Shown();
    QVariant LoadResource(int type, const QUrl& name);
    void RequestPicture(const QUrl& url);
    void LinkClicked(const QUrl& link);
    void FitPicture();
    void KeepTextReadable();

    QTextBrowser* browser_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;
    QTimer* pageTimer_ = nullptr;
    int fetchTimeoutMs_ = kDefaultFetchTimeoutMs;

    std::u16string address_;  // of the latest navigation
    std::uint32_t flags_ = 0;
    int navigations_ = 0;
    bool fitPicture_ = false;
    QUrl pageUrl_;  // of the page shown; empty for text handed in

    std::unique_ptr<Fetch> page_;
    std::map<QNetworkReply*, std::unique_ptr<Fetch>> pictures_;
    std::set<QString> requestedPictures_;
    std::map<QString, QImage> arrivedPictures_;  // a picture page's own picture, by address
};
