// The one reset of everything below the window: each layer's process-wide values back to how a
// process begins. The program's start and the test fixtures call it; a new value below the window
// means one line in its owner's reset routine, which ResetSystemState runs. UI thread only.
#pragma once

// Runs, in order: the program's version record, the number separators, the feed's state (the
// tables released), the subscriptions, the data session (flags, version texts, the feed's data
// link), the settings store, the session values, the network bring-up and the reconnection
// schedule. The connection objects, the installed views and the main loop are left alone: the
// window owns their lifetimes. Never fails.
void ResetSystemState();
