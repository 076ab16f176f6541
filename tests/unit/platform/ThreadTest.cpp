// The second thread and its join: a thread blocked in a send to the UI thread is joined without
// a deadlock, and its messages are handled by the join.
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "platform/Window.h"
#include "platform/null/NullWindowBackend.h"

namespace {

using namespace std::chrono_literals;
using platform::LParam;
using platform::LResult;
using platform::Message;
using platform::WindowHandle;
using platform::WParam;

constexpr Message kFeedData = platform::WM_USER + 1;  // like the feed's data notice
constexpr WParam kDataArrived = 1;
constexpr WParam kConnectionEnded = 1001;

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::RegisterWindowClass(
            u"TEST", [this](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
                if (m == kFeedData) {
                    received.push_back(wp);
                }
                return hook ? hook(w, m, wp, lp) : 0;
            }));
        platform::WindowSpec spec;
        spec.className = u"TEST";
        window = platform::CreateWindow(spec);
        ASSERT_TRUE(window);
    }
    void TearDown() override { EXPECT_TRUE(platform::ShutdownWindowSystem()); }

    WindowHandle window;
    std::vector<WParam> received;  // UI thread only
    std::function<LResult(WindowHandle, Message, WParam, LParam)> hook;
};

TEST_F(ThreadTest, JoinHandlesTheSendsOfAReceiveLoopUntilItEnds) {
    // The receive loop's shape: notify synchronously until asked to stop, then send the loss
    // notice. Nobody pumps: the UI thread is in Join the whole time.
    std::atomic<int> sent{0};
    auto thread = platform::Thread::Start([this, &sent](std::stop_token stop) {
        while (!stop.stop_requested()) {
            platform::SendMessage(window, kFeedData, kDataArrived, 0);
            ++sent;
        }
        return static_cast<int>(platform::SendMessage(window, kFeedData, kConnectionEnded, 0));
    });
    ASSERT_TRUE(thread);
    hook = [](WindowHandle, Message, WParam wp, LParam) -> LResult {
        return wp == kConnectionEnded ? 7 : 0;
    };
    // The thread is blocked in its first send when the UI thread asks it to stop and joins.
    ASSERT_TRUE(platform::null::WaitForSend(5s));
    thread->RequestStop();
    EXPECT_TRUE(thread->Join());
    EXPECT_TRUE(thread->Finished());
    EXPECT_EQ(thread->ExitCode(), 7);  // the loss notice was handled, its result came back
    EXPECT_EQ(received, (std::vector<WParam>{kDataArrived, kConnectionEnded}));
    EXPECT_EQ(sent.load(), 1);
    EXPECT_TRUE(thread->Join());  // joined already
}

TEST_F(ThreadTest, JoinInsideTheHandlingOfThatThreadsSendRefusesInsteadOfWaiting) {
    std::unique_ptr<platform::Thread> thread;
    bool joinedInside = true;
    hook = [&](WindowHandle, Message, WParam, LParam) -> LResult {
        thread->RequestStop();
        joinedInside = thread->Join();  // the thread waits for this very handler
        return 0;
    };
    std::atomic<bool> go{false};
    thread = platform::Thread::Start([this, &go](std::stop_token) {
        while (!go.load()) {
            std::this_thread::yield();
        }
        platform::SendMessage(window, kFeedData, kDataArrived, 0);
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
