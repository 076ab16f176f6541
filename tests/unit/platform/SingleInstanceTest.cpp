// The single-instance name and, on the null back-end, a first and a second start.
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(SingleInstanceTest, NameHoldsTheUserAndTheClassInSafeCharacters) {
    // The class name comes in as UTF-16 and is appended after a hyphen, so the last eight
    // characters are the hyphen and the seven letters of LIRNATO.
    std::string name = platform::SingleInstanceName(u"LIRNATO");
    EXPECT_EQ(name.rfind("lirnato-", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 8), "-LIRNATO");
    EXPECT_GT(name.size(), std::string("lirnato--LIRNATO").size());  // a user is in it
    // The slashes, the space and the è each become one underscore while the dots stay, so nine
    // characters give nine, ten with the hyphen.
    std::string odd = platform::SingleInstanceName(u"a/../b c\u00e8");
    EXPECT_EQ(odd.substr(odd.size() - 10), "-a_.._b_c_");
    for (char c : odd) {
        EXPECT_NE(c, '/');
    }
}

TEST(SingleInstanceTest, SecondClaimBringsTheFirstForwardUntilReleased) {
    int raised = 0;
    ASSERT_TRUE(platform::ClaimSingleInstance(u"LIRNATO", [&] { ++raised; }));
    // The refused claim calls the first claim's callback, not its own, before it returns.
    EXPECT_FALSE(platform::ClaimSingleInstance(u"LIRNATO", [] {}));
    EXPECT_EQ(raised, 1);
    platform::ReleaseSingleInstance();
    EXPECT_TRUE(platform::ClaimSingleInstance(u"LIRNATO", [] {}));
    platform::ReleaseSingleInstance();
    EXPECT_EQ(raised, 1);
}

}  // namespace
