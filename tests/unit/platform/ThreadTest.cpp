// The second thread and its join: a thread blocked in a send to the UI thread is joined without
// a deadlock, and its sends are run by the join.
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/null/NullMainLoop.h"

namespace {

using namespace std::chrono_literals;

constexpr int kDataArrived = 1;  // like the feed's notices
constexpr int kConnectionEnded = 1001;

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::null::ResetMainLoop()); }
    void TearDown() override { EXPECT_TRUE(platform::null::ResetMainLoop()); }

    // What a receive loop hands the UI thread: the notice, recorded there, and the hook's answer.
    int Notify(int what) {
        int answer = 0;
        platform::SendToUiThread([&] {
            received.push_back(what);
            answer = hook ? hook(what) : 0;
        });
        return answer;
    }

    std::vector<int> received;  // UI thread only
    std::function<int(int)> hook;
};

TEST_F(ThreadTest, JoinHandlesTheSendsOfAReceiveLoopUntilItEnds) {
    // The receive loop's shape: notify synchronously until asked to stop, then send the loss
    // notice. Nobody pumps: the UI thread is in Join the whole time.
    std::atomic<int> sent{0};
    hook = [](int what) { return what == kConnectionEnded ? 7 : 0; };
    auto thread = platform::Thread::Start([this, &sent](std::stop_token stop) {
        while (!stop.stop_requested()) {
            Notify(kDataArrived);
            ++sent;
        }
        return Notify(kConnectionEnded);
    });
    ASSERT_TRUE(thread);
    // The thread is blocked in its first send when the UI thread asks it to stop and joins.
    ASSERT_TRUE(platform::null::WaitForSend(5s));
    thread->RequestStop();
    EXPECT_TRUE(thread->Join());
    EXPECT_TRUE(thread->Finished());
    EXPECT_EQ(thread->ExitCode(), 7);  // the loss notice was handled, its result came back
    EXPECT_EQ(received, (std::vector<int>{kDataArrived, kConnectionEnded}));
    EXPECT_EQ(sent.load(), 1);
    EXPECT_TRUE(thread->Join());  // joined already
}

TEST_F(ThreadTest, JoinInsideTheHandlingOfThatThreadsSendRefusesInsteadOfWaiting) {
    std::unique_ptr<platform::Thread> thread;
    bool joinedInside = true;
    hook = [&](int) {
        thread->RequestStop();
        joinedInside = thread->Join();  // the thread waits for this very call
        return 0;
    };
    std::atomic<bool> go{false};
    thread = platform::Thread::Start([this, &go](std::stop_token) {
        while (!go.load()) {
            std::this_thread::yield();
        }
        Notify(kDataArrived);
        return 1;
    });
    ASSERT_TRUE(thread);
    go.store(true);
    EXPECT_TRUE(thread->Join());
    EXPECT_FALSE(joinedInside);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(thread->ExitCode(), 1);
}

TEST_F(ThreadTest, DestroyingTheObjectStopsAndJoins) {
    std::atomic<bool> ended{false};
    {
        auto thread = platform::Thread::Start([&](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(1ms);
            }
            ended.store(true);
            return 0;
        });
        ASSERT_TRUE(thread);
        EXPECT_FALSE(thread->StopRequested());
    }
    EXPECT_TRUE(ended.load());
}

TEST_F(ThreadTest, ThreadCannotJoinItself) {
    std::atomic<platform::Thread*> self{nullptr};
    std::atomic<int> result{-1};
    auto thread = platform::Thread::Start([&](std::stop_token) {
        while (self.load() == nullptr) {
            std::this_thread::yield();
        }
        result.store(self.load()->Join() ? 1 : 0);
        return 0;
    });
    ASSERT_TRUE(thread);
    self.store(thread.get());
    EXPECT_TRUE(thread->Join());
    EXPECT_EQ(result.load(), 0);
}

TEST(Thread, EmptyRoutineIsRefused) {
    EXPECT_EQ(platform::Thread::Start(nullptr), nullptr);
}

}  // namespace
