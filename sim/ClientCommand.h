// Parsing of the command lines a client sends to the data server (over TCP, or unescaped from a
// tunnel request). Pure functions over text: the fuzz target drives them with arbitrary bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

enum class CommandKind {
    kEmpty,
    kInfo,           // INFO
    kUserFlags,      // USERFLAGS ...
    kLang,           // LANG ...
    kAsl,            // ASL ...
    kExchangeList,   // EXLIST
    kLatestVersion,  // LATEST-VERSION <version> (LRN)
    kEcho,           // ECHO <text>
    kSubscribe,      // AS...
    kUnsubscribe,    // YS-...
    kProbe,          // ?
    kProbeAnswer,    // !
    kTime,           // TIME
    kSearch,         // IFIND2 ...
    kLogout,         // LOGOUT
    kTicket,         // B<ticket>
    kUnknown,
};

// What the client wants sent for one code: "?" the list values, "!" the details with the book.
struct SubscriptionChange {
    std::string code;
    bool details = false;
};

struct ClientCommand {
    CommandKind kind = CommandKind::kEmpty;
    std::string argument;  // ECHO text, LATEST-VERSION version, ASL/LANG value, ticket
    bool dropAll = false;  // "-*" (AS) or "*" (YS)
    std::vector<std::string> removed;
    std::vector<SubscriptionChange> added;
    int searchCategory = -1;
    std::string searchExchange;
    std::string searchName;
    std::string searchCode;
};

// Parses one command line without its line end (a trailing CR or LF is ignored). Never fails:
// what it does not recognise is kUnknown; a malformed AS or IFIND2 keeps what could be read.
ClientCommand ParseClientCommand(std::string_view line);

// Decodes "%XX" escapes of a tunnel query (and "+" as itself). An incomplete escape is kept as it
// stands.
std::string UnescapeQuery(std::string_view text);

// Splits a text at CR LF (or lone CR or LF) into its non-empty lines.
std::vector<std::string> SplitCommandLines(std::string_view text);

}  // namespace sim
