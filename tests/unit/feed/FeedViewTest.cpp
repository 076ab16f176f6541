// The feed on its own: the dispatcher and the subscriptions with a recording FeedView and DataLink
// in place of the window and the data session, so that every effect the feed has above it is seen
// at the interface, and with the blank stand-ins, which take every line without a screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/DataLink.h"
#include "feed/FeedDispatcher.h"
#include "feed/FeedView.h"
#include "feed/Subscriptions.h"
#include "platform/TickCount.h"
#include "platform/null/NullMainLoop.h"
#include "tests/support/RecordingViews.h"

namespace {

class RecordingLink final : public DataLink {
public:
    void SendCommand(const char* text) override { sent += text; }
    bool IsSessionUp() override { return up; }
    void StartMarkerReached() override { ++startMarkers; }

    std::string sent;
    bool up = true;
    int startMarkers = 0;
};

class FeedViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::null::ResetMainLoop());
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
        EXPECT_TRUE(platform::null::ResetMainLoop());
    }

    static void Dispatch(std::string line) {
        FeedDispatcher(line.data(), static_cast<int>(line.size()));
    }

    // What one subscription pass sends, and forgets it.
    std::string Pass(bool full) {
        link.sent.clear();
        Subscribe(full);
        return link.sent;
    }

    RecordingFeedView view;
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
        {"ILIST-BEGIN", {}, ""},
        {"ILIST:1:11A=Alfa", {}, ""},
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
    EXPECT_EQ(link.startMarkers, 1);  // the session heard of the start marker too

    // The end of a search answer is shown once the line's handling has returned.
    Dispatch("ILIST-END");
    EXPECT_TRUE(view.effects.empty());
    EXPECT_EQ(platform::null::RunQueued(), 1);
    EXPECT_EQ(view.effects, std::vector<std::string>{"search results 1"});
}

// One pass after another as the screen changes: the details' instrument with "!", the rows
// beside it with "?" in a wide window, a code moving between the two asked for again.
TEST_F(FeedViewTest, SubscriptionsFollowTheRowsAndTheDetailsTheViewShows) {
    Instrument alpha("11A=Alfa");
    Instrument beta("11B=Beta");
    Instrument gamma("11C=Gamma");
    view.ShowRows({&alpha, &beta});
    EXPECT_EQ(Pass(true), "AS-*,+11A?,11B?\r\n");

    struct Step {
        const char* what;
        Instrument* details;
        bool rowsWithDetails;
        bool full;
        const char* sent;
    };
    const Step steps[] = {
        {"the details alone take the list's place", &gamma, false, false, "AS-11A,11B,+11C!\r\n"},
        {"nothing changed", &gamma, false, false, ""},
        {"the list comes back beside them", &gamma, true, false, "AS+11A?,11B?\r\n"},
        {"a full pass asks for all, details first", &gamma, true, true, "AS-*,+11C!,11A?,11B?\r\n"},
        {"a row's instrument in the details: once, with its book", &beta, true, false,
         "AS-11C,+11B!\r\n"},
        {"the same in full", &beta, true, true, "AS-*,+11B!,11A?\r\n"},
        {"the details close: the row is asked for as a row again", nullptr, true, false,
         "AS+11B?\r\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        view.details = step.details;
        view.rowsWithDetails = step.rowsWithDetails;
        EXPECT_EQ(Pass(step.full), step.sent);
    }

    // Without a session nothing goes out.
    link.up = false;
    EXPECT_EQ(Pass(true), "");
}

TEST_F(FeedViewTest, WithTheBlankStandInsEveryLineIsTakenWithoutAScreen) {
    SetFeedView(nullptr);
    SetDataLink(nullptr);
    for (std::string line : {"a11X r12C", "INFO: x", "START-MARKER", "SHOWMSG:hello", "?",
                             "ILIST-BEGIN", "ILIST:1:11A=Alfa|11B", "ILIST-END"}) {
        SCOPED_TRACE(line);
        Dispatch(line);
    }
    platform::null::RunUntilIdle();
    EXPECT_EQ(SearchResults.Count(), 1);
    EXPECT_FALSE(CurrentDataLink().IsSessionUp());
    EXPECT_EQ(CurrentFeedView().ShownDetailsInstrument(), nullptr);
    EXPECT_FALSE(CurrentFeedView().RowsShownWithDetails());
}

}  // namespace
