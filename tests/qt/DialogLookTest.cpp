// How every dialog of the program looks and sits: the frame (title and close button only), one
// default button, the size of its contents in a large desktop font with nothing cut, the list
// growing with its dialog and the dialogs without one kept at their contents' size, the place over
// its parent and on its screen, and its texts readable in the light, dark and high-contrast
// palettes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <functional>
#include <memory>
#include <string>

#include "core/Instrument.h"
#include "core/KeyedList.h"
#include "tests/qt/Contrast.h"
#include "tests/qt/DialogDriver.h"
#include "tests/qt/Screenshot.h"
#include "ui/AlertDialog.h"
#include "ui/DesktopAlerts.h"
#include "ui/HoldingDialog.h"
#include "ui/LocalAlertDialog.h"
#include "ui/LocalAlertsDialog.h"
#include "ui/LoginDialog.h"
#include "ui/PreferencesDialog.h"
#include "ui/SearchDialog.h"
#include "ui/SearchResultsDialog.h"

namespace {

using dialogtest::Settle;
using dialogtest::Show;

// What the dialogs are opened over: the run's records and what the feed filled.
struct Scene {
    Scene() : instrument("11ENI=ENI SPA") {
        exchanges.Append("$FFFFFFFFFFFFFFFF=--- Qualsiasi Mercato");
        exchanges.Append("$00000000000000B1=Borsa Uno");
        results.Append("11A=ALFA SPA{Borsa Uno}");
        results.Append("11B=BANCA POPOLARE DI ESEMPIO{Altra Borsa}");
        results.Append("11C=GAMMA");
        instrument.SetWebCode("X11ENI");
        instrument.lastPrice = 10;
        instrument.bestBid = 9.95;
        instrument.bestAsk = 10.05;
        alert.recipient = u"mario.rossi@posta.it";
    }
    KeyedList exchanges;
    KeyedList results;
    Instrument instrument;
    SearchSettings search;
    AlertSettings alert;
    DesktopAlerts localAlerts;
};

struct DialogKind {
    const char* name;
    const char* title;
    std::function<std::unique_ptr<QDialog>(Scene&, QWidget*)> make;
    // The widget that takes the width the dialog gains, and whether it takes the height too; no
    // height means no width either: the dialog keeps its contents' size (nothing to maximise).
    const char* growing;
    bool growsInHeight;
    const char* screenshot;
};

const DialogKind kDialogs[] = {
    {"login", "Login",
     [](Scene&, QWidget* parent) {
         return std::make_unique<LoginDialog>(u"mario", u"segreta", true, parent);
     },
     "loginUser", false, "dialog-login.png"},
    {"search", "Ricerca titoli",
     [](Scene& scene, QWidget* parent) {
         return std::make_unique<SearchDialog>(scene.search, scene.exchanges, parent);
     },
     "searchName", false, "dialog-search.png"},
    {"results", "Risultati ricerca",
     [](Scene& scene, QWidget* parent) {
         return std::make_unique<SearchResultsDialog>(
             scene.results, [](const std::vector<std::string>&) { return 0; }, parent);
     },
     "searchResultsList", true, "dialog-results.png"},
    {"alert", "Imposta Alert",
     [](Scene& scene, QWidget* parent) {
         return std::make_unique<AlertDialog>(scene.alert, scene.instrument, parent);
     },
     "alertRecipient", false, "dialog-alert.png"},
    {"localalert", "Avviso locale",
     [](Scene&, QWidget* parent) {
         return std::make_unique<LocalAlertDialog>(
             std::vector<AlertInstrument>{{"11ENI", "ENI SPA", 10, 1.5}}, nullptr, parent);
     },
     "localAlertValue", false, "dialog-local-alert.png"},
    {"localalerts", "Avvisi locali",
     [](Scene& scene, QWidget* parent) {
         return std::make_unique<LocalAlertsDialog>(
             scene.localAlerts, [] { return std::vector<AlertInstrument>{}; }, parent);
     },
     "localAlertsList", true, "dialog-local-alerts.png"},
    {"holding", "Posizione",
     [](Scene&, QWidget* parent) {
         const Holding held{"11ENI", 1500, 9.875, "2026-03-14"};
         return std::make_unique<HoldingDialog>("11ENI", QStringLiteral("ENI SPA"), &held, parent);
     },
     "holdingQuantity", false, "dialog-holding.png"},
    {"preferences", "Preferenze",
     [](Scene&, QWidget* parent) { return std::make_unique<PreferencesDialog>(parent); },
     "flashPalette", false, "dialog-preferences.png"},
};

std::string KindName(const ::testing::TestParamInfo<DialogKind>& kind) {
    return kind.param.name;
}

// The application's font for the life of one test, and the one before back after it.
class DesktopFont {
public:
    explicit DesktopFont(int pointSize) : before_(QApplication::font()) {
        QFont font = before_;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(before_); }

private:
    QFont before_;
};

// The visible widgets of dialog that show a text of their own.
std::vector<QWidget*> TextWidgets(const QDialog& dialog) {
    std::vector<QWidget*> widgets;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        const bool texty = qobject_cast<QLabel*>(widget) ||
                           qobject_cast<QAbstractButton*>(widget) ||
                           qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget);
        if (texty && widget->isVisible() && widget->window() == &dialog) {
            widgets.push_back(widget);
        }
    }
    return widgets;
}

