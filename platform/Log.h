// The program's log: one line per event on standard error, with the local time to the
// millisecond and a level ("error", "warning", "info", "debug"), for the connection's events
// (connecting, connected, lost and why, the reconnection's waits, the login's outcome). Debug
// lines are written only when asked for (--verbose). Callers never hand it a password or a
// ticket. Any thread: each line is written whole with one call.
#pragma once

#include <string_view>

namespace platform {

enum class LogLevel { Error, Warning, Info, Debug };

// Writes one line: "<time> lirnato <level>: <text>". Control characters in text (a server's
// reply, say) become "?", so that no text can forge a line of its own; at most 1000 characters of
// it are kept. Nothing for Debug unless SetLogVerbose(true). Never fails visibly.
void Log(LogLevel level, std::string_view text);

// Whether Debug lines are written (false at start).
void SetLogVerbose(bool verbose);
bool LogVerbose();

// Sends the lines to sink instead of standard error (nullptr: back to standard error); tests.
using LogSink = void (*)(std::string_view line);
void SetLogSinkForTesting(LogSink sink);

}  // namespace platform
