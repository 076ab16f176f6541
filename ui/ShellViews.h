// The shell's side of the views that the lower layers declare: the FeedView (feed/FeedView.h),
// through which feed lines change the quote list, the details view, the menu and the status
// strip, and the SessionView (session/SessionView.h), through which the login, the reconnection
// and the exit change the window. UI thread only.
#pragma once

// Makes the shell's views the feed's and the session's (ResetShellState does this).
void InstallShellViews();
