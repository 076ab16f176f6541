// The main window's place and size: where a remembered area goes on the screens there are now
// (FittedToScreens), the geometry kept between runs (place, size, maximised), a remembered one
// that is off every screen, larger than the screen or refused, the first start's size, and the
// smallest window.
#include <QScreen>
#include <optional>

#include "tests/qt/MainWindowFixture.h"
#include "ui/WindowGeometry.h"

namespace {

using windowtest::MainWindowFixture;
using windowtest::Pump;

TEST(FittedToScreensTest, AnAreaGoesWholeOntoTheScreenThatShowsMostOfIt) {
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    const QRect tiny(0, 0, 200, 300);
    const QMargins frame(0, 30, 0, 0);  // the title bar above the client area
    struct Case {
        const char* what;
        QRect area;
        QList<QRect> screens;
        std::optional<QRect> fitted;
    };
    const Case cases[] = {
        {"inside", {100, 100, 800, 600}, {left}, QRect(100, 100, 800, 600)},
        {"past the right edge", {1500, 100, 800, 600}, {left}, QRect(1120, 100, 800, 600)},
        {"past the left edge", {-200, 100, 800, 600}, {left}, QRect(0, 100, 800, 600)},
        {"past the bottom", {100, 700, 800, 600}, {left}, QRect(100, 480, 800, 600)},
        // The title bar stays on the screen.
        {"above the top", {100, -50, 800, 600}, {left}, QRect(100, 30, 800, 600)},
        {"under the title bar's room", {100, 10, 800, 600}, {left}, QRect(100, 30, 800, 600)},
        {"larger than the screen", {0, 0, 3000, 2000}, {left}, QRect(0, 30, 1920, 1050)},
        {"one corner pixel on the screen",
         {1919, 1079, 800, 600},
         {left},
         QRect(1120, 480, 800, 600)},
        {"off every screen", {5000, 5000, 800, 600}, {left, right}, std::nullopt},
        {"no screens", {100, 100, 800, 600}, {}, std::nullopt},
        {"mostly on the second screen",
         {1700, 100, 800, 600},
         {left, right},
         QRect(1920, 100, 800, 600)},
        {"mostly on the first screen",
         {1500, 100, 800, 600},
         {left, right},
         QRect(1120, 100, 800, 600)},
        {"larger than the second screen",
         {2000, 0, 2000, 2000},
         {left, right},
         QRect(1920, 30, 1280, 994)},
        // Never below the smallest window the program is laid out for.
        {"a screen smaller than the smallest window",
         {0, 0, 500, 500},
         {tiny},
         QRect(0, 30, 240, 320)},
    };
    for (const Case& c : cases) {
        const std::optional<QRect> fitted = FittedToScreens(c.area, c.screens, frame);
        EXPECT_EQ(fitted, c.fitted) << c.what << ": "
                                    << (fitted ? QStringLiteral("%1,%2 %3x%4")
                                                     .arg(fitted->x())
                                                     .arg(fitted->y())
                                                     .arg(fitted->width())
                                                     .arg(fitted->height())
                                                     .toStdString()
                                               : std::string("none"));
    }
}

class MainWindowGeometryTest : public MainWindowFixture {
protected:
    // "Esci": the exit sequence remembers the geometry and ends the loop (run here, so that the
    // quit is taken); then the next run may begin.
    void Leave() {
        Commands().exit->trigger();
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [] { platform::QuitMainLoop(99); });
        stuck.start(3000);
        EXPECT_EQ(platform::RunMainLoop(), 0);
        IsLeaving = false;
    }

    // The next run's window, put where the settings remember it and shown.
    void Restart() {
        window.reset();
        window = std::make_unique<MainWindow>();
        RestoreWindowGeometry(*window);
        window->show();
        Pump();
    }

    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(MainWindowGeometryTest, ThePlaceTheSizeAndTheMaximisedStateAreKeptBetweenRuns) {
    window->setGeometry(QRect(30, 60, 500, 400));
    Pump();
    Leave();
    const std::optional<SavedGeometry> saved = LoadWindowGeometry();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->frame, QRect(30, 60, 500, 400));
    EXPECT_FALSE(saved->maximized);
    Restart();
    EXPECT_EQ(window->geometry(), QRect(30, 60, 500, 400));
    EXPECT_FALSE(window->isMaximized());

