// A chosen feed line sent on request, in order with the quotes, and the time its write returned:
// what a latency measurement against the simulator needs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SimTestSupport.h"
#include "sim/Simulator.h"

namespace {

using simtest::Client;
using simtest::FeedLine;

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A data connection past its handshake, subscribed to one code with quotes flowing.
std::unique_ptr<Client> Connect(sim::Simulator& simulator) {
    const std::string reply = simtest::AccessReply(simulator.Ports().access, "demo:demo");
    EXPECT_NE(reply.find("] "), std::string::npos) << reply;
    auto data = std::make_unique<Client>(simulator.Ports().data);
    data->Send("B" + simtest::TicketOf(reply) + "\r\nECHO START-MARKER\r\nAS-*,+40IDX1?\r\n");
    EXPECT_TRUE(
        data->ReadUntil([](const FeedLine& l) { return l.text.rfind("a40IDX1", 0) == 0; }, 3000));
    return data;
}

TEST(SimFeedLine, GoesOutOnceAsGivenWithItsWriteTime) {
    sim::SimOptions options;
    options.extrasSeconds = 0;
    options.compressPercent = 100;  // quotes are compressed; the chosen line never is
    options.rate = 500;
    sim::Simulator simulator(options);
    ASSERT_TRUE(simulator.Start());
    auto data = Connect(simulator);

    const int64_t before = SteadyNanoseconds();
    const uint64_t first = simulator.SendFeedLine("a40IDX1r98765");
    const std::string answer = simulator.Control("LINE a40IDX1r98766");
    ASSERT_NE(first, 0u);
    ASSERT_EQ(answer, "OK " + std::to_string(first + 1));
    std::vector<FeedLine> seen;
    ASSERT_TRUE(
        data->ReadUntil([](const FeedLine& l) { return l.text == "a40IDX1r98766"; }, 3000, &seen));
    int copies = 0;
    for (const FeedLine& line : seen) {
        if (line.text == "a40IDX1r98765") {
            EXPECT_FALSE(line.compressed);
            ++copies;
        }
    }
    EXPECT_EQ(copies, 1);

    // Received means written, but the simulator stores the time only once its send() has
    // returned, which may be a moment after the bytes arrived here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (simulator.FeedLineWriteTime(first + 1) < 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Both times are there, in order, after the request.
    const int64_t written = simulator.FeedLineWriteTime(first);
    EXPECT_GE(written, before);
    EXPECT_LE(written, SteadyNanoseconds());
    EXPECT_GE(simulator.FeedLineWriteTime(first + 1), written);
    EXPECT_EQ(simulator.Control("LINETIME " + std::to_string(first)),
              "OK " + std::to_string(written));

    // Quotes keep flowing after the chosen lines, which are not sent again.
    seen.clear();
    EXPECT_TRUE(data->ReadUntil([](const FeedLine& l) { return l.text.rfind("a40IDX1", 0) == 0; },
                                3000, &seen));
    for (const FeedLine& line : seen) {
        EXPECT_NE(line.text, "a40IDX1r98765");
    }
}

TEST(SimFeedLine, RefusedTextsAndUnknownSequences) {
    sim::Simulator simulator(sim::SimOptions{});
    EXPECT_EQ(simulator.SendFeedLine("a40IDX1r1"), 0u);  // not running
    ASSERT_TRUE(simulator.Start());
    for (const char* text : {"", "a\r", "two\nlines"}) {
        EXPECT_EQ(simulator.SendFeedLine(text), 0u) << text;
    }
    EXPECT_EQ(simulator.Control("LINE"), "ERR LINE <text>");
    // Nobody is connected: queued, never written.
    const uint64_t sequence = simulator.SendFeedLine("a40IDX1r1");
    EXPECT_NE(sequence, 0u);
    EXPECT_EQ(simulator.FeedLineWriteTime(sequence), -1);
    EXPECT_EQ(simulator.Control("LINETIME 12345"), "ERR not written");
    EXPECT_EQ(simulator.Control("LINETIME x"), "ERR not written");
}

}  // namespace