std::string Named(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    const QString text = label ? label->text() : button ? button->text() : widget->objectName();
    return std::string(widget->metaObject()->className()) + " \"" + text.toStdString() + "\"";
}

class DialogLookTest : public ::testing::TestWithParam<DialogKind> {};

TEST_P(DialogLookTest, ADialogFrameWithItsTitleAndOneDefaultButton) {
    Scene scene;
    const auto dialog = GetParam().make(scene, nullptr);
    Show(*dialog);
    EXPECT_EQ(dialog->windowTitle().toStdString(), GetParam().title);
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_EQ(dialog->windowType(), Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    int defaults = 0;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        defaults += button->isDefault() ? 1 : 0;
    }
    EXPECT_EQ(defaults, 1);
    EXPECT_TRUE(simtest::SaveScreenshot(dialog.get(), GetParam().screenshot));
}

TEST_P(DialogLookTest, SizedToItsContentsInALargeFontWithNothingCut) {
    Scene scene;
    QSize usual;
    {
        const auto dialog = GetParam().make(scene, nullptr);
        Show(*dialog);
        usual = dialog->size();
    }
    const DesktopFont large(14);
    const auto dialog = GetParam().make(scene, nullptr);
    Show(*dialog);
    // The desktop's font, larger than before, and the dialog grew with it.
    EXPECT_EQ(dialog->font().pointSize(), 14);
    EXPECT_GT(dialog->width(), usual.width());
    EXPECT_GT(dialog->height(), usual.height());
    EXPECT_EQ(dialog->size(), dialog->sizeHint().expandedTo(dialog->minimumSizeHint()));
    const QRect inside = dialog->rect();
    for (QWidget* widget : TextWidgets(*dialog)) {
        SCOPED_TRACE(Named(widget));
        EXPECT_EQ(widget->font().pointSize(), 14);
        const QRect where(widget->mapTo(dialog.get(), QPoint(0, 0)), widget->size());
        EXPECT_TRUE(inside.contains(where));
        const auto* label = qobject_cast<QLabel*>(widget);
        if (label != nullptr && label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        } else if (label != nullptr || qobject_cast<QAbstractButton*>(widget) != nullptr) {
            EXPECT_GE(widget->width(), widget->sizeHint().width());
            EXPECT_GE(widget->height(), widget->sizeHint().height());
        } else {
            EXPECT_GE(widget->width(), widget->minimumSizeHint().width());
            EXPECT_GE(widget->height(), widget->minimumSizeHint().height());
        }
    }
}

