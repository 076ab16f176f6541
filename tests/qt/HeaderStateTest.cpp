// A list's header state as the settings bring it: the widths text read up to its first
// malformed entry, the sort text taken only whole, both written back as they are read, and a
// settings file without them.
#include "ui/HeaderState.h"

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(HeaderStateTest, TheWidthsTextGivesTheWidthsUpToItsFirstMalformedEntry) {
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
    for (int i = 0; i < kMaxRememberedColumns + 5; ++i) {
        many += "1,";
    }
    EXPECT_EQ(ParseColumnWidths(many).size(), static_cast<std::size_t>(kMaxRememberedColumns));
    const std::vector<int> widths{0, 1, 250, kMaxColumnWidth};
    EXPECT_EQ(ParseColumnWidths(FormatColumnWidths(widths)), widths);
}

TEST(HeaderStateTest, TheLayoutTextGivesTheColumnsUpToItsFirstMalformedEntry) {
    using Columns = std::vector<LayoutColumn>;
    const struct {
        const char* text;
        std::optional<Columns> columns;
    } cases[] = {
        {"name,pct:52,trend,last:80",
         Columns{{"name", 0}, {"pct", 52}, {"trend", 0}, {"last", 80}}},
        {"code,name", Columns{{"code", 0}, {"name", 0}}},
        {"last:80,", Columns{{"last", 80}}},
        {"last,last:7,bid", Columns{{"last", 0}, {"bid", 0}}},  // a key met again is skipped
        {"ask,bid:10001,code", Columns{{"ask", 0}}},            // too wide: what came before it
        {"bid,Ask,ask", Columns{{"bid", 0}}},
        {"ask,bid:,code", Columns{{"ask", 0}}},
        {"ask,bid:5x", Columns{{"ask", 0}}},
        {"bid:5x", std::nullopt},
        {"abcdefghijklmnopq", std::nullopt},  // a key longer than kept
        {"0,52,14,80", std::nullopt},         // the old form of widths
        {"", std::nullopt},
        {",bid", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseColumnLayout(c.text), c.columns) << c.text;
    }
    const Columns columns{{"name", 0}, {"bid", kMaxColumnWidth}, {"code", 1}};
    EXPECT_EQ(FormatColumnLayout(columns), "name,bid:10000,code:1");
    EXPECT_EQ(ParseColumnLayout(FormatColumnLayout(columns)), columns);
}

TEST(HeaderStateTest, TheSortTextIsTakenOnlyWhole) {
    const struct {
        const char* text;
        std::optional<SortState> sort;
    } cases[] = {
        {"3,1", SortState{3, true}},
        {"0,0", SortState{0, false}},
        {"4,0", std::nullopt},
        {"3,2", std::nullopt},
        {"3,", std::nullopt},
        {",1", std::nullopt},
        {"3,1,", std::nullopt},
        {" 3,1", std::nullopt},
        {"-1,0", std::nullopt},
        {"", std::nullopt},
        {"99999999999,0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSortState(c.text, 4), c.sort) << c.text;
    }
    EXPECT_EQ(FormatSortState({1, false}), "1,0");
    EXPECT_EQ(FormatSortState({}), "");
    EXPECT_EQ(ParseSortState(FormatSortState({2, true}), 4), (SortState{2, true}));
}

TEST(HeaderStateTest, WrittenStateIsReadBackAndAMissingOneIsNone) {
    TempFolder folder("lirnato-header");
    ASSERT_FALSE(folder.Path().empty());
    platform::SetRegistryFile(folder.Path() / "registry.reg");
    HeaderState state = ReadHeaderState(u"Columns", u"Sort", 4);
    EXPECT_TRUE(state.widths.empty());
    EXPECT_EQ(state.sort, SortState{});

    ASSERT_TRUE(WriteColumnWidths(u"Columns", {0, 52, 14, 80}));
    ASSERT_TRUE(WriteSortState(u"Sort", {3, true}));
    state = ReadHeaderState(u"Columns", u"Sort", 4);
    EXPECT_EQ(state.widths, (std::vector<int>{0, 52, 14, 80}));
    EXPECT_EQ(state.sort, (SortState{3, true}));
    // A list of fewer columns has no such column to sort by.
    EXPECT_EQ(ReadHeaderState(u"Columns", u"Sort", 3).sort, SortState{});
    // Back to the table's order.
    ASSERT_TRUE(WriteSortState(u"Sort", {}));
    EXPECT_EQ(ReadHeaderState(u"Columns", u"Sort", 4).sort, SortState{});

    // A settings file that can't be written keeps nothing and says so.
    platform::SetRegistryFile("/proc/no-such-folder/registry.reg");
    EXPECT_FALSE(WriteSortState(u"Sort", {1, false}));
    platform::SetRegistryFile({});
}

}  // namespace
