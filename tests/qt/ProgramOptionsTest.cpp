// The command line: what each option sets and which lines are refused with which message.
#include "app/ProgramOptions.h"

#include <gtest/gtest.h>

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
// command line, which every user of the machine can read.
TEST(ProgramOptionsTest, TheTicketComesFromStandardInputOrTheEnvironment) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // Null stands for a variable that isn't set.
        const char* environment;
        std::string input;
        bool taken;
        // One column for both outcomes: taken decides which of the two it is compared with.
        std::string ticket;  // or the message
        bool warned;
    };
    // The second case sets the environment as well, to show that "-" goes before it; of its input
    // only the first line counts, without the CR, so "TK-IN\r\nrest" gives "TK-IN". A ticket on
    // the command line is taken, but with a warning. A blank line is no ticket. Without --connect
    // the environment's ticket is left alone, so the demo case ends with an empty one.
    const Case cases[] = {
        {"environment", {"--connect", "h:1"}, "TK-ENV", "", true, "TK-ENV", false},
        {"standard input",
         {"--connect", "h:1", "--ticket", "-"},
         "TK-ENV",
         "TK-IN\r\nrest",
         true,
         "TK-IN",
         false},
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
        {"empty input",
         {"--connect", "h:1", "--ticket", "-"},
         nullptr,
         "\n",
         false,
         "no ticket on standard input",
         false},
        {"no session asked for", {"--demo"}, "TK-ENV", "", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramOptions options;
        std::string error;
        // Parsing must succeed even in the cases that fail: a missing ticket is noticed only by
        // TakeTicket, which has the environment and the input to look in.
        ASSERT_TRUE(ParseProgramOptions(c.arguments, &options, &error)) << error;
        // A copy, because fmemopen wants a buffer that isn't const; it has to live until the file
        // is closed.
        std::string input = c.input;
        // The size takes in the string's closing null, so it isn't zero for the cases with empty
        // input.
        std::FILE* file = ::fmemopen(input.data(), input.size() + 1, "r");
        ASSERT_NE(file, nullptr);
        std::string warning;
        EXPECT_EQ(TakeTicket(&options, c.environment, file, &warning, &error), c.taken);
        std::fclose(file);
        EXPECT_EQ(c.taken ? options.ticket : error, c.ticket);
        // Checked in the refused cases too, where the reason belongs in error and warning stays
        // empty.
        EXPECT_EQ(!warning.empty(), c.warned) << warning;
    }
}

}  // namespace
