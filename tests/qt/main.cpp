// The Qt tests' entry point: the QApplication must exist before the window system starts, and the
// window system must be ended before the QApplication goes. Qt's own texts are Italian, as in the
// program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QtGlobal>
#include <cstdio>

#include "app/QtTranslations.h"

#include "platform/Window.h"
#include "tests/support/PrivateConfigHome.h"

int main(int argc, char** argv) {
    const PrivateConfigHome privateHome;
    // Test discovery runs this binary at build time, where there may be no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (!LoadQtTranslations(QLocale(QLocale::Italian, QLocale::Italy))) {
        std::fputs("lirnato_qt_tests: Qt's Italian translations are missing\n", stderr);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    platform::ShutdownWindowSystem();
    return result;
}