TEST_P(DialogLookTest, TheListGrowsWithItsDialogAndTheOthersKeepTheirSize) {
    Scene scene;
    const auto dialog = GetParam().make(scene, nullptr);
    Show(*dialog);
    auto* growing = dialog->findChild<QWidget*>(QString::fromLatin1(GetParam().growing));
    ASSERT_NE(growing, nullptr);
    const QSize before = growing->size();
    const QSize opened = dialog->size();
    dialog->resize(dialog->size() + QSize(160, 120));
    Settle();
    if (GetParam().growsInHeight) {
        EXPECT_EQ(growing->width(), before.width() + 160);
        // All of it, and more as the intro text wraps into fewer lines.
        EXPECT_GE(growing->height(), before.height() + 120);
    } else {
        EXPECT_EQ(dialog->size(), opened);
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    }
    // It can't be made smaller than its contents.
    dialog->resize(QSize(40, 40));
    Settle();
    EXPECT_GE(dialog->width(), dialog->minimumSizeHint().width());
    EXPECT_GE(dialog->height(), dialog->minimumSizeHint().height());
}

TEST_P(DialogLookTest, ItOpensCentredOnItsParentAndOnItsScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(QRect(screen.topLeft() + QPoint(30, 40), QSize(560, 520)));
    window.show();
    Settle();
    Scene scene;
    {
        const auto dialog = GetParam().make(scene, &window);
        Show(*dialog);
        const QPoint offset = dialog->geometry().center() - window.geometry().center();
        EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    }
    window.move(screen.right() - 120, screen.bottom() - 90);
    Settle();
    const auto dialog = GetParam().make(scene, &window);
    Show(*dialog);
    EXPECT_TRUE(screen.contains(dialog->geometry()));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogLookTest, ::testing::ValuesIn(kDialogs), KindName);

class DialogContrastTest : public ::testing::TestWithParam<simtest::DesktopPalette> {
protected:
    void SetUp() override {
        before_ = QApplication::palette();
        QApplication::setPalette(GetParam().make());
    }
    void TearDown() override { QApplication::setPalette(before_); }

private:
    QPalette before_;
};

TEST_P(DialogContrastTest, EveryTextOfEveryDialogReads) {
    for (const DialogKind& kind : kDialogs) {
        SCOPED_TRACE(kind.name);
        Scene scene;
        const auto dialog = kind.make(scene, nullptr);
        Show(*dialog);
        for (QWidget* widget : TextWidgets(*dialog)) {
            const auto* edit = qobject_cast<QLineEdit*>(widget);
            const auto* label = qobject_cast<QLabel*>(widget);
            if ((edit != nullptr && edit->text().isEmpty()) ||
                (label != nullptr && label->text().isEmpty()) || !widget->isEnabled()) {
                continue;  // nothing to read, a picture, or greyed on purpose (OK waiting)
            }
            const QImage shot = simtest::OnScreen(widget, 20);
            EXPECT_GE(simtest::TextContrast(shot, shot.rect()), 4.5) << Named(widget);
        }
        // The rows and the header of the results list.
        if (auto* list = dialog->findChild<QTableView*>()) {
            const QImage shot = simtest::OnScreen(list->viewport(), 20);
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                for (int column = 0; column < 2; ++column) {
                    const QModelIndex index = list->model()->index(row, column);
                    if (index.data().toString().isEmpty()) {
                        continue;
                    }
                    const QRect cell = list->visualRect(index);
                    EXPECT_GE(simtest::TextContrast(shot, cell), 4.5) << row << "," << column;
                }
            }
            const QImage header = simtest::OnScreen(list->horizontalHeader(), 20);
            EXPECT_GE(simtest::TextContrast(header, header.rect()), 4.5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Palettes, DialogContrastTest,
                         ::testing::ValuesIn(simtest::kDesktopPalettes), simtest::PaletteName);

}  // namespace
