// The critical section: exclusive between threads, re-entrant on its owner.
#include "platform/Lock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Checks exclusion from a second thread, because a TryEnter on the owner's thread would succeed by
// re-entry. One test nests two enters and probes after each leave; the other lets two threads race
// on a plain counter.
bool OtherThreadCanEnter(platform::Lock& lock) {
    bool entered = false;
    std::thread other([&] {
        entered = lock.TryEnter();
        if (entered) {
            lock.Leave();
        }
    });
    other.join();
    return entered;
}

TEST(Lock, OwnerReentersAndOthersWaitForTheLastLeave) {
    platform::Lock lock;
    lock.Enter();
    {
        platform::LockGuard again(lock);  // the dispatcher re-entering during a framing pass
        EXPECT_FALSE(OtherThreadCanEnter(lock));
    }
    EXPECT_FALSE(OtherThreadCanEnter(lock));
    lock.Leave();
    EXPECT_TRUE(OtherThreadCanEnter(lock));
}

TEST(Lock, ExcludesConcurrentUpdates) {
    platform::Lock lock;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            platform::LockGuard guard(lock);
            // Read and write are separate steps, so without the lock increments could be lost and
            // the total miss 2 × 20000 = 40000.
            counter = counter + 1;
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

}  // namespace
