// The real program's windows as a user sees them, under light, dark and high-contrast desktop
// palettes: every text of the login and search dialogs, the StatusLabel, the status strip and the
// menu bar's "Strumenti" (with its focus ring) measured against its own background in what the
// screen shows (the
// offscreen platform's backing store, after the loop has painted), WCAG's luminance ratio at
// least 4.5; the dialogs sized to their controls, centred on the MainWindow, with the first empty
// field focused.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/Window.h"
#include "platform/qt/QtWindowBackend.h"
#include "resources/ResourceIds.h"
#include "session/DataSession.h"
#include "tests/qt/Contrast.h"
#include "tests/qt/ProgramTest.h"
#include "tests/qt/Screenshot.h"
#include "ui/ApplicationShell.h"

namespace {

using simtest::DesktopPalette;
using simtest::PumpFor;
using simtest::PumpUntil;
using simtest::TextContrast;
using simtest::WhenDialogShows;

// What the screen shows of a top-level widget: its backing store, as the loop last painted it.
QImage OnScreen(QWidget* window) {
    PumpFor(100);
    return window->screen()->grabWindow(window->winId()).toImage();
}

QRect AreaIn(QWidget* window, QWidget* child) {
    return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
}

class ShellLookEndToEndTest : public simtest::ProgramTest,
                              public ::testing::WithParamInterface<DesktopPalette> {
protected:
    ShellLookEndToEndTest() : ProgramTest("lirnato-look") {}

    void SetUp() override {
        style_ = QApplication::style()->name();
        palette_ = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(GetParam().make());
        ProgramTest::SetUp();
    }

    void TearDown() override {
        ProgramTest::TearDown();
        QApplication::setStyle(QStyleFactory::create(style_));
        QApplication::setPalette(palette_);
    }

    // Every text of the dialog, its labels and its buttons, is readable.
    void ExpectReadableTexts(QDialog* dialog, const char* what) {
        const QImage shot = OnScreen(dialog);
        int measured = 0;
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                text = label->text();
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                text = button->text();
            }
            if (text.isEmpty() || !widget->isVisible()) {
                continue;
            }
            ++measured;
            EXPECT_GE(TextContrast(shot, AreaIn(dialog, widget)), 4.5)
                << what << ": \"" << text.toStdString() << "\"";
        }
        EXPECT_GE(measured, 3) << what;
    }

    // The dialog's frame is centred on the MainWindow's, and as big as its controls.
    static void ExpectPlacedOnItsWindow(QDialog* dialog) {
        QWidget* main = platform::qt::WidgetOf(MainWindow);
        ASSERT_NE(main, nullptr);
        const QPoint offset = dialog->frameGeometry().center() - main->frameGeometry().center();
        EXPECT_LE(std::abs(offset.x()), 2);
        EXPECT_LE(std::abs(offset.y()), 2);
        EXPECT_LT(dialog->width(), main->width());
        QRect used;
        for (QWidget* child : dialog->findChildren<QWidget*>()) {
            if (child->isVisible() && child->parentWidget() != dialog) {
                used = used.united(AreaIn(dialog, child));
            }
        }
        EXPECT_TRUE(dialog->rect().contains(used));
        EXPECT_LE(dialog->height() - used.bottom(), 40);  // no empty band below the buttons
    }

    QString style_;
    QPalette palette_;
};

TEST_P(ShellLookEndToEndTest, EveryTextReadsAgainstItsBackgroundAndDialogsSitOnTheWindow) {
    StartSimulator(100);
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    QWidget* main = platform::qt::WidgetOf(MainWindow);
    ASSERT_NE(main, nullptr);
    main->resize(480, 560);

    // The splash with the StatusLabel and the menu bar.
    QImage shot = OnScreen(main);
    QWidget* label = platform::qt::WidgetOf(StatusLabel);
    ASSERT_NE(label, nullptr);
    EXPECT_GE(TextContrast(shot, AreaIn(main, label)), 4.5) << "StatusLabel";
    QPushButton* tools = nullptr;
    for (QPushButton* button : main->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Strumenti")) {
            tools = button;
        }
    }
    ASSERT_NE(tools, nullptr);
    EXPECT_GE(TextContrast(shot, AreaIn(main, tools)), 4.5) << "Strumenti";

    // Tabbed to, "Strumenti" shows a ring in the selection colour.
    const QRgb ring = QApplication::palette().color(QPalette::Highlight).rgb();
    auto ringPixels = [&](const QImage& image) {
        int count = 0;
        const QRect area = AreaIn(main, tools);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                count += (image.pixel(x, y) | 0xFF000000u) == ring ? 1 : 0;
            }
        }
        return count;
    };
    main->activateWindow();
    tools->setFocus(Qt::TabFocusReason);
    EXPECT_GT(ringPixels(OnScreen(main)), 2 * AreaIn(main, tools).width());
    tools->clearFocus();
    EXPECT_EQ(ringPixels(OnScreen(main)), 0);

    // The login dialog: readable, on its window, the user name's empty field focused.
    bool loginSeen = false;
    WhenDialogShows(QStringLiteral("Login"), [&](QDialog* dialog) {
        ExpectReadableTexts(dialog, "login");
        ExpectPlacedOnItsWindow(dialog);
        auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_TRUE(focused != nullptr && focused->echoMode() == QLineEdit::Normal &&
                    focused->text().isEmpty());
        if (std::string(GetParam().name) == "scuro") {
            EXPECT_TRUE(simtest::SaveScreenshot(dialog, "tema-scuro.png"));
        }
        loginSeen = true;
        dialog->reject();
    });
    platform::PostMessage(MainWindow, platform::WM_COMMAND, kCommandLogin, 0);
    ASSERT_TRUE(
        PumpUntil([&] { return loginSeen && QApplication::activeModalWidget() == nullptr; }));

    // A session: the status strip's text over the MainWindow, between the list and the bar.
    std::string error;
    ASSERT_TRUE(
        simtest::StartSessionWithTicket(simulator_.Ports().access, simulator_.Ports().data, &error))
        << error;
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && IsConnected; }));
    shot = OnScreen(main);
    const int barTop = AreaIn(main, tools).top();
    EXPECT_GE(TextContrast(shot, QRect(0, barTop - 44, main->width() / 2, 40)), 4.5)
        << "status strip";

    bool searchSeen = false;
    WhenDialogShows(QStringLiteral("Ricerca titoli"), [&](QDialog* dialog) {
        ExpectReadableTexts(dialog, "search");
        ExpectPlacedOnItsWindow(dialog);
        searchSeen = true;
        dialog->reject();
    });
    platform::PostMessage(MainWindow, platform::WM_COMMAND, kCommandAddSecurity, 0);
    EXPECT_TRUE(
        PumpUntil([&] { return searchSeen && QApplication::activeModalWidget() == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Palettes, ShellLookEndToEndTest,
                         ::testing::ValuesIn(simtest::kDesktopPalettes), simtest::PaletteName);

}  // namespace
