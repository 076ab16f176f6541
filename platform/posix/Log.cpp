// The log on standard error.
#include "platform/Log.h"

#include <sys/time.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

namespace platform {

namespace {

std::atomic<bool> Verbose{false};
std::atomic<LogSink> Sink{nullptr};
// Counts bytes of the message alone; the stamp, level and line end come on top of it.
constexpr std::size_t kMostText = 1000;

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "error";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Info:
            return "info";
        case LogLevel::Debug:
            return "debug";
    }
    // Reached only by a value that is none of the enumerators above.
    return "info";
}

}  // namespace

void Log(LogLevel level, std::string_view text) {
    // Only Debug lines depend on the switch. Relaxed order is enough because the flag guards no
    // other data.
    if (level == LogLevel::Debug && !Verbose.load(std::memory_order_relaxed)) {
        return;
    }
    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    char stamp[40];
    const std::size_t used = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // The date and time fill 19 characters, so the fraction starts at stamp + 19 and overwrites
    // the NUL; 7999 microseconds are cut to ".007".
    std::snprintf(stamp + used, sizeof stamp - used, ".%03d", static_cast<int>(now.tv_usec / 1000));
    std::string line = stamp;
    line += " lirnato ";
    line += LevelName(level);
    line += ": ";
    // Control bytes become '?', so a line break inside text can't start a second log line. Bytes
    // from 0x80 up pass unchanged, as UTF-8 needs them.
    for (std::size_t i = 0; i < text.size() && i < kMostText; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        line += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    line += '\n';
    // A sink replaces standard error and gets the finished line, line end included.
    if (LogSink sink = Sink.load()) {
        sink(line);
        return;
    }
    // One write for the whole line, so that lines of two threads never interleave.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

void SetLogVerbose(bool verbose) {
    Verbose.store(verbose);
}

bool LogVerbose() {
    return Verbose.load();
}

void SetLogSinkForTesting(LogSink sink) {
    Sink.store(sink);
}

}  // namespace platform
