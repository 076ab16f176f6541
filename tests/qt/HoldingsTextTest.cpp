// The holdings file as text: which lines make holdings and which are kept as they stand, the
// file written back changing only what changed (a later version's file read as far as it can
// be), and what a holding is worth at a quote.
#include "ui/HoldingsText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(HoldingsTextTest, EachLineIsAHoldingOrKeptAsItStands) {
    const struct {
        const char* line;
        const char* code;  // nullptr: no holding
        double quantity;
        double price;
        const char* date;
        bool unread;  // counted as a line that could not be read
    } cases[] = {
        {"11Z;150;12.35;2026-03-14", "11Z", 150, 12.35, "2026-03-14", false},
        {"11Z;150;12.35", "11Z", 150, 12.35, "", false},
        {"  11Z ; 0.5 ; 0 ;  \r", "11Z", 0.5, 0, "", false},
        {"11Z;1e3;2.5;2024-02-29", "11Z", 1000, 2.5, "2024-02-29", false},
        {"# commento;1;2", nullptr, 0, 0, "", false},
        {"   ", nullptr, 0, 0, "", false},
        {"versione=1", nullptr, 0, 0, "", false},
        {"11Z;0;12", nullptr, 0, 0, "", true},            // no quantity held
        {"11Z;-5;12", nullptr, 0, 0, "", true},           // no sign
        {"11Z;5;-1", nullptr, 0, 0, "", true},            // a negative price
        {"11Z;12,5;3", nullptr, 0, 0, "", true},          // a decimal comma
        {"11Z;5;3;2023-02-29", nullptr, 0, 0, "", true},  // no such day
        {"11Z;5;3;14/03/2026", nullptr, 0, 0, "", true},
        {"11Z;5;3;2026-03-14;x", nullptr, 0, 0, "", true},
        {"11Z;5", nullptr, 0, 0, "", true},
        {";5;3", nullptr, 0, 0, "", true},
        {"11Z;inf;3", nullptr, 0, 0, "", true},
        {"11Z;nan;3", nullptr, 0, 0, "", true},
        {"11Z;1e300;3", nullptr, 0, 0, "", true},
        {"versione=x", nullptr, 0, 0, "", true},
        {"versione=x;1;2", nullptr, 0, 0, "", true},  // never a holding, with or without a version
    };
    for (const auto& c : cases) {
        const std::string text = std::string(c.line) + "\n";
        const HoldingsFile file = ParseHoldingsText(text);
        ASSERT_EQ(file.lines.size(), 1u) << c.line;
        EXPECT_EQ(file.lines[0].text, text) << c.line;
        EXPECT_EQ(file.unreadLines, c.unread ? 1 : 0) << c.line;
        if (c.code == nullptr) {
            EXPECT_TRUE(file.holdings.empty()) << c.line;
            EXPECT_EQ(file.lines[0].holding, -1) << c.line;
            continue;
        }
        ASSERT_EQ(file.holdings.size(), 1u) << c.line;
        EXPECT_EQ(file.lines[0].holding, 0) << c.line;
        EXPECT_EQ(file.holdings[0], (Holding{c.code, c.quantity, c.price, c.date})) << c.line;
    }
    // A zero byte spoils its line only; the second line of a code is kept, not taken.
    const HoldingsFile file =
        ParseHoldingsText(std::string_view("11A;1;2\n11B;1\0;2\n11A;9;9\n11C;3;4", 32));
    EXPECT_EQ(file.unreadLines, 2);
    ASSERT_EQ(file.holdings.size(), 2u);
    EXPECT_EQ(file.holdings[0].code, "11A");
    EXPECT_EQ(file.holdings[0].quantity, 1);
    EXPECT_EQ(file.holdings[1].code, "11C");
    EXPECT_EQ(file.lines.size(), 4u);
}