    // Maximised: the state comes back, and the place and size it had before.
    window->showMaximized();
    Pump();
    ASSERT_TRUE(window->isMaximized());
    Leave();
    ASSERT_TRUE(LoadWindowGeometry());
    EXPECT_TRUE(LoadWindowGeometry()->maximized);
    EXPECT_EQ(LoadWindowGeometry()->frame, QRect(30, 60, 500, 400));
    Restart();
    EXPECT_TRUE(window->isMaximized());
    window->showNormal();
    Pump();
    EXPECT_EQ(window->geometry(), QRect(30, 60, 500, 400));
}

// A remembered geometry that the screens can't show is put back inside the screen; one the window
// could not have had is not used (the first start's size instead).
TEST_F(MainWindowGeometryTest, ARememberedGeometryOffTheScreensOrTooLargeComesBackInsideIt) {
    Restart();
    const QSize first = window->size();
    struct Case {
        const char* what;
        QRect saved;
        std::optional<QSize> size;  // none: the first start's size
    };
    const Case cases[] = {
        {"off every screen", {-5000, -5000, 500, 400}, std::nullopt},
        // As large as the screen less the room of the frame's borders and title bar.
        {"larger than the screen", {100, 100, 5000, 3000}, Available().size() - QSize(8, 4)},
        {"past the screen's corner", {700, 700, 500, 400}, QSize(500, 400)},
        {"narrower than the smallest window", {10, 40, 100, 400}, std::nullopt},
        {"taller than any screen", {10, 40, 500, 100000}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SaveWindowGeometry({c.saved, false}));
        Restart();
        const QRect shown = window->geometry();
        if (c.size) {
            EXPECT_LE(std::abs(shown.height() - c.size->height()),
                      2 * window->fontMetrics().height());
            EXPECT_EQ(shown.width(), c.size->width());
        } else {
            EXPECT_EQ(shown.size(), first);
        }
        // On the screen, and no larger than it; one that fits is whole on it.
        EXPECT_TRUE(Available().contains(shown.topLeft()))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        EXPECT_LE(shown.width(), Available().width());
        EXPECT_LE(shown.height(), Available().height());
        if (shown.width() < Available().width()) {
            EXPECT_TRUE(Available().contains(shown));
        }
    }
}

// The whole window, its frame's borders too, comes back inside the screen (under the offscreen
// platform's 2-pixel borders): one remembered larger than the 800x800 screen, and one remembered
// past the screen's corner.
TEST_F(MainWindowGeometryTest, TheWholeFrameOfARememberedWindowComesBackOnTheScreen) {
    for (const QRect saved : {QRect(100, 100, 5000, 3000), QRect(700, 700, 500, 400)}) {
        ASSERT_TRUE(SaveWindowGeometry({saved, false}));
        Restart();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(Available().contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
}

TEST_F(MainWindowGeometryTest, TheFirstStartHasRoomForTheDetailsBesideTheListAndNoWindowIsSmaller) {
    Restart();  // nothing remembered
    const QSize size = window->size();
    EXPECT_EQ(size, DefaultWindowSize(*window));
    EXPECT_TRUE(Available().contains(QRect(window->pos(), size)));
    StartSession();
    TableItem("S&P/MIB")->trigger();
    Pump();
    EXPECT_TRUE(Details().isVisible());
    EXPECT_TRUE(window->RowsShownWithDetails());

    window->resize(100, 100);
    Pump();
    EXPECT_GE(window->width(), kMinimumWindowWidth);
    EXPECT_GE(window->height(), kMinimumWindowHeight);
    EXPECT_EQ(window->minimumSize(), QSize(kMinimumWindowWidth, kMinimumWindowHeight));
}

}  // namespace
