// The fade tables' numbers: each step's components truncated from the exact arithmetic, the ends
// exact for any background, and a step outside the table read as its nearest end.
#include "ui/FadeTables.h"

#include <gtest/gtest.h>

namespace {

constexpr FadeColour kWhite{255, 255, 255};
constexpr FadeColour kBlack{0, 0, 0};

TEST(FadeTablesTest, StepsRunFromTheBackgroundToTheHighlightTruncatingEachComponent) {
    const FadeTables onWhite = BuildFadeTables(kWhite);
    const struct {
        int step;
        FadeColour colour;
    } fall[] = {{0, kWhite},           {1, {255, 250, 250}},  {2, {255, 246, 246}},
                {3, {255, 241, 241}},  {18, {255, 175, 175}},  // 255 - 159 / 2 = 175.5
                {35, {255, 100, 100}}, {36, kFallColour}};
    for (const auto& c : fall) {
        EXPECT_EQ(onWhite.fall[static_cast<std::size_t>(c.step)], c.colour) << c.step;
    }
    // On black every component rises; 48 / 36 and 208 / 36 are cut, not rounded.
    const FadeTables onBlack = BuildFadeTables(kBlack);
    EXPECT_EQ(onBlack.rise[1], (FadeColour{1, 5, 1}));
    EXPECT_EQ(onBlack.rise[35], (FadeColour{46, 202, 46}));
    EXPECT_EQ(onBlack.neutral[27], (FadeColour{156, 156, 156}));

    // Whatever the background, the ends are exact.
    for (FadeColour background : {kWhite, kBlack, FadeColour{255, 250, 220},
                                  FadeColour{17, 200, 96}, FadeColour{0x2A, 0x2A, 0x2A}}) {
        const FadeTables tables = BuildFadeTables(background);
        EXPECT_EQ(tables.background, background);
        for (const FadeTable* table : {&tables.fall, &tables.rise, &tables.neutral}) {
            EXPECT_EQ((*table)[0], background);
        }
        EXPECT_EQ(tables.fall[kFadeSteps], kFallColour);
        EXPECT_EQ(tables.rise[kFadeSteps], kRiseColour);
        EXPECT_EQ(tables.neutral[kFadeSteps], kNeutralColour);
    }
}

TEST(FadeTablesTest, ATrendPicksItsTableAndAStepOutsideReadsTheNearestEnd) {
    const FadeTables tables = BuildFadeTables(kWhite);
    const struct {
        char trend;
        int step;
        FadeColour colour;
    } cases[] = {{'-', 36, kFallColour},    {'+', 36, kRiseColour}, {'=', 36, kNeutralColour},
                 {' ', 36, kNeutralColour}, {'-', 99, kFallColour}, {'+', -5, kWhite},
                 {'+', 18, tables.rise[18]}};
    for (const auto& c : cases) {
        EXPECT_EQ(tables.At(c.trend, c.step), c.colour) << c.trend << c.step;
    }
}

}  // namespace
