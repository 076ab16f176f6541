// The program's command line.
#include "app/ProgramOptions.h"

#include <cstdio>

// Turns the words of the command line into a ProgramOptions, settles which source gives the ticket
// of a direct session, and holds the usage text. ParseProgramOptions walks the words once, then
// checks the combinations, so the order of the options doesn't matter. It only sets what it meets
// and resets nothing, so a second parse needs a fresh ProgramOptions. TakeTicket works on the
// parsed result and replaces the "-" that parsing stores as it stands.
bool ParseProgramOptions(const std::vector<std::string>& arguments, ProgramOptions* options,
                         std::string* error) {
    auto fail = [error](std::string message) {
        if (error != nullptr) {
            *error = std::move(message);
        }
        return false;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Stays null for a plain flag; an option that takes a value points it at the field to
        // fill, and the check for a following word is then shared.
        std::string* value = nullptr;
        if (option == "--help" || option == "-h") {
            options->help = true;
        } else if (option == "--version") {
            options->version = true;
        } else if (option == "--demo") {
            options->demo = true;
        } else if (option == "--auto-login") {
            options->autoLogin = true;
        } else if (option == "--verbose") {
            options->verbose = true;
        } else if (option == "--documents") {
            value = &options->documents;
        } else if (option == "--connect") {
            value = &options->connectAddress;
        } else if (option == "--ticket") {
            value = &options->ticket;
        } else {
            return fail("unknown option '" + option + "'");
        }
        if (value != nullptr) {
            // The next word is taken whatever it looks like: "--documents --demo" makes "--demo"
            // the folder. Empty values are refused because an empty field means "not given" in the
            // checks below and in TakeTicket.
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                return fail("option '" + option + "' needs a value");
            }
            *value = arguments[++i];
        }
    }
    if (options->connectAddress.empty() && !options->ticket.empty()) {
        return fail("--ticket goes with --connect");
    }
    if (options->demo && !options->connectAddress.empty()) {
        return fail("--demo makes its own session; --connect can't be used with it");
    }
    return true;
}

bool TakeTicket(ProgramOptions* options, const char* environmentTicket, std::FILE* input,
                std::string* warning, std::string* error) {
    // Without a direct session the input is left unread, and a ticket in the environment is no
    // error.
    if (options->connectAddress.empty()) {
        return true;
    }
    if (options->ticket == "-") {
        options->ticket.clear();
        // The int keeps EOF apart from a byte 0xFF. A last line that ends without a newline still
        // counts.
        for (int c = std::fgetc(input); c != EOF && c != '\n'; c = std::fgetc(input)) {
            options->ticket.push_back(static_cast<char>(c));
        }
        // Lines ended by CR LF leave one CR: "abc\r\n" gives "abc".
        if (!options->ticket.empty() && options->ticket.back() == '\r') {
            options->ticket.pop_back();
        }
        if (options->ticket.empty() && error != nullptr) {
            *error = "no ticket on standard input";
        }
        // An empty first line fails here; the environment is not tried instead.
        return !options->ticket.empty();
    }
    if (!options->ticket.empty()) {
        if (warning != nullptr) {
            *warning = std::string(
                           "a ticket on the command line can be read by every user of this "
                           "machine; give it in ") +
                       kTicketVariable + " or with --ticket - on standard input";
        }
        return true;
    }
    // A variable set to nothing counts as unset.
    if (environmentTicket != nullptr && environmentTicket[0] != '\0') {
        options->ticket = environmentTicket;
        return true;
    }
    if (error != nullptr) {
        *error = std::string("--connect needs a ticket: set ") + kTicketVariable +
                 " or give --ticket - and the ticket on standard input";
    }
    return false;
}

std::string ProgramUsage() {
    return "usage: lirnato [options]\n"
           "  --demo                 run against a market simulator started in the program\n"
           "  --auto-login           confirm the login dialog at start when credentials are "
           "remembered\n"
           "  --documents DIR        the folder of the program's files (My Documents)\n"
           "  --connect HOST:PORT    open a data-server session directly, with the ticket in\n"
           "                         LIRNATO_TICKET\n"
           "  --ticket -             read the ticket for --connect from standard input\n"
           "  --verbose              debug lines in the log on standard error\n"
           "  --version              print the program's version\n"
           "  --help                 show this text\n"
           "Qt's own options (-style NAME, -platform NAME, ...) are taken as well.\n";
}
