// FrameFeedLines: feed bytes, received in arbitrary pieces, become the right lines in the right
// order, and the buffer keeps only the incomplete rest at its front.
#include "feed/FrameFeedLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace {

// Names each parameterised case after its name field.
struct CaseName {
    std::string operator()(const auto& test) const { return test.param.name; }
};

// Appends as a receive loop does: into data + fill, at most capacity - fill bytes.
size_t Receive(ReceiveBuffer& buffer, std::string_view bytes) {
    // Both operands are ints, so fill must not exceed capacity: a negative difference would turn
    // into a huge size_t here and let the copy below run past the storage.
    const size_t room = static_cast<size_t>(buffer.capacity - buffer.fill);
    const size_t taken = std::min(room, bytes.size());
    std::memcpy(buffer.data + buffer.fill, bytes.data(), taken);
    buffer.fill += static_cast<int>(taken);
    // The count tells a caller whether bytes were cut off. With capacity 8 and fill 5, offering
    // "WXYZ" copies three bytes and returns 3.
    return taken;
}

// Builds the text from pointer and fill, not from a terminator, so zero bytes among the held bytes
// stay visible in a comparison.
std::string Held(const ReceiveBuffer& buffer) {
    return std::string(buffer.data, static_cast<size_t>(buffer.fill));
}

// Records every dispatched line and checks what the dispatcher is promised about it.
struct Recorder {
    std::vector<std::string> lines;

    void operator()(char* line, int length) {
        // Compares pointers, not text: a line has to arrive in FeedLineBuffer and not as a pointer
        // into the receive buffer.
        EXPECT_EQ(line, FeedLineBuffer);
        EXPECT_GT(length, 0);
        // The terminator lies just after the counted bytes. A line may hold zero bytes of its own,
        // so only length tells where it ends.
        EXPECT_EQ(line[length], '\0');
        lines.emplace_back(line, static_cast<size_t>(length));
    }
};

// One receive followed by one framing pass. What the pass leaves in the buffer is the starting
// point of the next step, so the steps of a case depend on their order.
struct Step {
    std::string received;
    std::vector<std::string> lines;  // dispatched by the pass after this receive
    std::string held;                // the buffer's content after the pass
};

struct FramingCase {
    const char* name;
    // A capacity of 8 lets a few letters fill the buffer, which brings the oversized-line cases
    // within reach of short literals.
    int capacity;
    std::vector<Step> steps;
};

// Some cases need a state that the held bytes do not show. After "A\r" the buffer is empty, yet
// the LF that starts the next receive must still vanish. After "ABCDEFGH" fills 8 bytes without a
// CR it is empty too, yet "IJ\r\n" must still be dropped as that line's tail before "K" is
// dispatched.
const FramingCase kFramingCases[] = {
    {"CrLfAndCr",
     kReceiveBufferSize,
     {{"REFRESH-BEGIN\r\nREFRESH-END\r", {"REFRESH-BEGIN", "REFRESH-END"}, ""}}},
    {"EmptyLinesAreNotDispatched", kReceiveBufferSize, {{"\r\n\r\n\r", {}, ""}}},
    {"IncompleteLineWaitsForItsCr",
     kReceiveBufferSize,
     {{"a11ABC|r12", {}, "a11ABC|r12"}, {"C\ra2", {"a11ABC|r12C"}, "a2"}}},
    {"SeveralLinesLeaveTheRestAtTheFront",
     kReceiveBufferSize,
     {{"?\rECHO x\r\nSTART-MA", {"?", "ECHO x"}, "START-MA"}, {"RKER\r\n", {"START-MARKER"}, ""}}},
    {"CrInFrameHeaderDoesNotEndTheLine", kReceiveBufferSize, {{"#\r\rxyz\r", {"#\r\rxyz"}, ""}}},
    {"FrameHeaderNotCompleteYet",
     kReceiveBufferSize,
     {{"#\r", {}, "#\r"}, {"\r", {}, "#\r\r"}, {"xyz\r", {"#\r\rxyz"}, ""}}},
    {"FrameWithOnlyItsHeader", kReceiveBufferSize, {{"#ab\r", {"#ab"}, ""}}},
    {"OnlyOneLfIsPartOfTheLineEnd", kReceiveBufferSize, {{"A\r\n\nB\r", {"A", "\nB"}, ""}}},
    {"LfArrivingWithTheNextReceive",
     kReceiveBufferSize,
     {{"A\r", {"A"}, ""}, {"\nB\r", {"B"}, ""}, {"\n\nC\r", {"\nC"}, ""}}},
    {"LfExpectedButOtherByteArrives",
     kReceiveBufferSize,
     {{"A\r", {"A"}, ""}, {"B", {}, "B"}, {"\r", {"B"}, ""}}},
    {"ZeroBytesAreOrdinary", kReceiveBufferSize, {{"a1\0B\r\0\r"s, {"a1\0B"s, "\0"s}, ""}}},
    {"LineOfCapacityLessOneFits", 8, {{"ABCDEFG\r", {"ABCDEFG"}, ""}}},
    {"FullBufferWithACompleteLineIsKept",
     8,
     {{"AB\rCDEFG", {"AB"}, "CDEFG"}, {"H\r", {"CDEFGH"}, ""}}},
    {"FullBufferWithoutLineIsDroppedUpToItsCr",
     8,
     {{"ABCDEFGH", {}, ""}, {"IJ\r\nK\r", {"K"}, ""}}},
    {"OversizedLineDroppedOverSeveralReceives",
     8,
     {{"ABCDEFGH", {}, ""},
      {"IJKLMNOP", {}, ""},
      {"Q", {}, ""},
      {"\r", {}, ""},
      {"\nREF\r", {"REF"}, ""}}},
    {"OversizedFrameDroppedAlthoughItsHeaderHoldsCr",
     8,
     {{"#\r\rABCDE", {}, ""}, {"F\rG\r", {"G"}, ""}}},
};

class FramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, DispatchesLinesAndKeepsTheRest) {
    const FramingCase& framing = GetParam();
    // One buffer serves all the steps, because a fresh one would lose the held rest and the memory
    // of a pending LF or of a line being dropped.
    ReceiveBuffer buffer(framing.capacity);
    Recorder recorder;
    for (size_t i = 0; i < framing.steps.size(); ++i) {
        const Step& step = framing.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        // A step that did not fit would be cut silently and test something else. In the case that
        // holds "CDEFG", five bytes are kept, so the two bytes of "H\r" still fit into 8.
        ASSERT_EQ(Receive(buffer, step.received), step.received.size());
        // The recorder gathers lines across passes, so it is emptied to compare this step's lines
        // alone.
        recorder.lines.clear();
        FrameFeedLines(&buffer, MakeFeedLineSink(recorder));
        EXPECT_EQ(recorder.lines, step.lines);
        EXPECT_EQ(Held(buffer), step.held);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FramingTest, ::testing::ValuesIn(kFramingCases), CaseName());

TEST(FrameFeedLinesTest, FullBufferOfTheConnectionsSizeWithoutCrIsDiscarded) {
    ReceiveBuffer buffer(kReceiveBufferSize);
    Recorder recorder;
    ASSERT_EQ(Receive(buffer, std::string(kReceiveBufferSize, 'x')),
              static_cast<size_t>(kReceiveBufferSize));
    FrameFeedLines(&buffer, MakeFeedLineSink(recorder));
    EXPECT_TRUE(recorder.lines.empty());
    EXPECT_EQ(buffer.fill, 0);
    // The bytes up to the first CR still belong to the discarded line, so only the text after that
    // line end may be dispatched.
    Receive(buffer, "tail of it\r\nREFRESH-END\r");
    FrameFeedLines(&buffer, MakeFeedLineSink(recorder));
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"REFRESH-END"});
}

TEST(FrameFeedLinesTest, ClearEndsTheDroppingOfAnOversizedLine) {
    ReceiveBuffer buffer(4);
    Recorder recorder;
    Receive(buffer, "ABCD");
    FrameFeedLines(&buffer, MakeFeedLineSink(recorder));
    // Without this call "EF\r" would count as the tail of "ABCD" and be dropped up to its CR.
    buffer.Clear();  // a new receive loop starts
    Receive(buffer, "EF\r");
    FrameFeedLines(&buffer, MakeFeedLineSink(recorder));
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"EF"});
}

TEST(FrameFeedLinesTest, NullBufferOrNoStorageFramesNothing) {
    Recorder recorder;
    FrameFeedLines(nullptr, MakeFeedLineSink(recorder));
    // With capacity 0 the buffer is full and empty at once, since fill equals capacity before
    // anything arrives.
    ReceiveBuffer empty(0);
    FrameFeedLines(&empty, MakeFeedLineSink(recorder));
    EXPECT_TRUE(recorder.lines.empty());
    EXPECT_EQ(empty.fill, 0);
}

