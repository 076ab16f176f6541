// The program's command line.
#include "app/ProgramOptions.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

namespace {

// Copies text into ticket when it fits; false, leaving ticket as it was, when it does not.
bool CopyTicket(const std::string_view text, char* ticket, std::size_t size) {
    if (text.size() >= size) {
        return false;
    }
    std::memcpy(ticket, text.data(), text.size());
    ticket[text.size()] = '\0';
    return true;
}

// One byte of input into *byte; false at the end or on an error.
bool ReadByte(int input, char* byte) {
    for (;;) {
        const ssize_t got = ::read(input, byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got == 1;
    }
}

// The first line of input (its LF, or CR LF, dropped), byte by byte straight into ticket; false
// when it has size characters or more (the rest of it is left unread).
bool ReadTicketLine(int input, char* ticket, std::size_t size) {
    std::size_t length = 0;
    bool ended = false;
    while (length < size) {
        if (!ReadByte(input, ticket + length) || ticket[length] == '\n') {
            ended = true;
            break;
        }
        ++length;
    }
    if (!ended) {
        // Full: fits only when the last byte is the CR of a line end that follows now.
        char next = '\0';
        if (ticket[size - 1] != '\r' || (ReadByte(input, &next) && next != '\n')) {
            return false;
        }
    }
    if (length > 0 && ticket[length - 1] == '\r') {
        --length;
    }
    ticket[length] = '\0';
    return true;
}

}  // namespace

bool TakeTicket(const ProgramOptions& options, const char* environmentTicket, int input,
                char* ticket, std::size_t size, std::string* warning, std::string* error) {
    if (options.connectAddress.empty()) {
        return true;
    }
    auto fail = [&](std::string message) {
        ::explicit_bzero(ticket, size);
        if (error != nullptr) {
            *error = std::move(message);
        }
        return false;
    };
    const std::string tooLong =
        "the ticket is longer than " + std::to_string(size - 1) + " characters";
    if (options.ticket == "-") {
        if (!ReadTicketLine(input, ticket, size)) {
            return fail(tooLong);
        }
        if (ticket[0] == '\0') {
            return fail("no ticket on standard input");
        }
        return true;
    }
    if (!options.ticket.empty()) {
        if (!CopyTicket(options.ticket, ticket, size)) {
            return fail(tooLong);
        }
        if (warning != nullptr) {
            *warning = std::string(
                           "a ticket on the command line can be read by every user of this "
                           "machine; give it in ") +
                       kTicketVariable + " or with --ticket - on standard input";
        }
        return true;
    }
    if (environmentTicket != nullptr && environmentTicket[0] != '\0') {
        if (!CopyTicket(environmentTicket, ticket, size)) {
            return fail(tooLong);
        }
        return true;
    }
    return fail(std::string("--connect needs a ticket: set ") + kTicketVariable +
                " or give --ticket - and the ticket on standard input");
}

void EraseEnvironmentVariable(const char* name) {
    const std::size_t length = std::strlen(name);
    // Every entry of that name (a hand-made environment may hold two), found before unsetenv takes
    // them out of the list, so that their texts can be wiped where they stay.
    std::vector<char*> texts;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
            texts.push_back(*entry);
        }
    }
    if (texts.empty()) {
        return;
    }
    ::unsetenv(name);
    for (char* text : texts) {
        ::explicit_bzero(text, std::strlen(text));
    }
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
