// The wait cursor's nesting count; the back-end only sees the changes between shown and not.
#include "platform/Cursor.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<int> shows{0};

}  // namespace

void ShowWaitCursor() {
    if (shows.fetch_add(1) == 0) {
        cursor::SetNativeWaitCursor(true);
    }
}

void HideWaitCursor() {
    int now = shows.load();
    while (now > 0 && !shows.compare_exchange_weak(now, now - 1)) {
    }
    if (now == 1) {
        cursor::SetNativeWaitCursor(false);
    }
}

void ClearWaitCursor() {
    if (shows.exchange(0) > 0) {
        cursor::SetNativeWaitCursor(false);
    }
}

bool IsWaitCursorShown() {
    return shows.load() > 0;
}

}  // namespace platform