TEST(HoldingsTextTest, ASaveChangesOnlyWhatChangedAndKeepsWhatItCouldNotRead) {
    const std::string text =
        "# a mano\r\n"
        "versione=1\n"
        "11A ; 10 ; 1.50\n"
        "11B;?;?\n"
        "11C;3;4;2025-01-02\n"
        "11D;7;8";
    HoldingsFile read = ParseHoldingsText(text);
    ASSERT_EQ(read.holdings.size(), 3u);
    EXPECT_EQ(read.unreadLines, 1);
    // Unchanged: the same bytes, the odd spacing and the CR included.
    EXPECT_EQ(FormatHoldingsText(read, read.holdings), text);

    std::vector<Holding> edited = read.holdings;
    edited[0].quantity = 12.25;           // written anew in its place
    edited.erase(edited.begin() + 1);     // 11C: its line goes
    edited.push_back({"11E", 1, 0, ""});  // at the end
    const std::string saved = FormatHoldingsText(read, edited);
    EXPECT_EQ(saved,
              "# a mano\r\n"
              "versione=1\n"
              "11A;12.25;1.5\n"
              "11B;?;?\n"
              "11D;7;8\n"
              "11E;1;0\n");
    const HoldingsFile again = ParseHoldingsText(saved);
    EXPECT_EQ(again.holdings, edited);
    EXPECT_EQ(again.unreadLines, 1);

    // A file without a version line gets one, with a comment, ahead of its lines.
    const std::string plain = FormatHoldingsText(ParseHoldingsText("11A;1;2\n"),
                                                 {{"11A", 1, 2, ""}, {"11B", 0.001, 1e9, ""}});
    EXPECT_EQ(plain.substr(plain.find("versione=")), "versione=1\n11A;1;2\n11B;0.001;1e+09\n");
    EXPECT_EQ(plain.front(), '#');
}

TEST(HoldingsTextTest, ALaterVersionIsReadAsFarAsItCanBe) {
    const HoldingsFile file = ParseHoldingsText("versione=3\n11A;1;2;;nuovo\n11B;5;6\n");
    EXPECT_TRUE(file.IsNewer());
    EXPECT_EQ(file.version, 3);
    ASSERT_EQ(file.holdings.size(), 1u);
    EXPECT_EQ(file.holdings[0].code, "11B");
    EXPECT_TRUE(ParseHoldingsText("versione=99999999999999\n").IsNewer());
    EXPECT_FALSE(ParseHoldingsText("11B;5;6\n").IsNewer());
}

TEST(HoldingsTextTest, TheHoldingsFileIsNamedAfterTheListsFile) {
    EXPECT_EQ(HoldingsFileNameOf("My Documents\\Lirnato.tab"),
              "My Documents\\Lirnato-posizioni.txt");
    EXPECT_EQ(HoldingsFileNameOf("My Documents\\Lista 2.tab"),
              "My Documents\\Lista 2-posizioni.txt");
    EXPECT_EQ(HoldingsFileNameOf("My Documents\\v.1\\Senza"),
              "My Documents\\v.1\\Senza-posizioni.txt");
}

TEST(HoldingsTextTest, AHoldingIsWorthItsQuantityAtTheLastPrice) {
    const struct {
        const char* what;
        double quantity, price, last, net;
        bool hasNet;
        std::optional<double> value, profit, percent, day;
    } cases[] = {
        {"gain", 100, 10, 12.5, 0.5, true, 1250, 250, 25, 50},
        {"loss", 40, 5, 4, -0.25, true, 160, -40, -20, -10},
        {"zero price", 10, 0, 3, 0, true, 30, 30, std::nullopt, 0},
        {"no quote yet", 10, 2, 0, 0, false, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"last without net", 10, 2, 3, 0, false, 30, 10, 50, std::nullopt},
    };
    HoldingTotals totals;
    for (const auto& c : cases) {
        const Holding holding{"X", c.quantity, c.price, ""};
        const HoldingValues v = ValuesOfHolding(holding, c.last, c.net, c.hasNet);
        EXPECT_EQ(v.marketValue, c.value) << c.what;
        EXPECT_EQ(v.profit, c.profit) << c.what;
        EXPECT_EQ(v.profitPercent, c.percent) << c.what;
        EXPECT_EQ(v.dayChange, c.day) << c.what;
        AddToTotals(totals, holding, v);
    }
    FinishTotals(totals);
    EXPECT_EQ(totals.marketValue, 1250 + 160 + 30 + 30);
    EXPECT_EQ(totals.profit, 250 - 40 + 30 + 10);
    EXPECT_EQ(totals.dayChange, 50 - 10 + 0);
    // Over the cost of the holdings with a profit: 1000 + 200 + 0 + 20.
    ASSERT_TRUE(totals.profitPercent);
    EXPECT_NEAR(*totals.profitPercent, 250.0 / 1220 * 100, 1e-9);
    HoldingTotals none;
    FinishTotals(none);
    EXPECT_FALSE(none.marketValue || none.profit || none.profitPercent || none.dayChange);
}

}  // namespace
