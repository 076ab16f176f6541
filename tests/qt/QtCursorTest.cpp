// The wait cursor on the Qt back-end: the application's override cursor while shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>

#include "platform/Cursor.h"

namespace {

TEST(QtCursorTest, OverrideCursorIsTheWaitCursorWhileShown) {
    // Naming the back-end's part makes the linker take it (the back-end library precedes the
    // front end on the link line); with nothing shown it changes nothing.
    platform::cursor::SetNativeWaitCursor(false);
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    platform::ShowWaitCursor();
    platform::ShowWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    platform::HideWaitCursor();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    platform::HideWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
