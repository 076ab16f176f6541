// The Qt tests' entry point: the QApplication, offscreen unless a platform is named, with Qt's own
// texts in Italian as in the program, and settings of the process's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QtGlobal>
#include <cstdio>

#include "app/QtTranslations.h"
#include "platform/MainLoop.h"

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
    const int result = RUN_ALL_TESTS();
    platform::ShutdownMainLoop();  // the main loop's Qt objects go before the application
    return result;
}
