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
    const Case cases[] = {
        {{"--demoo"}, "unknown option '--demoo'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--documents"}, "option '--documents' needs a value"},
        {{"--documents", ""}, "option '--documents' needs a value"},
        {{"--connect", "h:1"}, "--connect and --ticket go together"},
        {{"--ticket", "T"}, "--connect and --ticket go together"},
        {{"--demo", "--connect", "h:1", "--ticket", "T"},
         "--demo makes its own session; --connect can't be used with it"},
    };
    for (const Case& c : cases) {
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(ParseProgramOptions(c.arguments, &options, &error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
