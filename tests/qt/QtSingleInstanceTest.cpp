// The single-instance check over a real local socket: a second start (played by another thread,
// as it would be another process) reaches the first, which comes forward in its loop.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/SingleInstance.h"

namespace {

TEST(QtSingleInstanceTest, SecondStartIsToldAndTheFirstComesForward) {
    // A class name of this test run only, so that parallel runs don't meet.
    std::u16string windowClass = u"LIRNATO_TEST_";
    for (char c : std::to_string(getpid())) {
        windowClass.push_back(static_cast<char16_t>(c));
    }
    QEventLoop loop;
    int raised = 0;
    ASSERT_TRUE(platform::ClaimSingleInstance(windowClass, [&] {
        ++raised;
        loop.quit();
    }));
    std::atomic<int> second{-1};
    std::thread start([&] { second = platform::ClaimSingleInstance(windowClass, [] {}) ? 1 : 0; });
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    start.join();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(second.load(), 0);

    platform::ReleaseSingleInstance();
    ASSERT_TRUE(platform::ClaimSingleInstance(windowClass, [] {}));  // free again
    platform::ReleaseSingleInstance();
}

}  // namespace
