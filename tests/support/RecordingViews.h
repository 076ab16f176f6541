// The window as the feed and the session see it, for their tests: a FeedView whose rows and
// details the test sets, and a SessionView that keeps every effect (progress texts, boxes,
// questions, pages, the login's start and end, the cursor, the connection's state as the status
// line would say it) and answers questions and the browser as the test says. UI thread only.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "feed/FeedView.h"
#include "session/DataSession.h"
#include "session/ReconnectSchedule.h"
#include "session/SessionCommands.h"
#include "session/SessionView.h"

class RecordingFeedView final : public FeedView {
public:
    void ShowQuoteLine(const char* line, int length) override {
        effects.push_back("quote " + std::string(line, static_cast<std::size_t>(length)));
    }
    RowRange VisibleRows() override { return visible; }
    Instrument* RowInstrument(int row) override {
        return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : nullptr;
    }
    Instrument* ShownDetailsInstrument() override { return details; }
    bool RowsShownWithDetails() override { return rowsWithDetails; }
    std::vector<std::string> WatchedCodes() override { return watched; }
    void ShowStartMarker() override {
        effects.emplace_back("start marker");
        if (onStartMarker) {
            onStartMarker();
        }
    }
    void ShowConnectionInfo() override {
        effects.push_back("info " + std::string(ConnectionInfoText));
    }
    void ShowServerMessage(std::u16string_view text) override {
        effects.push_back("message of " + std::to_string(text.size()));
    }
    void ShowSearchResults() override {
        effects.push_back("search results " + std::to_string(SearchResults.Count()));
    }

    // Rows to show, all of them visible (the test may narrow visible afterwards).
    void ShowRows(std::vector<Instrument*> shown) {
        rows = std::move(shown);
        visible = {0, static_cast<int>(rows.size())};
    }

    std::vector<std::string> effects;
    std::vector<Instrument*> rows;
    RowRange visible;
    Instrument* details = nullptr;
    bool rowsWithDetails = false;
    std::vector<std::string> watched;
    std::function<void()> onStartMarker;
};

class RecordingSessionView final : public SessionView {
public:
    struct Box {
        std::u16string text;
        std::u16string caption;
        MessageKind kind;
    };

    bool FirstTableShown() override { return firstTableShown; }
    void ShowStatus(std::u16string_view text) override {
        statuses.emplace_back(text);
        if (onStatus) {
            onStatus(text);
        }
    }
    void ShowMessage(std::u16string_view text, std::u16string_view caption,
                     MessageKind kind) override {
        boxes.push_back({std::u16string(text), std::u16string(caption), kind});
    }
    bool AskYesNo(std::u16string_view text, std::u16string_view caption) override {
        boxes.push_back({std::u16string(text), std::u16string(caption), MessageKind::kQuestion});
        return answerYes;
    }
    bool OpenPageInBrowser(const char* address) override {
        pages.emplace_back(address != nullptr ? address : "");
        return browserStarts;
    }
    void ShowAddressToCopy(std::u16string_view text, std::u16string_view caption,
                           std::u16string_view address) override {
        boxes.push_back({std::u16string(text) + u"\n" + std::u16string(address),
                         std::u16string(caption), MessageKind::kInformation});
    }
    void ShowLoginStarted() override { events.emplace_back("login started"); }
    void ShowLoginEnded() override { events.emplace_back("login ended"); }
    void ShowBusy(bool busy) override { events.emplace_back(busy ? "busy" : "not busy"); }
    void ShowSessionUp(bool newSession) override {
        events.emplace_back(newSession ? "new session up" : "session resumed");
    }
    void ShowConnectionState() override { lines.push_back(StatusLine()); }
    void CloseWebView() override { events.emplace_back("web view closed"); }
    void HideWindow() override { events.emplace_back("hidden"); }

    // What a status line shows for the state now: the server while connected, the reconnection's
    // wait while one waits, else that the program is disconnected.
    static std::u16string StatusLine() {
        if (IsConnected) {
            const std::string info = ConnectionInfoText;
            return u"Connesso a " + std::u16string(info.begin(), info.end());
        }
        if (ReconnectWaiting) {
            return ReconnectWaitText();
        }
        return u"Disconnesso";
    }

    bool firstTableShown = false;
    bool answerYes = false;
    bool browserStarts = true;
    std::vector<std::u16string> statuses;
    std::vector<Box> boxes;
    std::vector<std::string> pages;
    std::vector<std::string> events;
    std::vector<std::u16string> lines;  // the status line at each ShowConnectionState
    // Runs inside ShowStatus, as what the user does while the login shows its progress.
    std::function<void(std::u16string_view)> onStatus;
};
