// The wait cursor's nesting, on the null back-end.
#include "platform/Cursor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/null/NullCursor.h"

namespace {

using ::testing::ElementsAre;

// Drives nested shows and hides and checks, from the null back-end's record, that the native
// cursor changes only at the outermost ones.
TEST(CursorTest, NativeCursorChangesOnlyAtTheOuterShowAndHide) {
    platform::ClearWaitCursor();
    platform::null::TakeWaitCursorChanges();
    platform::HideWaitCursor();  // nothing shown: nothing happens
    platform::ShowWaitCursor();
    platform::ShowWaitCursor();
    platform::HideWaitCursor();
    EXPECT_TRUE(platform::IsWaitCursorShown());
    platform::HideWaitCursor();
    EXPECT_FALSE(platform::IsWaitCursorShown());
    // One hide too many must not be held against the next show, which still has to turn the cursor
    // on.
    platform::HideWaitCursor();
    platform::ShowWaitCursor();
    platform::ShowWaitCursor();
    platform::ClearWaitCursor();
    EXPECT_FALSE(platform::IsWaitCursorShown());
    EXPECT_THAT(platform::null::TakeWaitCursorChanges(), ElementsAre(true, false, true, false));
}

}  // namespace
