// Local alerts checked against quote lines: when each condition fires, that it fires once per
// crossing and is armed again when the value goes back, and which codes are watched.
#include "feed/LocalAlerts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

LocalAlert Alert(AlertCondition condition, double value, std::string code = "11A") {
    LocalAlert alert;
    alert.code = std::move(code);
    alert.name = "ALFA SPA";
    alert.condition = condition;
    alert.value = value;
    return alert;
}

// Applies line and says how many alerts fired.
int Fired(LocalAlerts& alerts, const std::string& line) {
    return static_cast<int>(alerts.ApplyQuoteLine(line.c_str(), -1).size());
}

TEST(LocalAlertsTest, EachConditionFiresOncePerCrossingAndReArmsWhenTheValueGoesBack) {
    struct Case {
        AlertCondition condition;
        double value;
        // Quote lines for 11A, one after the other, and whether each fires the alert.
        std::vector<std::pair<std::string, bool>> steps;
    };
    // "r" a rising last price, "t" a falling one, "s" unchanged; "p" a positive change %, "q" a
    // negative one; 12C is 12.3, 1B 1.2.
    const Case cases[] = {
        // At or above 12: 11 no, 12 exactly yes, staying above no, back below re-arms, up again.
        {AlertCondition::kPriceAtOrAbove,
         12,
         {{"a11Ar11", false},
          {"a11Ar12", true},
          {"a11Ar12C", false},
          {"a11As12", false},
          {"a11At11I", false},
          {"a11Ar13", true}}},
        // At or below 10: the first quote already meets it (fires at once), then only a new
        // crossing after one above.
        {AlertCondition::kPriceAtOrBelow,
         10,
         {{"a11At9E", true},
          {"a11At9", false},
          {"a11Ar10", false},
          {"a11Ar10A", false},
          {"a11At10", true}}},
        // Change % at or above 1.2, and at or below -1.2.
        {AlertCondition::kChangeAtOrAbove,
         1.2,
         {{"a11Ap1", false},
          {"a11Ap1B", true},
          {"a11Ap2", false},
          {"a11Aq1", false},
          {"a11Ap1B", true}}},
        {AlertCondition::kChangeAtOrBelow,
         -1.2,
         {{"a11Aq1", false}, {"a11Aq1B", true}, {"a11Ap1", false}, {"a11Aq3", true}}},
        // A price alert ignores change records and a change alert price records: nothing known
        // yet, nothing fires (a price of 0 before any quote is no quote).
        {AlertCondition::kPriceAtOrBelow, 10, {{"a11Ap5", false}, {"a11At9", true}}},
        {AlertCondition::kChangeAtOrBelow, 0, {{"a11Ar5", false}, {"a11Aq1", true}}},
        // Another instrument's quotes and records of other values change nothing; one line
        // holding several records and instruments is checked once its records are applied.
        {AlertCondition::kPriceAtOrAbove,
         12,
         {{"a11Br20", false}, {"a11An20m20R21", false}, {"a11Br20a11Ar11r13", true}}},
    };
    for (const Case& c : cases) {
        LocalAlerts alerts;
        ASSERT_EQ(alerts.Add(Alert(c.condition, c.value)), 0);
        for (const auto& [line, fires] : c.steps) {
            EXPECT_EQ(Fired(alerts, line), fires ? 1 : 0)
                << static_cast<int>(c.condition) << " " << c.value << " at " << line;
        }
    }
}

TEST(LocalAlertsTest, AFiringCarriesTheQuoteAndTheAlertsOfOneInstrumentFireTogether) {
    LocalAlerts alerts;
    alerts.Add(Alert(AlertCondition::kPriceAtOrAbove, 12));
    alerts.Add(Alert(AlertCondition::kChangeAtOrAbove, 2));
    alerts.Add(Alert(AlertCondition::kPriceAtOrAbove, 5, "11B"));
    const auto fired = alerts.ApplyQuoteLine("a11Ap3r12Ca11Br6", -1);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].id, alerts.IdAt(0));
    EXPECT_DOUBLE_EQ(fired[0].lastPrice, 12.3);
    EXPECT_DOUBLE_EQ(fired[0].percentChange, 3);
    EXPECT_EQ(fired[0].alert.state, AlertState::kFired);
    EXPECT_EQ(fired[1].id, alerts.IdAt(1));
    EXPECT_EQ(fired[2].alert.code, "11B");
    EXPECT_EQ(alerts.At(0).state, AlertState::kFired);
    EXPECT_TRUE(alerts.TakeChanged());
    EXPECT_FALSE(alerts.TakeChanged());
    // Still met: nothing fires and nothing is to be saved.
    EXPECT_EQ(Fired(alerts, "a11Ar12D"), 0);
    EXPECT_FALSE(alerts.TakeChanged());
}

