// The log of every command the simulator receives: one JSON object per line with the time (UTC,
// milliseconds), the connection id, the transport ("tcp" or "http"), the server that took it and
// the text. Passwords and tickets are masked before they reach the file. What the feed sends is
// logged here too when asked for (server "sent"), and so is every item of a malformed-input cycle
// with its verdict (server "cycle").
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

class CommandLog {
public:
    CommandLog() = default;
    ~CommandLog();
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    // Opens (appends to) the file. Returns false when it can't be opened; nothing is logged then.
    bool Open(const std::string& path);

    // Writes one record, with further string fields after the text; does nothing while no file
    // is open.
    void Write(uint64_t connection, std::string_view transport, std::string_view server,
               std::string_view text,
               const std::vector<std::pair<std::string_view, std::string_view>>& fields = {});

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

// Masks the secrets of a received text for the log: the password of a credentials command
// "B<user>:<password>", a presented ticket "B<ticket>", and the values of "eu=" (tickets) in
// web addresses.
std::string MaskSecrets(std::string_view server, std::string_view text);

// The text as a JSON string literal, quotes included; bytes outside ASCII are read as Latin-1.
std::string JsonQuote(std::string_view text);

}  // namespace sim
