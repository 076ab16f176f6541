// The program's command line: the options, their checks and the usage text, and where the ticket
// of --connect comes from. No Qt and no system state but the process's environment, which
// EraseEnvironmentVariable changes: main applies what is parsed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ProgramOptions {
    bool help = false;
    bool version = false;  // --version: print the program's version
    // Starts the market simulator in-process and points the program at it.
    bool demo = false;
    // Confirms the login dialog at start when credentials are remembered.
    bool autoLogin = false;
    // Debug lines in the log on standard error.
    bool verbose = false;
    std::string documents;       // the "My Documents" folder; empty: the default (or the demo's)
    std::string connectAddress;  // a direct data-server session "host:port" with ticket
    // The value of --ticket: "-" for standard input; see TakeTicket. main wipes it once taken.
    std::string ticket;
};

// Parses the arguments after the program's name. Returns false with a one-line message in *error
// for an unknown option, an option without its value, --ticket without --connect, or --connect
// together with --demo; options is then partly filled.
bool ParseProgramOptions(const std::vector<std::string>& arguments, ProgramOptions* options,
                         std::string* error);

// The environment variable that gives the ticket of --connect without showing it to every user
// of the machine, as a command line does (/proc/PID/cmdline).
inline constexpr const char* kTicketVariable = "LIRNATO_TICKET";

// Puts the ticket of --connect into ticket (room for size bytes, NUL-terminated), which the caller
// keeps in locked memory: with "--ticket -" the first line read from the descriptor input (its
// line end dropped), read straight into ticket so that no buffer of the program holds a copy; with
// "--ticket TICKET" that value (and *warning says that others can read it); else environmentTicket
// (the value of LIRNATO_TICKET, null when unset). Returns false with a one-line message in *error,
// and ticket empty and wiped, when none gives a ticket or it has size characters or more. Without
// --connect there is nothing to do (true, ticket untouched).
bool TakeTicket(const ProgramOptions& options, const char* environmentTicket, int input,
                char* ticket, std::size_t size, std::string* warning, std::string* error);

// Removes the variable name from the environment and overwrites its "name=value" text with zeros
// where it stands, so that neither the programs this one starts nor /proc/PID/environ (which reads
// the environment the program was started with from that very memory) show a trace of it.
// Nothing happens when it is not set.
void EraseEnvironmentVariable(const char* name);

// The usage text that --help prints, one option a line, then a line on Qt's own options (-style,
// -platform, ...), which the application object takes before these are parsed.
std::string ProgramUsage();
