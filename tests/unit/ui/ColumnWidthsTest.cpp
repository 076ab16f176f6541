// The remembered column widths as the settings text brings them.
#include "ui/ColumnWidths.h"

#include <gtest/gtest.h>

namespace {

TEST(ColumnWidthsTest, TheSettingsTextGivesTheWidthsUpToItsFirstMalformedEntry) {
    // An entry with trailing junk still counts, so "12x,40" gives 12, but nothing after it does. A
    // sign, a space or a value above 10000 ends the list before that entry.
    const struct {
        const char* text;
        std::vector<int> widths;
    } cases[] = {
        {"", {}},
        {"120,0,64", {120, 0, 64}},
        {"120,0,64,", {120, 0, 64}},
        {"10000,10001", {10000}},
        {"99999999999999999999", {}},
        {"-5,10", {}},
        {"12x,40", {12}},
        {"12,,40", {12}},
        {" 12", {}},
        {"7;8", {7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseColumnWidths(c.text), c.widths) << c.text;
    }
    std::string many;
    // Five entries too many: the surplus is dropped and the rest kept.
    for (int i = 0; i < kMaxRememberedColumns + 5; ++i) {
        many += "1,";
    }
    EXPECT_EQ(ParseColumnWidths(many).size(), static_cast<std::size_t>(kMaxRememberedColumns));
    // Both ends of the range survive writing and reading back.
    const std::vector<int> widths{0, 1, 250, kMaxColumnWidth};
    EXPECT_EQ(ParseColumnWidths(FormatColumnWidths(widths)), widths);
}

}  // namespace
