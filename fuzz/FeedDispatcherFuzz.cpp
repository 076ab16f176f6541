// Arbitrary feed lines into the dispatcher of the data session on the blank views (no window):
// every kind of control line, compressed frames and quote lines, in any order. Nothing may crash,
// read or write out of bounds, hang or keep growing from one input to the next. The input is cut
// into lines at LF, as the framing would hand them over (writable and zero-terminated).
#include <cstdint>
#include <cstring>
#include <vector>

#include "feed/FeedDispatcher.h"
#include "platform/MainLoop.h"
#include "platform/TickCount.h"
#include "platform/null/NullMainLoop.h"
#include "session/DataSession.h"
#include "session/SystemReset.h"

namespace {

bool StartSession() {
    ResetSystemState();
    // The clock stands still: the watchdog the start marker starts never finds the feed silent,
    // so no reconnection (and no network bring-up) runs inside the fuzzer.
    platform::SetTickCountForTesting(1'000'000);
    // A session without a connection object: replies and subscriptions are built but go nowhere.
    IsConnected = true;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = StartSession();
    (void)started;
    std::vector<char> line;
    std::size_t start = 0;
    while (start <= size) {
        const void* found = std::memchr(data + start, '\n', size - start);
        const std::size_t end =
            found != nullptr
                ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data)
                : size;
        line.assign(data + start, data + end);
        line.push_back('\0');
        FeedDispatcher(line.data(), static_cast<int>(end - start));
        start = end + 1;
    }
    // Leave nothing behind for the next input: the calls that were posted (the end of a search
    // answer), the watchdog a start marker started, and the feed's state (its tables, lists and
    // texts).
    platform::null::RunUntilIdle();
    platform::StopTimer(kWatchdogTimer);
    ResetFeedState();
    IsConnected = true;
    return 0;
}
