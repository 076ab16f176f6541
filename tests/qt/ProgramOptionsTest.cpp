// The command line: what each option sets and which lines are refused with which message; where
// the ticket of --connect comes from, and its copy in the environment erased.
#include "app/ProgramOptions.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ProgramOptionsTest, OptionsAndTheirValuesAreTaken) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(
        ParseProgramOptions({"--demo", "--auto-login", "--documents", "/tmp/d"}, &options, &error))
        << error;
    EXPECT_TRUE(options.demo);
    EXPECT_TRUE(options.autoLogin);
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.documents, "/tmp/d");

    // A fresh object for each command line, so that an option set by one line can't make the
    // checks of the next one pass.
    ProgramOptions direct;
    ASSERT_TRUE(
        ParseProgramOptions({"--connect", "127.0.0.1:1", "--ticket", "T"}, &direct, &error));
    EXPECT_EQ(direct.connectAddress, "127.0.0.1:1");
    EXPECT_EQ(direct.ticket, "T");

    ProgramOptions help;
    ASSERT_TRUE(ParseProgramOptions({"--help"}, &help, &error));
    EXPECT_TRUE(help.help);
    EXPECT_FALSE(help.version);
    ProgramOptions version;
    ASSERT_TRUE(ParseProgramOptions({"--version"}, &version, &error));
    EXPECT_TRUE(version.version);
    // The usage text has to name one of Qt's own options too, as the program takes those beside
    // ours.
    for (const char* listed :
         {"--demo", "--auto-login", "--documents", "--connect", "--version", "--help", "-style"}) {
        EXPECT_NE(ProgramUsage().find(listed), std::string::npos) << listed;
    }
}

TEST(ProgramOptionsTest, BadCommandLinesAreRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // An empty value is refused with the same words as a missing one. The last two lines hold
    // known options with values, so it is their combination that is refused.
    const Case cases[] = {
        {{"--demoo"}, "unknown option '--demoo'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--documents"}, "option '--documents' needs a value"},
        {{"--documents", ""}, "option '--documents' needs a value"},
        {{"--ticket", "T"}, "--ticket goes with --connect"},
        {{"--demo", "--connect", "h:1", "--ticket", "T"},
         "--demo makes its own session; --connect can't be used with it"},
    };
    for (const Case& c : cases) {
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(ParseProgramOptions(c.arguments, &options, &error)) << c.message;
        // The whole text is compared, since users see this message on standard error.
        EXPECT_EQ(error, c.message);
    }
}

// The ticket of --connect: from standard input or the environment, never silently from the
// command line, which every user of the machine can read; never longer than its area.
TEST(ProgramOptionsTest, TheTicketComesFromStandardInputOrTheEnvironment) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* environment;
        std::string input;
        bool taken;
        std::string ticket;  // or the message
        bool warned;
    };
    const std::vector<std::string> fromInput = {"--connect", "h:1", "--ticket", "-"};
    const Case cases[] = {
        {"environment", {"--connect", "h:1"}, "TK-ENV", "", true, "TK-ENV", false},
        {"standard input", fromInput, "TK-ENV", "TK-IN\r\nrest", true, "TK-IN", false},
        {"standard input without a line end", fromInput, nullptr, "TK-IN", true, "TK-IN", false},
        {"command line",
         {"--connect", "h:1", "--ticket", "TK-ARG"},
         nullptr,
         "",
         true,
         "TK-ARG",
         true},
        {"none",
         {"--connect", "h:1"},
         nullptr,
         "",
         false,
         "--connect needs a ticket: set LIRNATO_TICKET or give --ticket - and the ticket on "
         "standard input",
         false},
        {"empty input", fromInput, nullptr, "\n", false, "no ticket on standard input", false},
        // The area takes 15 characters here.
        {"the longest on standard input", fromInput, nullptr, "TK-567890123456\r\n", true,
         "TK-567890123456", false},
        {"too long on standard input", fromInput, nullptr, "TK-5678901234567\n", false,
         "the ticket is longer than 15 characters", false},
        {"too long in the environment",
         {"--connect", "h:1"},
         "TK-5678901234567",
         "",
         false,
         "the ticket is longer than 15 characters",
         false},
        {"too long on the command line",
         {"--connect", "h:1", "--ticket", "TK-5678901234567"},
         nullptr,
         "",
         false,
         "the ticket is longer than 15 characters",
         false},
        {"no session asked for", {"--demo"}, "TK-ENV", "", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramOptions options;
        std::string error;
        ASSERT_TRUE(ParseProgramOptions(c.arguments, &options, &error)) << error;
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        ASSERT_EQ(::write(pipe[1], c.input.data(), c.input.size()),
                  static_cast<ssize_t>(c.input.size()));
        ::close(pipe[1]);
        char ticket[16] = {};
        std::string warning;
        EXPECT_EQ(
            TakeTicket(options, c.environment, pipe[0], ticket, sizeof ticket, &warning, &error),
            c.taken);
        ::close(pipe[0]);
        EXPECT_EQ(c.taken ? std::string(ticket) : error, c.ticket);
        EXPECT_EQ(!warning.empty(), c.warned) << warning;
        if (!c.taken) {
            EXPECT_EQ(std::count(ticket, ticket + sizeof ticket, '\0'), 16);
        }
    }
}

// The environment's copy of the ticket goes from the list and from the memory it stood in, which
// is what /proc/PID/environ shows.
TEST(ProgramOptionsTest, AnErasedVariableLeavesNoTraceWhereItStood) {
    ASSERT_EQ(::setenv("LIRNATO_TEST_ERASED", "TK-SEGRETO", 1), 0);
    const char* value = std::getenv("LIRNATO_TEST_ERASED");
    ASSERT_NE(value, nullptr);
    // The text "NAME=value" the environment holds, as the value's place shows it.
    const char* text = value - std::strlen("LIRNATO_TEST_ERASED=");
    const std::size_t length = std::strlen(text);
    ASSERT_EQ(std::string(text), "LIRNATO_TEST_ERASED=TK-SEGRETO");
    EraseEnvironmentVariable("LIRNATO_TEST_ERASED");
    EXPECT_EQ(std::getenv("LIRNATO_TEST_ERASED"), nullptr);
    EXPECT_EQ(std::count(text, text + length, '\0'), static_cast<std::ptrdiff_t>(length));
    EraseEnvironmentVariable("LIRNATO_TEST_ERASED");  // gone already: nothing happens
    EXPECT_NE(std::getenv("PATH"), nullptr);
}

}  // namespace
