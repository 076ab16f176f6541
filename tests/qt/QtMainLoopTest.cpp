// The main loop on Qt's event loop: a send from another thread runs inside a modal dialog's loop,
// and the quit it asks for ends that loop and the main loop together; timers tick on Qt's clock.
#include <gtest/gtest.h>

#include <QDialog>
#include <atomic>
#include <thread>

#include "platform/MainLoop.h"

namespace {

TEST(QtMainLoopTest, AQuitSentDuringAModalDialogEndsItsLoopAndTheMainLoop) {
    ASSERT_TRUE(platform::IsUiThread());
    std::atomic<bool> sent{false};
    int dialogResult = -1;
    bool dialogReturned = false;
    std::thread sender;
    ASSERT_TRUE(platform::PostToUiThread([&] {
        QDialog dialog;
        // The other thread's send can only be run by the dialog's own loop.
        sender = std::thread(
            [&] { sent = platform::SendToUiThread([] { platform::QuitMainLoop(5); }); });
        dialogResult = dialog.exec();
        dialogReturned = true;
    }));
    EXPECT_EQ(platform::RunMainLoop(), 5);
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_TRUE(dialogReturned);
    EXPECT_EQ(dialogResult, QDialog::Rejected);
}

TEST(QtMainLoopTest, ATimerTicksUntilItStopsItself) {
    int ticks = 0;
    ASSERT_TRUE(platform::StartTimer(41, 10, [&] {
        if (++ticks == 3) {
            platform::StopTimer(41);
            platform::QuitMainLoop(0);
        }
    }));
    EXPECT_EQ(platform::RunMainLoop(), 0);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(platform::IsTimerRunning(41));
}

}  // namespace
