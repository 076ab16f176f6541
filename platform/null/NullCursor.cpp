// The null back-end's wait cursor: the changes are recorded.
#include <mutex>
#include <utility>

#include "platform/Cursor.h"
#include "platform/null/NullCursor.h"

namespace platform {

namespace {

std::mutex changesMutex;
std::vector<bool> changes;

}  // namespace

void cursor::SetNativeWaitCursor(bool shown) {
    std::lock_guard lock(changesMutex);
    changes.push_back(shown);
}

std::vector<bool> null::TakeWaitCursorChanges() {
    std::lock_guard lock(changesMutex);
    return std::exchange(changes, {});
}

}  // namespace platform
