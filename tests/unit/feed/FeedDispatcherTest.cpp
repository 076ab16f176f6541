// The feed dispatcher in the data session without a window, its connection to a loopback peer:
// what each control line sends back, the lists it fills, the program's clock, the server's
// message and the start marker with what it starts in the session.
#include <string>

#include "platform/MainLoop.h"
#include "session/DataSession.h"
#include "session/ReconnectSchedule.h"
#include "tests/support/SessionFixture.h"
#include "tests/unit/feed/LzwTestEncoder.h"

namespace {

class FeedDispatcherTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ConnectPeer();
    }
};

TEST_F(FeedDispatcherTest, ControlLinesSendTheirRepliesAndOtherLinesNothing) {
    struct Case {
        std::string line;
        std::string sent;
    };
    const std::string longEcho(300, 'e');
    const Case cases[] = {
        {"?", "!\r\n"},
        {"?anything after", "!\r\n"},
        {"ECHO START-MARKER", "START-MARKER\r\n"},
        {"ECHO ", "\r\n"},
        {"ECHO " + longEcho, std::string(253, 'e') + "\r\n"},
        {"INFO:   Server A", "TIME\r\n"},
        {"a?ECHO x", ""},  // a quote line, whatever follows
        {"REFRESH-BEGIN", ""},
        {"REFRESH-END", ""},
        {"ECHO", ""},    // the token is "ECHO " with its space
        {"info:x", ""},  // tokens are case-sensitive
        {"XYZ", ""},
        {"TIME:2005", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Dispatch(c.line);
        EXPECT_EQ(Sent(), c.sent);
    }
}

TEST_F(FeedDispatcherTest, EveryNonEmptyLineCountsForTheWatchdog) {
    platform::SetTickCountForTesting(5000);
    Dispatch("XYZ unknown");
    EXPECT_EQ(LastFeedTick, 5000u);
    platform::SetTickCountForTesting(7000);
    char empty[1] = {'\0'};
    FeedDispatcher(empty, 0);
    FeedDispatcher(nullptr, 3);
    EXPECT_EQ(LastFeedTick, 5000u);
}

TEST_F(FeedDispatcherTest, InfoKeepsTheTextAfterItsSpacesCutToTheStrip) {
    Dispatch("INFO:   Server A");
    EXPECT_STREQ(ConnectionInfoText, "Server A");
    Dispatch("INFO:" + std::string(200, 'x'));
    EXPECT_EQ(std::string(ConnectionInfoText), std::string(kMaxInfoText, 'x'));
}

TEST_F(FeedDispatcherTest, ACompressedFrameIsHandledAsItsText) {
    Dispatch(lzwtest::AtFrame("INFO:Server B"));
    EXPECT_STREQ(ConnectionInfoText, "Server B");
    Dispatch(lzwtest::HashFrame("?"));
    EXPECT_EQ(Sent(), "TIME\r\n!\r\n");
    // Unpacked text is never a frame again; a broken frame is dropped.
    Dispatch(lzwtest::AtFrame(lzwtest::AtFrame("?")));
    Dispatch("#ab");
    Dispatch("@\\9");
    EXPECT_EQ(Sent(), "");
}

TEST_F(FeedDispatcherTest, TimeSetsTheProgramsClockInUniversalTime) {
    Dispatch("TIME:20051231235959");
    const platform::SystemTime now = platform::GetSystemTime();
    // The program's clock runs on from the moment it was set.
    if (now.year == 2005) {
        EXPECT_EQ(now.month, 12);
        EXPECT_EQ(now.day, 31);
        EXPECT_EQ(now.hour, 23);
        EXPECT_EQ(now.minute, 59);
        EXPECT_EQ(now.second, 59);
    } else {
        EXPECT_EQ(now.year, 2006);
        EXPECT_EQ(now.second, 0);
    }

    // A short text reads no missing characters and leaves the clock alone.
    platform::ResetSystemTimeForTesting();
    const std::uint16_t realYear = platform::GetSystemTime().year;
    Dispatch("TIME:2005123123595");
    EXPECT_EQ(platform::GetSystemTime().year, realYear);
}

TEST_F(FeedDispatcherTest, MarketTablesGrowByCodeWithoutRegardToCase) {
    Dispatch("SUBSET:Titoli:11A=ALFA|11B=BETA|11A=ALFA2");
    Dispatch("SUBSET:titoli:||11C=GAMMA|no equals|");
    Dispatch("SUBSET:::");  // no name: ignored
    Dispatch("SUBSET:Indici");
    ASSERT_EQ(TableList.Count(), 2);
    EXPECT_STREQ(TableList.KeyAt(0), "Titoli");
    EXPECT_STREQ(TableList.KeyAt(1), "Indici");
    const auto* titoli = static_cast<KeyedList*>(TableList.ObjectAt(0));
    ASSERT_EQ(titoli->Count(), 3);
    EXPECT_STREQ(static_cast<Instrument*>(titoli->ObjectAt(0))->Name(), "ALFA");
    EXPECT_STREQ(titoli->KeyAt(1), "11B");
    EXPECT_STREQ(titoli->KeyAt(2), "11C");
    EXPECT_EQ(static_cast<KeyedList*>(TableList.ObjectAt(1))->Count(), 0);
}

TEST_F(FeedDispatcherTest, SearchAnswersAndExchangesFillTheirLists) {
    Dispatch("ILIST-BEGIN");
    Dispatch("ILIST:3:a=1|b|c=2");
    Dispatch("ILIST:no field after");
    ASSERT_EQ(SearchResults.Count(), 2);
    EXPECT_STREQ(SearchResults.KeyAt(0), "a=1");
    EXPECT_STREQ(SearchResults.KeyAt(1), "c=2");
    Dispatch("ILIST-BEGIN");
    EXPECT_EQ(SearchResults.Count(), 0);

    Dispatch("EXLIST:1=Milano|2=Francoforte");
    Dispatch("EXLIST:|1=Milano||2=Francoforte|");
    ASSERT_EQ(ExchangeList.Count(), 3);
    EXPECT_STREQ(ExchangeList.KeyAt(0), kAnyExchangeItem);
    EXPECT_STREQ(ExchangeList.KeyAt(2), "2=Francoforte");
}

TEST_F(FeedDispatcherTest, ShowMsgHandsTheWindowItsTextCutTo511Characters) {
    Dispatch("SHOWMSG:Mercato chiuso");
    Dispatch("SHOWMSG:" + std::string(600, 'm'));
    EXPECT_EQ(feedView.effects,
              (std::vector<std::string>{"message of 14",
                                        "message of " + std::to_string(kMaxShowMessage)}));
}

TEST_F(FeedDispatcherTest, EveryStartMarkerRestartsTheWatchdogThenSubscribes) {
    IsConnected = true;
    const std::vector<Instrument*> rows = MakeInstruments({"11B=BETA", "11Z=ZETA"});
    // The first marker fills the list (My Securities, as the window shows it).
    feedView.onStartMarker = [&] { feedView.ShowRows(rows); };
    ReconnectFailures = 3;
    ASSERT_FALSE(platform::IsTimerRunning(kWatchdogTimer));
    Dispatch("START-MARKER");
    EXPECT_EQ(feedView.effects, std::vector<std::string>{"start marker"});
    EXPECT_TRUE(platform::IsTimerRunning(kWatchdogTimer));
    EXPECT_EQ(Sent(), "AS-*,+11B?,11Z?\r\n");
    // An answered handshake is no session that held: the failures stay counted.
    EXPECT_EQ(ReconnectFailures, 3);

    // A reconnection's marker: the watchdog the loss stopped watches the new session, and all is
    // subscribed again.
    feedView.onStartMarker = nullptr;
    platform::StopTimer(kWatchdogTimer);
    Dispatch("START-MARKER");
    EXPECT_TRUE(platform::IsTimerRunning(kWatchdogTimer));
    EXPECT_EQ(Sent(), "AS-*,+11B?,11Z?\r\n");
    EXPECT_EQ(ReconnectFailures, 3);
}

}  // namespace