TEST(LocalAlertsTest, SwitchedOffAlertsAreNeitherCheckedNorWatchedAndEditsArmAgain) {
    LocalAlerts alerts;
    alerts.Add(Alert(AlertCondition::kPriceAtOrAbove, 12));
    alerts.Add(Alert(AlertCondition::kPriceAtOrBelow, 3, "11B"));
    alerts.Add(Alert(AlertCondition::kPriceAtOrBelow, 8));
    EXPECT_EQ(alerts.WatchedCodes(), (std::vector<std::string>{"11A", "11B"}));
    ASSERT_TRUE(alerts.SetOn(1, false));
    EXPECT_EQ(alerts.WatchedCodes(), (std::vector<std::string>{"11A"}));
    EXPECT_EQ(alerts.Quote("11B"), nullptr);
    EXPECT_EQ(Fired(alerts, "a11Br2"), 0);

    EXPECT_EQ(Fired(alerts, "a11Ar13"), 1);
    ASSERT_NE(alerts.Quote("11A"), nullptr);
    EXPECT_DOUBLE_EQ(alerts.Quote("11A")->lastPrice, 13);
    // Off and on again: armed, and the quote known before stays, so the next quote fires it.
    alerts.SetOn(0, false);
    EXPECT_EQ(Fired(alerts, "a11Ar14"), 0);  // the other alert of 11A stays on and is not met
    alerts.SetOn(0, true);
    EXPECT_EQ(alerts.At(0).state, AlertState::kArmed);
    EXPECT_EQ(Fired(alerts, "a11Ar14"), 1);
    // A new value is a new alert: armed again; the same alert replaced as it is stays fired.
    LocalAlert same = alerts.At(0);
    ASSERT_TRUE(alerts.Replace(0, same));
    EXPECT_EQ(alerts.At(0).state, AlertState::kFired);
    same.value = 13.5;
    ASSERT_TRUE(alerts.Replace(0, same));
    EXPECT_EQ(alerts.At(0).state, AlertState::kArmed);
    EXPECT_EQ(Fired(alerts, "a11Ar14"), 1);

    const int id = alerts.IdAt(2);
    ASSERT_TRUE(alerts.Remove(0));
    EXPECT_EQ(alerts.IndexOfId(id), 1);
    EXPECT_FALSE(alerts.Remove(5));
    EXPECT_FALSE(alerts.SetOn(-1, true));
}

TEST(LocalAlertsTest, AlertsThatCouldNotBeWatchedOrWrittenAreRefused) {
    const char* codes[] = {"",     "11a",   "11 A",
                           "11;A", "11\tA", "1234567890123456789012345678901234567890"};
    LocalAlerts alerts;
    for (const char* code : codes) {
        EXPECT_EQ(alerts.Add(Alert(AlertCondition::kPriceAtOrAbove, 1, code)), -1) << code;
    }
    EXPECT_EQ(
        alerts.Add(Alert(AlertCondition::kPriceAtOrAbove, std::numeric_limits<double>::infinity())),
        -1);
    LocalAlert badName = Alert(AlertCondition::kPriceAtOrAbove, 1);
    badName.name = "A\nB";
    EXPECT_EQ(alerts.Add(badName), -1);
    EXPECT_EQ(alerts.Count(), 0);
    for (int i = 0; i < kMaxLocalAlerts; ++i) {
        ASSERT_EQ(alerts.Add(Alert(AlertCondition::kPriceAtOrAbove, i)), i);
    }
    EXPECT_EQ(alerts.Add(Alert(AlertCondition::kPriceAtOrAbove, 1)), -1);
    EXPECT_FALSE(alerts.Replace(0, Alert(AlertCondition::kPriceAtOrAbove, 1, "")));
}

}  // namespace
