// The program's pictures and the splash: crisp at scale 2 (drawn for the screen's pixels, never a
// small bitmap blown up), readable on every desktop palette with no white box on a dark one, the
// logo's mark from the program's icon at its exact pixel size; the splash widget's picture centred
// in a large window and fitting a small one, its text under it.
#include "ui/Pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <memory>

#include "tests/qt/Contrast.h"
#include "tests/qt/Screenshot.h"
#include "ui/SplashWidget.h"

namespace {

constexpr QRgb kNavy = qRgb(30, 58, 110);

// The aligned 2 × 2 blocks of device pixels that do not hold one colour: none in a picture drawn
// at scale 1 and blown up, many along the slanted and curved edges of one drawn at scale 2.
int MixedBlocks(const QImage& image) {
    int mixed = 0;
    for (int y = 0; y + 1 < image.height(); y += 2) {
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
                image.pixel(x + 1, y + 1) != c) {
                ++mixed;
            }
        }
    }
    return mixed;
}

// A pixmap as it shows on a window of colour: laid over it, at its device pixels.
QImage OnWindow(const QPixmap& pixmap, QColor window) {
    QImage image(pixmap.size(), QImage::Format_RGB32);
    image.fill(window);
    QImage picture = pixmap.toImage();
    picture.setDevicePixelRatio(1);  // its device pixels one to one
    QPainter painter(&image);
    painter.drawImage(0, 0, picture);
    return image;
}

// The rectangle around the pixels of shot that have exactly colour; empty for none.
QRect BoxOf(const QImage& shot, QRgb colour) {
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if ((shot.pixel(x, y) | 0xFF000000u) == colour) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

TEST(PicturesTest, TheSplashAndTheLogoAreDrawnForTheScreensPixels) {
    const QPalette palette = simtest::LightPalette();
    struct Case {
        const char* name;
        QPixmap (*make)(QSize, qreal, const QPalette&);
        QSize size;
    };
    const Case cases[] = {
        {"splash", SplashPixmap, kSplashSize},
        {"logo 12", LogoPixmap, LogoSize(12)},  // the mark from the 24-pixel icon
        {"logo 20", LogoPixmap, LogoSize(20)},  // no 40-pixel icon: the mark drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPixmap once = c.make(c.size, 1, palette);
        const QPixmap twice = c.make(c.size, 2, palette);
        ASSERT_EQ(once.size(), c.size);
        ASSERT_EQ(twice.size(), c.size * 2);
        EXPECT_EQ(twice.devicePixelRatio(), 2);
        const QImage sharp = OnWindow(twice, Qt::white);
        const QImage blownUp = OnWindow(once, Qt::white).scaled(c.size * 2);
        EXPECT_EQ(MixedBlocks(blownUp), 0);  // what the measure sees in a blown-up picture
        EXPECT_GE(MixedBlocks(sharp), 40);
    }
    // What can't be drawn gives no picture.
    EXPECT_TRUE(SplashPixmap(QSize(0, 10), 1, palette).isNull());
    EXPECT_TRUE(LogoPixmap(LogoSize(12), 0, palette).isNull());
    EXPECT_TRUE(LogoSize(0).isEmpty());
}

TEST(PicturesTest, TheLogosMarkIsTheProgramsIconAtItsPixelSize) {
    const QImage icon(QStringLiteral(":/icons/lirnato-24.png"));
    ASSERT_FALSE(icon.isNull());
    const QImage logo = LogoPixmap(LogoSize(12), 2, simtest::LightPalette()).toImage();
    QImage mark = logo.copy(0, 0, 24, 24).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    mark.setDevicePixelRatio(1);
    const QImage own = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int differing = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            differing += mark.pixel(x, y) != own.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
}

class PicturesPaletteTest : public ::testing::TestWithParam<simtest::DesktopPalette> {};

TEST_P(PicturesPaletteTest, ThePicturesReadOnThePalette) {
    const QPalette palette = GetParam().make();
    const QColor window = palette.color(QPalette::Window);

    const QImage splash = OnWindow(SplashPixmap(kSplashSize, 1, palette), window);
    // The name reads on its band; the chart's lines on the window, which shows between them.
    EXPECT_GE(simtest::TextContrast(splash, QRect(0, 0, 232, 56)), 4.5);
    EXPECT_GE(simtest::TextContrast(splash, QRect(16, 72, 201, 120)), 3.0);
    for (const QPoint empty : {QPoint(4, 120), QPoint(28, 78), QPoint(228, 220)}) {
        EXPECT_EQ(splash.pixel(empty), window.rgb()) << empty.x() << "," << empty.y();
    }

    const QSize size = LogoSize(16);
    const QImage logo = OnWindow(LogoPixmap(size, 1, palette), window);
    EXPECT_GE(simtest::TextContrast(logo, QRect(20, 0, size.width() - 20, 16)), 4.5);
    EXPECT_EQ(logo.pixel(size.width() - 1, 0), window.rgb());
}

INSTANTIATE_TEST_SUITE_P(Palettes, PicturesPaletteTest,
                         ::testing::ValuesIn(simtest::kDesktopPalettes), simtest::PaletteName);

class SplashWidgetTest : public ::testing::TestWithParam<simtest::DesktopPalette> {};

TEST_P(SplashWidgetTest, ThePictureIsCentredAboveItsTextAndFitsASmallWindow) {
    const QPalette palette = GetParam().make();
    SplashWidget splash;
    splash.setPalette(palette);
    splash.SetProgressText(QStringLiteral("Ver. 1.0.0 Build 1"));
    auto* text = splash.findChild<QLabel*>(QStringLiteral("progressText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(splash.objectName(), QStringLiteral("splash"));

    // A large window: the picture at its own size in the middle, the text under it.
    splash.resize(1000, 800);
    splash.show();
    QImage shot = simtest::OnScreen(&splash);
    QRect band = BoxOf(shot, kNavy);
    EXPECT_EQ(band.width(), 232);
    EXPECT_NEAR(band.center().x(), 500, 2);
    EXPECT_GT(band.top(), 200);
    EXPECT_TRUE(text->isVisible());
    EXPECT_GT(text->geometry().top(), band.top() + 200);
    EXPECT_LT(text->geometry().top(), band.top() + 260);
    EXPECT_EQ(shot.pixel(2, 2), palette.color(QPalette::Window).rgb() | 0xFF000000u);
    EXPECT_GE(simtest::TextContrast(shot, text->geometry()), 4.5);
    EXPECT_TRUE(simtest::SaveScreenshot(&splash, "splash.png"));

    // A small one: all of it inside, smaller; a long text wraps within the window.
    splash.SetProgressText(QStringLiteral(
        "Connessione al server di accesso in corso, attendere prego, potrebbe richiedere un po'"));
    splash.resize(240, 320);
    shot = simtest::OnScreen(&splash);
    band = BoxOf(shot, kNavy);
    EXPECT_LE(band.width(), 232);
    EXPECT_GE(band.width(), 200);
    EXPECT_GE(band.left(), 0);
    EXPECT_LE(band.right(), 239);
    EXPECT_GT(text->geometry().top(), band.bottom() + 150);  // under the chart, not over it
    EXPECT_TRUE(splash.rect().contains(text->geometry()));
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height());
    EXPECT_GE(simtest::TextContrast(shot, text->geometry()), 4.5);

    // Without its text the picture has the window alone.
    splash.ShowProgress(false);
    EXPECT_FALSE(text->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Palettes, SplashWidgetTest, ::testing::ValuesIn(simtest::kDesktopPalettes),
                         simtest::PaletteName);

}  // namespace
