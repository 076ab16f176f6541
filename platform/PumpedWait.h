// Waits that keep the window alive: while a KeepWindowAlive lives on the UI thread, the socket
// layer's waits on that thread (connect, readability, name lookup) and its pauses run the main
// loop, so that the window paints and answers input during a login. Everywhere else
// (other threads, no scope, a back-end without a display) the same waits just poll.
//
// Implemented in platform/PumpedWait.cpp; the back-end linked into the program supplies the
// pumping (platform/PumpedWaitBackend.h).
#pragma once

namespace platform {

enum class WaitFor { Readable, Writable };

enum class PumpedWaitResult {
    Ready,        // the descriptor became readable (or writable)
    TimedOut,     // the time passed
    Interrupted,  // InterruptPumpedWaits, or the main loop's quit ended the wait
    Failed,       // the wait itself failed (a bad descriptor, a negative time)
};

// While one lives on the calling thread, its waits pump the loop (when the back-end can). Scopes
// nest. The interruption of InterruptPumpedWaits is taken back when the outermost one ends.
class KeepWindowAlive {
public:
    KeepWindowAlive();
    ~KeepWindowAlive();
    KeepWindowAlive(const KeepWindowAlive&) = delete;
    KeepWindowAlive& operator=(const KeepWindowAlive&) = delete;
};

// True on a thread inside a KeepWindowAlive.
bool KeepsWindowAlive();

// Waits at most timeoutMs (0: looks) until descriptor is ready for what; descriptor -1 waits for
// the time alone. Inside a KeepWindowAlive on the UI thread the main loop runs
// meanwhile. Failed for a negative time-out; Interrupted at once while waits are interrupted.
PumpedWaitResult WaitForDescriptor(int descriptor, WaitFor what, int timeoutMs);

// Pauses for milliseconds, pumping as WaitForDescriptor does. Returns false when the pause was
// interrupted.
bool PauseKeepingWindowAlive(int milliseconds);

// UI thread: ends the waits that pump now and makes every later wait inside the current scopes
// return Interrupted at once (the program is leaving; what waits must unwind). Without a scope it
// does nothing.
void InterruptPumpedWaits();

// True while InterruptPumpedWaits holds.
bool PumpedWaitsInterrupted();

}  // namespace platform
