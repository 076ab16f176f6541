// The hostile lists of the control commands TABLES, ITEMS and RESULTS: what a session sends for
// each, that a flood with an end comes before what was queued after it, and that one without end
// lets the rest through until it is turned off.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "sim/Simulator.h"

namespace {

using simtest::Client;
using simtest::FeedLine;

class SimListFlood : public ::testing::Test {
protected:
    void SetUp() override {
        sim::SimOptions options;
        options.extrasSeconds = 0;
        options.rate = 0;
        simulator_ = std::make_unique<sim::Simulator>(options);
        ASSERT_TRUE(simulator_->Start());
        const std::string reply = simtest::AccessReply(simulator_->Ports().access, "demo:demo");
        data_ = std::make_unique<Client>(simulator_->Ports().data);
        data_->Send("B" + simtest::TicketOf(reply) + "\r\nECHO START-MARKER\r\n");
        ASSERT_TRUE(
            data_->ReadUntil([](const FeedLine& l) { return l.text == "START-MARKER"; }, 3000));
    }

    // The lines up to (without) the feed line text, sent after what was asked for.
    std::vector<std::string> LinesUpTo(const std::string& text) {
        EXPECT_NE(simulator_->SendFeedLine(text), 0u);
        std::vector<FeedLine> seen;
        EXPECT_TRUE(
            data_->ReadUntil([&](const FeedLine& l) { return l.text == text; }, 10'000, &seen));
        std::vector<std::string> lines;
        for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
            lines.push_back(seen[i].text);
        }
        return lines;
    }

    // The "|"-separated items of lines that begin with head, after head.
    static std::vector<std::string> Items(const std::vector<std::string>& lines,
                                          const std::string& head) {
        std::vector<std::string> items;
        for (const std::string& line : lines) {
            if (line.rfind(head, 0) != 0) {
                continue;
            }
            std::size_t at = head.size();
            while (at <= line.size()) {
                const std::size_t end = std::min(line.find('|', at), line.size());
                items.push_back(line.substr(at, end - at));
                at = end + 1;
            }
        }
        return items;
    }

    std::unique_ptr<sim::Simulator> simulator_;
    std::unique_ptr<Client> data_;
};

TEST_F(SimListFlood, EachKindSendsItsCountOfNewThingsBeforeWhatFollows) {
    ASSERT_EQ(simulator_->Control("ITEMS 5000"), "OK");
    std::vector<std::string> lines = LinesUpTo("ECHO DOPO-ITEMS");
    const std::vector<std::string> items = Items(lines, "SUBSET:Titoli Ostili:");
    EXPECT_EQ(items.size(), 5000u);
    EXPECT_EQ(std::set<std::string>(items.begin(), items.end()).size(), 5000u);
    EXPECT_EQ(items.front(), "HI0=TITOLO OSTILE 0");
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 2000u);
    }

    // The next flood of the session brings instruments it has not sent yet.
    ASSERT_EQ(simulator_->Control("ITEMS 1"), "OK");
    EXPECT_EQ(Items(LinesUpTo("ECHO ANCORA"), "SUBSET:Titoli Ostili:"),
              std::vector<std::string>{"HI5000=TITOLO OSTILE 5000"});

    ASSERT_EQ(simulator_->Control("TABLES 300"), "OK");
    lines = LinesUpTo("ECHO DOPO-TABLES");
    ASSERT_EQ(lines.size(), 300u);
    EXPECT_EQ(lines[0],
              "SUBSET:Tabella Ostile 0:HT0A=OSTILE 0 A|HT0B=OSTILE 0 B|HT0C=OSTILE 0 C|"
              "HT0D=OSTILE 0 D");
    EXPECT_EQ(lines[299].rfind("SUBSET:Tabella Ostile 299:", 0), 0u);

    ASSERT_EQ(simulator_->Control("RESULTS 1000"), "OK");
    lines = LinesUpTo("ECHO DOPO-RESULTS");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "ILIST-BEGIN");
    EXPECT_EQ(lines.back(), "ILIST-END");
    const std::vector<std::string> results = Items(lines, "ILIST:1000:");
    EXPECT_EQ(results.size(), 1000u);
    EXPECT_EQ(results[7], "HR7=RISULTATO OSTILE 7{Borsa di Verlano}");
}

TEST_F(SimListFlood, AnEndlessFloodLetsTheRestThroughUntilItIsTurnedOff) {
    ASSERT_EQ(simulator_->Control("RESULTS endless"), "OK");
    std::vector<FeedLine> seen;
    auto results = [](const FeedLine& l) { return l.text.rfind("ILIST:99999:", 0) == 0; };
    ASSERT_TRUE(data_->ReadUntil(results, 3000, &seen));
    EXPECT_EQ(seen.front().text, "ILIST-BEGIN");
    // A line of ours goes through, and the results go on after it.
    LinesUpTo("ECHO DURANTE");
    ASSERT_TRUE(data_->ReadUntil(results, 3000));

    ASSERT_EQ(simulator_->Control("RESULTS off"), "OK");
    // What was produced before the switch drains; then only the line of ours comes.
    LinesUpTo("ECHO FINE");
    const std::vector<std::string> lines = LinesUpTo("ECHO DOPO");
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_TRUE(Items(lines, "ILIST:").empty());
}

TEST_F(SimListFlood, BadSizesAreRefused) {
    for (const char* command :
         {"TABLES", "ITEMS 0", "RESULTS -3", "ITEMS 1000000000", "TABLES many", "ITEMS 12 34"}) {
        EXPECT_EQ(simulator_->Control(command).rfind("ERR ", 0), 0u) << command;
    }
    EXPECT_EQ(simulator_->Control("tables off"), "OK");
}

}  // namespace
