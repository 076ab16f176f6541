// ReceiveBuffer: storage, reset and the lock shared by the receive thread and the UI thread.
#include "net/ReceiveBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(ReceiveBufferTest, StartsEmptyWithZeroFilledStorage) {
    ReceiveBuffer buffer(kReceiveBufferSize);
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.capacity, kReceiveBufferSize);
    EXPECT_EQ(buffer.fill, 0);
    for (int i = 0; i < buffer.capacity; ++i) {
        ASSERT_EQ(buffer.data[i], 0) << "byte " << i;
    }
}

TEST(ReceiveBufferTest, NonPositiveSizeGivesNoStorage) {
    for (int size : {0, -1}) {
        ReceiveBuffer buffer(size);
        EXPECT_EQ(buffer.data, nullptr);
        EXPECT_EQ(buffer.capacity, 0);
        EXPECT_EQ(buffer.fill, 0);
    }
}

TEST(ReceiveBufferTest, ClearForgetsBytesAndFramingStateButKeepsStorage) {
    ReceiveBuffer buffer(16);
    buffer.data[0] = 'x';
    buffer.fill = 5;
    buffer.dropping = true;
    buffer.pendingLf = true;
    buffer.Clear();
    EXPECT_EQ(buffer.fill, 0);
    EXPECT_FALSE(buffer.dropping);
    EXPECT_FALSE(buffer.pendingLf);
    EXPECT_EQ(buffer.data[0], 'x');
}

// The UI thread may enter again from a nested loop; another thread must wait until the
// last Unlock.
TEST(ReceiveBufferTest, LockIsReentrantForItsOwnerAndExcludesOthers) {
    ReceiveBuffer buffer(16);
    buffer.Lock();
    buffer.Lock();
    std::atomic<bool> released{false};
    std::atomic<bool> sawReleased{false};
    std::thread other([&] {
        buffer.Lock();
        sawReleased = released.load();
        buffer.Unlock();
    });
    buffer.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    released = true;
    buffer.Unlock();
    other.join();
    EXPECT_TRUE(sawReleased);
}
