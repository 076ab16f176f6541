// The wait cursor, shown over the program's windows while the user waits for the network.
// Showing nests: the cursor goes back to normal when every show has been matched by a hide.
// UI thread use; the back-end shows the real cursor (Qt: the application's override cursor).
#pragma once

namespace platform {

// Shows the wait cursor (once more).
void ShowWaitCursor();

// Takes one show back; the normal cursor returns with the last. Extra hides do nothing.
void HideWaitCursor();

// Takes every show back at once.
void ClearWaitCursor();

// Whether the wait cursor is shown.
bool IsWaitCursorShown();

namespace cursor {

// Defined by the back-end: show or remove the native wait cursor.
void SetNativeWaitCursor(bool shown);

}  // namespace cursor

}  // namespace platform
