// Cutting blanks off both ends of a text.
#include "core/TrimText.h"

#include <gtest/gtest.h>

namespace {

TEST(TrimTextTest, CutsOnlyTheBlanksAskedForAtBothEnds) {
    struct Case {
        std::string_view text;
        std::string_view blanks;
        std::string_view trimmed;
    };
    const Case cases[] = {
        {" \t11A \t", " \t", "11A"}, {"a b", " \t", "a b"},  // inner blanks stay
        {"   ", " \t", ""},          {"", " \t", ""},
        {"11A\r", " \r", "11A"},     {"\t11A\r", " \r", "\t11A"},  // a tab is no blank of these
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimText(c.text, c.blanks), c.trimmed) << "[" << c.text << "]";
    }
}

}  // namespace
