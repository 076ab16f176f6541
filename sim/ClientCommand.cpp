// Client command parser; see ClientCommand.h.
#include "sim/ClientCommand.h"

#include <cctype>
#include <cstdlib>

namespace sim {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// "AS" change text: items separated by ","; "-" starts removals, "+" additions; "*" after "-"
// drops everything. Each added code may end with "?" (list) or "!" (details).
void ParseChanges(std::string_view text, ClientCommand& command) {
    bool adding = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view item = TrimSpaces(text.substr(start, end - start));
        start = end + 1;
        while (!item.empty() && (item.front() == '-' || item.front() == '+')) {
            adding = item.front() == '+';
            item.remove_prefix(1);
        }
        if (item.empty()) {
            continue;
        }
        if (!adding) {
            if (item == "*") {
                command.dropAll = true;
            } else {
                command.removed.emplace_back(item);
            }
            continue;
        }
        SubscriptionChange change;
        if (item.back() == '!' || item.back() == '?') {
            change.details = item.back() == '!';
            item.remove_suffix(1);
        }
        if (!item.empty() && item.size() <= 64) {
            change.code = std::string(item);
            command.added.push_back(std::move(change));
        }
    }
}

void ParseSearch(std::string_view text, ClientCommand& command) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < text.size() && fields.size() < 4) {
        const size_t end = text.find('|', start);
        if (end == std::string_view::npos) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (!fields.empty()) {
        const std::string category(TrimSpaces(fields[0]));
        char* endPtr = nullptr;
        const long value = std::strtol(category.c_str(), &endPtr, 10);
        command.searchCategory =
            (category.empty() || value < 0 || value > 4) ? -1 : static_cast<int>(value);
    }
    if (fields.size() > 1) {
        command.searchExchange = std::string(TrimSpaces(fields[1]));
    }
    if (fields.size() > 2) {
        command.searchName = std::string(TrimSpaces(fields[2]));
    }
    if (fields.size() > 3) {
        command.searchCode = std::string(TrimSpaces(fields[3]));
    }
}

}  // namespace

ClientCommand ParseClientCommand(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    ClientCommand command;
    if (line.empty()) {
        return command;
    }
    auto rest = [&](size_t n) { return std::string(TrimSpaces(line.substr(n))); };
    if (line == "INFO") {
        command.kind = CommandKind::kInfo;
    } else if (StartsWith(line, "USERFLAGS")) {
        command.kind = CommandKind::kUserFlags;
        command.argument = rest(9);
    } else if (StartsWith(line, "LANG")) {
        command.kind = CommandKind::kLang;
        command.argument = rest(4);
    } else if (StartsWith(line, "ASL")) {
        command.kind = CommandKind::kAsl;
        command.argument = rest(3);
    } else if (line == "EXLIST") {
        command.kind = CommandKind::kExchangeList;
    } else if (StartsWith(line, "LATEST-VERSION")) {
        command.kind = CommandKind::kLatestVersion;
        std::string version = rest(14);
        const size_t tag = version.find(" (LRN)");
        if (tag != std::string::npos) {
            version.resize(tag);
        }
        command.argument = version;
    } else if (StartsWith(line, "ECHO ") || line == "ECHO") {
        command.kind = CommandKind::kEcho;
        command.argument = line.size() > 5 ? std::string(line.substr(5)) : std::string();
    } else if (StartsWith(line, "AS")) {
        command.kind = CommandKind::kSubscribe;
        ParseChanges(line.substr(2), command);
    } else if (StartsWith(line, "YS")) {
        command.kind = CommandKind::kUnsubscribe;
        std::string_view body = TrimSpaces(line.substr(2));
        if (!body.empty() && body.front() == '-') {
            body.remove_prefix(1);
        }
        size_t start = 0;
        while (start <= body.size()) {
            size_t end = body.find(',', start);
            if (end == std::string_view::npos) {
                end = body.size();
            }
            const std::string_view item = TrimSpaces(body.substr(start, end - start));
            if (item == "*") {
                command.dropAll = true;
            } else if (!item.empty()) {
                command.removed.emplace_back(item);
            }
            start = end + 1;
        }
    } else if (line == "?") {
        command.kind = CommandKind::kProbe;
    } else if (line == "!") {
        command.kind = CommandKind::kProbeAnswer;
    } else if (line == "TIME") {
        command.kind = CommandKind::kTime;
    } else if (StartsWith(line, "IFIND2")) {
        command.kind = CommandKind::kSearch;
        ParseSearch(TrimSpaces(line.substr(6)), command);
    } else if (line == "LOGOUT") {
        command.kind = CommandKind::kLogout;
    } else if (line[0] == 'B' && line.size() > 1) {
        command.kind = CommandKind::kTicket;
        command.argument = std::string(line.substr(1));
    } else {
        command.kind = CommandKind::kUnknown;
        command.argument = std::string(line);
    }
    return command;
}

std::string UnescapeQuery(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex(text[i + 1]);
            const int low = hex(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> SplitCommandLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            if (i > start) {
                lines.emplace_back(text.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return lines;
}

}  // namespace sim
