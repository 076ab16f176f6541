// End to end: a server that fills the program's lists without measure (lirnato-sim's TABLES,
// ITEMS and RESULTS, as a separate process), against the program's window offscreen. After each
// flood the program answers the echo that follows it within 2 s of that line's last byte, has kept
// what its limits allow, has said so once in its log, and is live: a quote of ours reaches its
// cell. An endless flood lets the program answer echoes all the while.
#include <gtest/gtest.h>

#include <QDialog>
#include <functional>
#include <string>

#include "feed/FeedDispatcher.h"
#include "platform/Log.h"
#include "tests/qt/ProgramTest.h"

namespace {

using simtest::PumpUntil;

constexpr std::int64_t kTwoSecondsNs = 2'000'000'000;
// The simulated market's quotes a second, on during the floods as a real market's would be.
constexpr int kRate = 20;

class HostileListsEndToEndTest : public simtest::ProgramTest {
protected:
    HostileListsEndToEndTest() : ProgramTest("lirnato-hostile") {}

    void SetUp() override {
        ProgramTest::SetUp();
        logged.clear();
        platform::SetLogSinkForTesting([](std::string_view line) { logged += line; });
        StartSimulator(kRate);
        if (HasFatalFailure()) {
            return;
        }
        StartProgram(simulator_.Ports().access);
        std::string error;
        ASSERT_TRUE(simtest::StartSessionWithTicket(simulator_.Ports().access,
                                                    simulator_.Ports().data, &error))
            << error;
        ASSERT_TRUE(PumpUntil(simtest::FirstTableShown, 20'000));
        // A search answer opens its results dialog: closed as soon as it shows, every time.
        CloseResultsDialogs();
    }

    void TearDown() override {
        ProgramTest::TearDown();
        platform::SetLogSinkForTesting(nullptr);
    }

    void CloseResultsDialogs() {
        simtest::WhenDialogShows(QStringLiteral("searchResultsDialog"), [this](QDialog* dialog) {
            ++resultsDialogs;
            dialog->reject();
            CloseResultsDialogs();
        });
    }

    // The nanoseconds from the write of "ECHO <tag>" to the program's answer; -1 for none.
    std::int64_t EchoAnswerTime(const std::string& tag) {
        return simtest::EchoAnswerTime(
            [this](const std::string& command) { return simulator_.Control(command); }, LogPath(),
            tag, 60'000);
    }

    // A quote of ours for the first visible row reaches its cell. The simulated market's walk
    // pauses meanwhile: a quote of its own for that code in the same hand-over would overwrite
    // the probe before the window could see it.
    static bool QuotesReachTheList(const std::function<std::string(const std::string&)>& control,
                                   std::uint64_t number) {
        simtest::ProbeWatch watch;
        const std::string line = watch.Arm(simtest::VisibleRows().first, number);
        if (line.empty() || control("RATE 0").rfind("OK", 0) != 0) {
            return false;
        }
        const bool seen =
            control("LINE " + line).rfind("OK", 0) == 0 && watch.Await(10'000, 0) >= 0;
        return control("RATE " + std::to_string(kRate)).rfind("OK", 0) == 0 && seen;
    }

    bool Live(std::uint64_t number) {
        return QuotesReachTheList(
            [this](const std::string& command) { return simulator_.Control(command); }, number);
    }

    static int Warnings() {
        int count = 0;
        for (std::size_t at = logged.find("warning: feed:"); at != std::string::npos;
             at = logged.find("warning: feed:", at + 1)) {
            ++count;
        }
        return count;
    }

    static int TableCount(const char* name) {
        const int index = TableList.Find(name);
        const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(index));
        return table != nullptr ? table->Count() : -1;
    }

    int resultsDialogs = 0;
    static inline std::string logged;
};

TEST_F(HostileListsEndToEndTest, EachFloodIsReadToItsLimitAndTheEchoAfterItAnsweredAtOnce) {
    struct Case {
        const char* command;
        std::function<int()> kept;
        int limit;
    };
    const int tablesBefore = TableList.Count();
    const Case cases[] = {
        {"ITEMS 100000", [] { return TableCount("Titoli Ostili"); }, kMaxTableInstruments},
        {"TABLES 20000", [] { return TableList.Count(); }, kMaxTables},
        {"RESULTS 100000", [] { return SearchResults.Count(); }, kMaxSearchResults},
    };
    ASSERT_LT(tablesBefore, kMaxTables);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(Control(c.command));
        const std::int64_t answer = EchoAnswerTime("H20-" + std::to_string(++number));
        ASSERT_GE(answer, 0) << "no answer to the echo";
        EXPECT_LT(answer, kTwoSecondsNs) << answer / 1'000'000 << " ms";
        EXPECT_EQ(c.kept(), c.limit);
        EXPECT_EQ(Warnings(), number) << logged;
        EXPECT_TRUE(Live(static_cast<std::uint64_t>(number)));
    }
    // The answer's dialog showed the results kept, once.
    EXPECT_TRUE(PumpUntil([this] { return resultsDialogs == 1; }, 10'000));
}

TEST_F(HostileListsEndToEndTest, AnEndlessFloodLeavesTheProgramAnsweringAllTheWhile) {
    int number = 0;
    // The items first: once the tables are full, their new table would be refused.
    for (const char* word : {"ITEMS", "TABLES", "RESULTS"}) {
        SCOPED_TRACE(word);
        ASSERT_TRUE(Control(std::string(word) + " endless"));
        for (int echo = 0; echo < 3; ++echo) {
            const std::int64_t answer = EchoAnswerTime("H20-E" + std::to_string(++number));
            ASSERT_GE(answer, 0) << "no answer to the echo";
            EXPECT_LT(answer, kTwoSecondsNs) << answer / 1'000'000 << " ms";
        }
        ASSERT_TRUE(Control(std::string(word) + " off"));
        EXPECT_TRUE(Live(static_cast<std::uint64_t>(number)));
    }
    EXPECT_EQ(TableList.Count(), kMaxTables);
    EXPECT_EQ(TableCount("Titoli Ostili"), kMaxTableInstruments);
    EXPECT_EQ(SearchResults.Count(), kMaxSearchResults);
    EXPECT_EQ(Warnings(), 3) << logged;
}

}  // namespace
