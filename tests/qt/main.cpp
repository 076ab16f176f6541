// The Qt tests' entry point: the QApplication must exist before the window system starts, and the
// window system must be ended before the QApplication goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#include "platform/Window.h"
#include "tests/support/PrivateConfigHome.h"

int main(int argc, char** argv) {
    const PrivateConfigHome privateHome;
    // Test discovery runs this binary at build time, where there may be no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    platform::ShutdownWindowSystem();
    return result;
}
