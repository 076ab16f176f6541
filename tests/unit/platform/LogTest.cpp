// The log's lines: time, program, level and text, one line each, nothing forged by the text.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/Log.h"

namespace {

// A sink installed for each test appends what the logger writes to this shared string, and the
// tests compare it with the expected text. SetUp empties it, and TearDown removes the sink and
// turns verbose off, so neither setting reaches the next test.
std::string Lines;

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Lines.clear();
        platform::SetLogSinkForTesting([](std::string_view line) { Lines += line; });
    }
    void TearDown() override {
        platform::SetLogSinkForTesting(nullptr);
        platform::SetLogVerbose(false);
    }
};

TEST_F(LogTest, OneLineWithTimeLevelAndTheTextMadeSafe) {
    struct Case {
        platform::LogLevel level;
        std::string text;
        std::string written;  // after the time
    } cases[] = {
        {platform::LogLevel::Error, "no window", " lirnato error: no window\n"},
        {platform::LogLevel::Warning, "lost", " lirnato warning: lost\n"},
        {platform::LogLevel::Info, "reply\r\nINFO: forged", " lirnato info: reply??INFO: forged\n"},
        {platform::LogLevel::Info, std::string(1200, 'x'),
         " lirnato info: " + std::string(1000, 'x') + "\n"},
    };
    // The clock can't be predicted, so the stamp is matched by shape (23 characters) and just the
    // rest is compared exactly.
    const std::regex time(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");
    for (const Case& c : cases) {
        Lines.clear();
        platform::Log(c.level, c.text);
        std::smatch stamp;
        ASSERT_TRUE(std::regex_search(Lines, stamp, time)) << Lines;
        // CR and LF each become one '?', and 1200 characters are cut to 1000 before the closing
        // newline.
        EXPECT_EQ(Lines.substr(stamp.length()), c.written);
    }
}

TEST_F(LogTest, DebugLinesOnlyWhenVerbose) {
    platform::Log(platform::LogLevel::Debug, "hidden");
    EXPECT_EQ(Lines, "");
    platform::SetLogVerbose(true);
    platform::Log(platform::LogLevel::Debug, "shown");
    EXPECT_NE(Lines.find(" lirnato debug: shown\n"), std::string::npos);
}

}  // namespace