// The dispatcher splits lines in place; that must not reach the bytes still to be framed.
TEST(FrameFeedLinesTest, DispatcherMayWriteIntoTheLine) {
    ReceiveBuffer buffer(64);
    std::vector<std::string> lines;
    // The text is copied before it is overwritten, otherwise the list would hold only bars.
    auto splitter = [&](char* line, int length) {
        lines.emplace_back(line, static_cast<size_t>(length));
        // The extra byte overwrites the terminator as well. The second line and the held "SUB"
        // must still come out whole.
        std::memset(line, '|', static_cast<size_t>(length) + 1);
    };
    Receive(buffer, "SUBSET:A:1=X\rSUBSET:B:2=Y\rSUB");
    FrameFeedLines(&buffer, MakeFeedLineSink(splitter));
    EXPECT_EQ(lines, (std::vector<std::string>{"SUBSET:A:1=X", "SUBSET:B:2=Y"}));
    EXPECT_EQ(Held(buffer), "SUB");
}

// A dispatch may run a nested loop in which the buffer is framed again (the lock lets
// its owner in) or cleared; no line may be dispatched twice or from bytes that are gone.
TEST(FrameFeedLinesTest, NestedPassDuringDispatchFramesEachLineOnce) {
    ReceiveBuffer buffer(64);
    std::vector<std::string> lines;
    struct Nested {
        // Pointers make the nested call write to the same list and buffer as the outer one, so the
        // size check below sees all lines recorded so far.
        ReceiveBuffer* buffer;
        std::vector<std::string>* lines;
        void operator()(char* line, int length) {
            lines->emplace_back(line, static_cast<size_t>(length));
            // Only the first line starts a nested pass. That pass dispatches "B" and "C" and
            // leaves "D", so the outer pass must look at the buffer afresh when "A" returns;
            // positions remembered from before would give "B" again.
            if (lines->size() == 1) {
                FrameFeedLines(buffer, MakeFeedLineSink(*this));
            }
        }
    } nested{&buffer, &lines};
    Receive(buffer, "A\r\nB\rC\r\nD");
    FrameFeedLines(&buffer, MakeFeedLineSink(nested));
    EXPECT_EQ(lines, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Held(buffer), "D");
}

TEST(FrameFeedLinesTest, BufferClearedDuringDispatchEndsThePass) {
    ReceiveBuffer buffer(64);
    std::vector<std::string> lines;
    auto clearing = [&](char* line, int length) {
        lines.emplace_back(line, static_cast<size_t>(length));
        // The pass still has "B" ahead of it when this empties the buffer. It has to notice that
        // on return, although the old bytes may still lie in the storage.
        buffer.Clear();
    };
    Receive(buffer, "A\rB\rC");
    FrameFeedLines(&buffer, MakeFeedLineSink(clearing));
    EXPECT_EQ(lines, std::vector<std::string>{"A"});
    EXPECT_EQ(buffer.fill, 0);
}

// The receive thread must not append while a line is being dispatched.
TEST(FrameFeedLinesTest, DispatchRunsWithTheBufferLocked) {
    ReceiveBuffer buffer(64);
    std::atomic<bool> dispatchReturned{false};
    std::atomic<bool> sawReturned{false};
    std::thread receiver;
    auto sink = [&](char*, int) {
        // The lock lets its owner in again, so only another thread can show that it is held. This
        // one stores what it sees once it gets the lock: false if it got in during the dispatch,
        // true if it had to wait for the dispatch to end.
        receiver = std::thread([&] {
            buffer.Lock();
            sawReturned = dispatchReturned.load();
            buffer.Unlock();
        });
        // Gives the new thread time to reach Lock while the dispatch is still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        dispatchReturned = true;
    };
    // One line only: a second dispatch would assign to a std::thread that is still joinable, which
    // ends the program.
    Receive(buffer, "A\r");
    FrameFeedLines(&buffer, MakeFeedLineSink(sink));
    // Joining has to wait until the pass has returned. Inside the sink it would deadlock, since
    // the thread waits for the lock that the dispatch holds.
    receiver.join();
    EXPECT_TRUE(sawReturned);
}

}  // namespace
