// What the null back-end records of the wait cursor: the changes of the native cursor.
#pragma once

#include <vector>

namespace platform::null {

// The native wait cursor's changes since the last call (true: shown); the record is cleared.
std::vector<bool> TakeWaitCursorChanges();

}  // namespace platform::null
