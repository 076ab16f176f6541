// The program's command line: the options, their checks and the usage text. No Qt and no system
// state: main applies what is parsed.
#pragma once

#include <cstdio>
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
    // The value of --ticket: "-" for standard input; see TakeTicket.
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

// Sets options->ticket for --connect: with "--ticket -" the first line of input (its line end
// dropped), with "--ticket TICKET" that value (and *warning says that others can read it), else
// environmentTicket (the value of LIRNATO_TICKET, null when unset). Returns false with a one-line
// message in *error when none gives a ticket. Without --connect there is nothing to do.
bool TakeTicket(ProgramOptions* options, const char* environmentTicket, std::FILE* input,
                std::string* warning, std::string* error);

// The usage text that --help prints, one option a line, then a line on Qt's own options (-style,
// -platform, ...), which the application object takes before these are parsed.
std::string ProgramUsage();
