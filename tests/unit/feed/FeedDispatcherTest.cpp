// The feed dispatcher in the data session without a window, its connection to a loopback peer:
// what each control line sends back, the lists it fills and their limits, the program's clock, the
// server's message and the start marker with what it starts in the session.
#include <functional>
#include <string>

#include "platform/Log.h"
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

// The lists a server fills, filled past their limits, with the log's warnings counted.
class FeedListLimitTest : public FeedDispatcherTest {
protected:
    void SetUp() override {
        FeedDispatcherTest::SetUp();
        logged.clear();
        platform::SetLogSinkForTesting([](std::string_view line) { logged += line; });
    }
    void TearDown() override {
        platform::SetLogSinkForTesting(nullptr);
        FeedDispatcherTest::TearDown();
    }

    // "<head><item 0>|<item 1>|..." with count items made by item(i).
    static std::string ListLine(const std::string& head, int count,
                                const std::function<std::string(int)>& item) {
        std::string line = head;
        for (int i = 0; i < count; ++i) {
            line += item(i) + "|";
        }
        return line;
    }

    static int Warnings() {
        int count = 0;
        for (std::size_t at = logged.find("warning: feed:"); at != std::string::npos;
             at = logged.find("warning: feed:", at + 1)) {
            ++count;
        }
        return count;
    }

    static int TableCount(int n) {
        const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(n));
        return table != nullptr ? table->Count() : -1;
    }

    static inline std::string logged;
};

TEST_F(FeedListLimitTest, EachListStopsAtItsLimitAndSaysSoOncePerSession) {
    struct Case {
        const char* label;
        std::vector<std::string> lines;  // sent twice
        std::function<int()> count;
        int limit;
    };
    auto code = [](int i) { return "11C" + std::to_string(i) + "=TITOLO " + std::to_string(i); };
    std::vector<std::string> tables;
    for (int i = 0; i < kMaxTables + 5; ++i) {
        tables.push_back("SUBSET:Tabella " + std::to_string(i) + ":" + code(i));
    }
    const Case cases[] = {
        {"tables", tables, [] { return TableList.Count(); }, kMaxTables},
        {"one table's instruments",
         {ListLine("SUBSET:Enorme:", kMaxTableInstruments + 10, code)},
         [] { return TableCount(0); },
         kMaxTableInstruments},
        {"search results",
         {"ILIST-BEGIN", ListLine("ILIST:9:", kMaxSearchResults + 10, code)},
         [] { return SearchResults.Count(); },
         kMaxSearchResults},
        {"exchanges",
         {ListLine("EXLIST:", kMaxExchanges + 10, code)},
         [] { return ExchangeList.Count(); },
         kMaxExchanges},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetFeedState();
        logged.clear();
        for (int round = 0; round < 2; ++round) {
            for (const std::string& line : c.lines) {
                Dispatch(line);
            }
        }
        EXPECT_EQ(c.count(), c.limit);
        EXPECT_EQ(Warnings(), 1) << logged;
    }
    // A table known already still takes what is new, whatever the case of its name.
    ResetFeedState();
    for (const std::string& line : tables) {
        Dispatch(line);
    }
    Dispatch("SUBSET:TABELLA 0:11NUOVO=NUOVO");
    EXPECT_EQ(TableCount(0), 2);
    EXPECT_EQ(TableList.Find("Tabella " + std::to_string(kMaxTables)), -1);
}

TEST_F(FeedListLimitTest, AllTablesTogetherStopAtTheirLimitUntilReleased) {
    const int tables = kMaxInstruments / kMaxTableInstruments;
    for (int t = 0; t <= tables; ++t) {
        Dispatch(ListLine("SUBSET:T" + std::to_string(t) + ":", kMaxTableInstruments, [t](int i) {
            return std::to_string(t) + "X" + std::to_string(i) + "=N";
        }));
    }
    ASSERT_EQ(TableList.Count(), tables + 1);
    EXPECT_EQ(TableCount(tables - 1), kMaxTableInstruments);
    EXPECT_EQ(TableCount(tables), 0);
    EXPECT_EQ(Warnings(), 1) << logged;
    EXPECT_NE(logged.find("together"), std::string::npos) << logged;

    // A login's new session starts from empty tables, and they fill again.
    StartFeedSession(true);
    EXPECT_EQ(TableList.Count(), 0);
    Dispatch("SUBSET:T0:11A=ALFA|11B=BETA");
    EXPECT_EQ(TableCount(0), 2);
}

TEST_F(FeedListLimitTest, AReconnectionKeepsTheTablesAndMayWarnAgain) {
    const std::string full = ListLine("SUBSET:Enorme:", kMaxTableInstruments + 1,
                                      [](int i) { return "11C" + std::to_string(i) + "=N"; });
    Dispatch(full);
    EXPECT_EQ(Warnings(), 1);
    StartFeedSession(false);
    EXPECT_EQ(TableCount(0), kMaxTableInstruments);
    Dispatch(full);
    Dispatch(full);
    EXPECT_EQ(TableCount(0), kMaxTableInstruments);
    EXPECT_EQ(Warnings(), 2) << logged;
}

TEST_F(FeedListLimitTest, OverlongItemsAreSkippedAsMalformed) {
    const std::string longest = "11L=" + std::string(kMaxListItem - 4, 'n');
    const std::string over = "11O=" + std::string(kMaxListItem - 3, 'n');
    Dispatch("SUBSET:Titoli:" + over + "|" + longest + "|11B=BETA");
    Dispatch("SUBSET:" + std::string(kMaxListItem + 1, 'T') + ":11C=GAMMA");
    ASSERT_EQ(TableList.Count(), 1);
    EXPECT_EQ(TableCount(0), 2);
    EXPECT_STREQ(static_cast<KeyedList*>(TableList.ObjectAt(0))->KeyAt(0), "11L");

    Dispatch("ILIST-BEGIN");
    Dispatch("ILIST:3:" + over + "|" + longest);
    ASSERT_EQ(SearchResults.Count(), 1);
    EXPECT_EQ(SearchResults.KeyAt(0), longest);

    Dispatch("EXLIST:1=Milano|" + over);
    EXPECT_EQ(ExchangeList.Count(), 2);
    EXPECT_EQ(Warnings(), 0);
}

}  // namespace
