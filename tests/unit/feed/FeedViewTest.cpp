// The feed on its own: the dispatcher and the subscriptions with a recording FeedView and DataLink
// in place of the shell and the data session, so that every effect the feed has above it is seen
// at the interface, and with the blank stand-ins, which take every line without a screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Instrument.h"
#include "core/MainWindow.h"
#include "feed/DataLink.h"
#include "feed/FeedDispatcher.h"
#include "feed/FeedView.h"
#include "feed/Subscriptions.h"
#include "platform/TickCount.h"

namespace {

class RecordingView final : public FeedView {
public:
    void ShowQuoteLine(const char* line, int length) override {
        effects.push_back("quote " + std::string(line, static_cast<std::size_t>(length)));
    }
    RowRange VisibleRows() override { return {0, static_cast<int>(rows.size())}; }
    Instrument* RowInstrument(int row) override {
        return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : nullptr;
    }
    Instrument* ShownDetailsInstrument() override { return details; }
    void ShowStartMarker(platform::WindowHandle) override { effects.emplace_back("start marker"); }
    void ShowConnectionInfo() override {
        effects.push_back("info " + std::string(ConnectionInfoText));
    }
    void ShowServerMessage(std::u16string_view text) override {
        effects.push_back("message of " + std::to_string(text.size()));
    }

    std::vector<std::string> effects;
    std::vector<Instrument*> rows;
    Instrument* details = nullptr;
};

class RecordingLink final : public DataLink {
public:
    void SendCommand(const char* text) override { sent += text; }
    bool IsSessionUp() override { return up; }

    std::string sent;
    bool up = true;
};

class FeedViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFeedState();
        ResetSubscriptions();
        SetFeedView(&view);
        SetDataLink(&link);
        platform::SetTickCountForTesting(1000);
    }
    void TearDown() override {
        SetFeedView(nullptr);
        SetDataLink(nullptr);
        ResetFeedState();
        ResetSubscriptions();
        platform::UseRealTickCount();
    }

    void Dispatch(std::string line) {
        FeedDispatcher(MainWindow, line.data(), static_cast<int>(line.size()));
    }

    RecordingView view;
    RecordingLink link;
};

TEST_F(FeedViewTest, EveryEffectAboveTheFeedGoesThroughItsView) {
    struct Case {
        std::string line;
        std::vector<std::string> effects;
        std::string sent;
    };
    const Case cases[] = {
        {"a11X r12C", {"quote a11X r12C"}, ""},
        {"INFO: Server A", {"info Server A"}, "TIME\r\n"},
        {"SHOWMSG:" + std::string(600, 'm'), {"message of 511"}, ""},
        // No rows and no details instrument shown: the full subscription drops every code.
        {"START-MARKER", {"start marker"}, "AS-*\r\n"},
        {"?", {}, "!\r\n"},
        {"SUBSET:Tabella:11A=Alfa|11B=Beta", {}, ""},
        {"XYZ", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Dispatch(c.line);
        EXPECT_EQ(view.effects, c.effects);
        EXPECT_EQ(link.sent, c.sent);
        view.effects.clear();
        link.sent.clear();
    }
    // What the feed keeps is its own, whatever the view does with it.
    EXPECT_EQ(TableList.Count(), 1);
    EXPECT_STREQ(ConnectionInfoText, "Server A");
}

TEST_F(FeedViewTest, SubscriptionsFollowTheRowsAndTheDetailsTheViewShows) {
    Instrument alpha("11A=Alfa");
    Instrument beta("11B=Beta");
    view.rows = {&alpha, &beta};
    Subscribe(true);
    EXPECT_EQ(link.sent, "AS-*,+11A?,11B?\r\n");

    link.sent.clear();
    Instrument gamma("11C=Gamma");
    view.details = &gamma;
    Subscribe(false);
    EXPECT_EQ(link.sent, "AS-11A,11B,+11C!\r\n");

    // Without a session nothing goes out.
    link.sent.clear();
    link.up = false;
    view.details = nullptr;
    Subscribe(true);
    EXPECT_EQ(link.sent, "");
}

TEST_F(FeedViewTest, WithTheBlankStandInsEveryLineIsTakenWithoutAScreen) {
    SetFeedView(nullptr);
    SetDataLink(nullptr);
    for (std::string line : {"a11X r12C", "INFO: x", "START-MARKER", "SHOWMSG:hello", "?",
                             "ILIST-BEGIN", "ILIST:1:11A=Alfa|11B", "ILIST-END"}) {
        SCOPED_TRACE(line);
        Dispatch(line);
    }
    EXPECT_EQ(SearchResults.Count(), 1);
    EXPECT_FALSE(CurrentDataLink().IsSessionUp());
    EXPECT_EQ(CurrentFeedView().ShownDetailsInstrument(), nullptr);
}

}  // namespace
