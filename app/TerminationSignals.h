// SIGTERM, SIGINT and SIGHUP (and the desktop session's end) run the program's exit sequence, as
// "Esci" does: the logout reaches the server before the program ends. Qt's loop learns of a
// signal through a socket pair that the handler writes one byte into, the one thing a handler
// may safely do. UI thread.
#pragma once

// Installs the handlers and the notifier (once; a later call changes only forceAfterSeconds).
// After the first signal the exit sequence is asked for on the UI thread; when the program has
// not ended forceAfterSeconds later (0: never) the process is ended by SIGALRM, so a stuck
// server can't keep it alive. Returns false, changing nothing, when the socket pair or the
// handlers can't be set up.
bool InstallTerminationSignals(unsigned forceAfterSeconds);

// What a termination request does on the UI thread: the exit sequence, posted to the main loop
// (which quits the loop, also before the window is up). Nothing once the main loop is shut down.
// Also the desktop session's end (commitDataRequest).
void RequestExitSequence();
