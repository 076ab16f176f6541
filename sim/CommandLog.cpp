// JSON-lines command log; see CommandLog.h.
#include "sim/CommandLog.h"

#include <chrono>
#include <ctime>

namespace sim {

CommandLog::~CommandLog() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// Takes the same lock as Write, so no record can go to a file that is being closed here. A failed
// open leaves file_ null, which is what makes Write do nothing afterwards.
bool CommandLog::Open(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

std::string JsonQuote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
            out += buffer;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string MaskSecrets(std::string_view server, std::string_view text) {
    std::string out(text);
    if ((server == "access" || server == "data" || server == "tunnel" || server == "carrier") &&
        !out.empty() && out[0] == 'B') {
        if (server == "access") {
            // The first colon ends the user name, so a password that holds colons is masked whole:
            // "Banna:x:y" becomes "Banna:****".
            const size_t colon = out.find(':');
            return colon == std::string::npos ? "B****" : out.substr(0, colon + 1) + "****";
        }
        return "B****";
    }
    for (size_t at = out.find("eu="); at != std::string::npos; at = out.find("eu=", at + 3)) {
        // Counts only as a whole parameter name, at the start of the text or after "?" or "&";
        // "neu=5" stays as it is.
        if (at > 0 && out[at - 1] != '?' && out[at - 1] != '&') {
            continue;
        }
        size_t end = out.find_first_of("& ", at + 3);
        if (end == std::string::npos) {
            end = out.size();
        }
        // The next search starts at the mask just written, which can't match "eu=" again, so the
        // loop moves on.
        out.replace(at + 3, end - at - 3, "****");
    }
    return out;
}

void CommandLog::Write(uint64_t connection, std::string_view transport, std::string_view server,
                       std::string_view text,
                       const std::vector<std::pair<std::string_view, std::string_view>>& fields) {
    // Held until the flush, so that records written from several threads don't mix within a line.
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) {
        return;
    }
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same reading of the clock as the seconds, so both parts of the stamp belong
    // to one moment.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    std::string line =
        std::string("{\"time\":\"") + stamp + "\",\"conn\":" + std::to_string(connection) +
        ",\"transport\":" + JsonQuote(transport) + ",\"server\":" + JsonQuote(server) +
        ",\"text\":" + JsonQuote(MaskSecrets(server, text));
    for (const auto& [name, value] : fields) {
        line += "," + JsonQuote(name) + ":" + JsonQuote(value);
    }
    line += "}\n";
    std::fputs(line.c_str(), file_);
    std::fflush(file_);
}

}  // namespace sim
