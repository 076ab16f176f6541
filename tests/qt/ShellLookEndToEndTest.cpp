// The real program's window as a user sees it, under light, dark and high-contrast desktop
// palettes: every text measured against its own background in what the screen shows (the
// offscreen platform's backing store, after the loop has painted), WCAG's luminance ratio at
// least 4.5: the splash's progress text, the menu bar's "Strumenti" and the menu it opens from the
// keyboard, the quote list's cells, the status bar, the details beside the list, the web pane
// (its loading text, navy on the page, and a loaded page) and the login and search dialogs. The
// splash, the list, the details and the web pane are painted in the palette's own colours, so a
// dark desktop gets a dark window and not only dark dialogs. The dialogs are sized to their
// controls, centred on the window, with the first empty field focused.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SettingsStore.h"
#include "tests/qt/Contrast.h"
#include "tests/qt/ProgramTest.h"
#include "tests/qt/Screenshot.h"
#include "ui/CommandActions.h"
#include "ui/DetailsPane.h"
#include "ui/MainWindow.h"
#include "ui/QuoteTableModel.h"
#include "ui/QuoteTableView.h"
#include "ui/SplashWidget.h"
#include "ui/WebPane.h"

namespace {

using simtest::DesktopPalette;
using simtest::OnScreen;
using simtest::PumpUntil;
using simtest::Ratio;
using simtest::TextContrast;
using simtest::WhenDialogShows;
using simtest::Window;

constexpr double kReadable = 4.5;

QRect AreaIn(QWidget* window, QWidget* child) {
    return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
}

// The colour most pixels of shot have.
QRgb Dominant(const QImage& shot) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            ++counts[shot.pixel(x, y) | 0xFF000000u];
        }
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// widget is painted on the desktop palette's role: its commonest colour is that colour, or one
// so near that no eye tells them apart (a style's shading).
void ExpectPaintedOn(QWidget* widget, QPalette::ColorRole role, const char* what) {
    const QRgb painted = Dominant(OnScreen(widget, 60));
    const QRgb wanted = QApplication::palette().color(role).rgb();
    EXPECT_LT(Ratio(painted, wanted), 1.1) << what << ": " << QColor(painted).name().toStdString()
                                           << " instead of " << QColor(wanted).name().toStdString();
}

// The text of a rectangle of widget (widget coordinates) as the screen shows it, against its own
// background.
double ContrastIn(QWidget* widget, const QRect& area, const QImage& shot) {
    const qreal ratio = widget->devicePixelRatioF();
    return TextContrast(shot, QRect((area.topLeft() * ratio), area.size() * ratio));
}

// A listening port that never answers: a page asked for there keeps its loading text on screen.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentServer() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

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
    static void ExpectReadableTexts(QDialog* dialog, const char* what) {
        const QImage shot = OnScreen(dialog);
        int measured = 0;
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                text = label->text();
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                text = button->text();
            }
            // A disabled control (OK of an empty login) is greyed on purpose: nothing to read.
            if (text.isEmpty() || !widget->isVisible() || !widget->isEnabled()) {
                continue;
            }
            ++measured;
            EXPECT_GE(ContrastIn(dialog, AreaIn(dialog, widget), shot), kReadable)
                << what << ": \"" << text.toStdString() << "\"";
        }
        EXPECT_GE(measured, 3) << what;
    }

    // The dialog's frame is centred on the window's, and as big as its controls.
    static void ExpectPlacedOnItsWindow(QDialog* dialog) {
        QWidget* main = Window();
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
    StartProgram(simulator_.Ports().access);
    MainWindow* main = Window();
    main->activateWindow();
    QApplication::setActiveWindow(main);

    // The splash with its progress text (the version), on the palette's window colour.
    QWidget* progress = simtest::FindInWindow(QStringLiteral("progressText"));
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(progress->isVisible());
    EXPECT_GE(TextContrast(OnScreen(progress), QRect(QPoint(0, 0), progress->size())), kReadable)
        << "progress text";
    ExpectPaintedOn(&main->Splash(), QPalette::Window, "splash");

    // The menu bar's "Strumenti", and its menu opened from the keyboard (Alt+S): the enabled
    // items readable, the active one in the selection colour (the desktop's colours, whose
    // contrast is the desktop's own: not measured).
    QMenuBar* bar = main->menuBar();
    const QRect tools = bar->actionGeometry(main->Commands().toolsMenu->menuAction());
    EXPECT_GE(ContrastIn(bar, tools, OnScreen(bar)), kReadable) << "Strumenti";
    QTest::keyClick(main, Qt::Key_S, Qt::AltModifier);
    QMenu* menu = main->Commands().toolsMenu;
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activePopupWidget() == menu; }, 2000));
    if (menu->activeAction() == nullptr) {
        QTest::keyClick(menu, Qt::Key_Down);
    }
    ASSERT_NE(menu->activeAction(), nullptr);
    const QImage menuShot = OnScreen(menu);
    for (QAction* item : menu->actions()) {
        if (item->isSeparator() || !item->isEnabled() || item == menu->activeAction()) {
            continue;
        }
        EXPECT_GE(ContrastIn(menu, menu->actionGeometry(item), menuShot), kReadable)
            << "menu item " << item->text().toStdString();
    }
    const QRect active = menu->actionGeometry(menu->activeAction());
    const QImage activeShot = menuShot.copy(QRect(active.topLeft() * menu->devicePixelRatioF(),
                                                  active.size() * menu->devicePixelRatioF()));
    EXPECT_LT(Ratio(Dominant(activeShot), QApplication::palette().color(QPalette::Highlight).rgb()),
              1.1)
        << "the active item";
    QTest::keyClick(menu, Qt::Key_Escape);
    PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }, 2000);

    // The login dialog: readable, on its window, the user name's empty field focused.
    bool loginSeen = false;
    WhenDialogShows(QStringLiteral("loginDialog"), [&](QDialog* dialog) {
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
    main->Commands().login->trigger();
    ASSERT_TRUE(
        PumpUntil([&] { return loginSeen && QApplication::activeModalWidget() == nullptr; }));

    // A session: the list with its quotes, the details of its current row beside it, and the
    // status bar's connection text.
    std::string error;
    ASSERT_TRUE(
        simtest::StartSessionWithTicket(simulator_.Ports().access, simulator_.Ports().data, &error))
        << error;
    QuoteTableView& list = main->QuoteView();
    ASSERT_TRUE(PumpUntil([&] {
        const RowRange visible = simtest::VisibleRows();
        if (!simtest::FirstTableShown() || !IsConnected || visible.end - visible.first < 2) {
            return false;
        }
        for (int row = visible.first; row < visible.end; ++row) {
            if (simtest::CellText(row, QuoteTableModel::kLastColumn).isEmpty()) {
                return false;
            }
        }
        return true;
    }));
    const QImage listShot = OnScreen(list.viewport());
    const RowRange visible = simtest::VisibleRows();
    const int current = list.currentIndex().row();
    for (int row = visible.first; row < visible.end; ++row) {
        // The selected row is in the desktop's selection colours, not the program's.
        if (row == current) {
            continue;
        }
        for (int column : {QuoteTableModel::kNameColumn, QuoteTableModel::kPercentColumn,
                           QuoteTableModel::kLastColumn}) {
            const QRect cell = list.visualRect(list.model()->index(row, column));
            EXPECT_GE(ContrastIn(list.viewport(), cell, listShot), kReadable)
                << "row " << row << " column " << column;
        }
    }
    ExpectPaintedOn(list.viewport(), QPalette::Base, "list");

    QWidget* status = simtest::FindInWindow(QStringLiteral("statusText"));
    ASSERT_NE(status, nullptr);
    EXPECT_GE(TextContrast(OnScreen(status), QRect(QPoint(0, 0), status->size())), kReadable)
        << "status bar";

    ASSERT_TRUE(main->RowsShownWithDetails());
    QWidget* title = simtest::FindInWindow(QStringLiteral("detailsTitle"));
    auto* values =
        qobject_cast<QTableView*>(simtest::FindInWindow(QStringLiteral("detailsValues")));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(values, nullptr);
    EXPECT_GE(TextContrast(OnScreen(title), QRect(QPoint(0, 0), title->size())), kReadable)
        << "details title";
    const QImage valuesShot = OnScreen(values->viewport());
    int measured = 0;
    for (int row = 0; row < values->model()->rowCount(); ++row) {
        for (int column = 0; column < values->model()->columnCount(); ++column) {
            const QModelIndex cell = values->model()->index(row, column);
            const QRect area = values->visualRect(cell);
            if (cell.data().toString().isEmpty() || !values->viewport()->rect().contains(area)) {
                continue;
            }
            ++measured;
            EXPECT_GE(ContrastIn(values->viewport(), area, valuesShot), kReadable)
                << "details " << cell.data().toString().toStdString();
        }
    }
    EXPECT_GE(measured, 4);
    ExpectPaintedOn(values->viewport(), QPalette::Base, "details");

    bool searchSeen = false;
    WhenDialogShows(QStringLiteral("searchDialog"), [&](QDialog* dialog) {
        ExpectReadableTexts(dialog, "search");
        ExpectPlacedOnItsWindow(dialog);
        searchSeen = true;
        dialog->reject();
    });
    ASSERT_TRUE(PumpUntil([&] { return main->Commands().addSecurity->isEnabled(); }));
    main->Commands().addSecurity->trigger();
    EXPECT_TRUE(
        PumpUntil([&] { return searchSeen && QApplication::activeModalWidget() == nullptr; }));

    // The web pane: the help's loading text (navy on its page) while the server keeps silent,
    // then a page the server sends.
    SilentServer silent;
    ASSERT_NE(silent.Port(), 0);
    HelpHost.Override("127.0.0.1:" + std::to_string(silent.Port()));
    ResetHelpUrl();
    main->Commands().help->trigger();
    auto* browser = main->Web().findChild<QTextBrowser*>(QStringLiteral("webBrowser"));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return main->Web().isVisible(); }));
    EXPECT_TRUE(main->Web().Fetching());
    EXPECT_GE(TextContrast(OnScreen(browser->viewport()),
                           QRect(QPoint(0, 0), browser->viewport()->size())),
              kReadable)
        << "loading text";
    ExpectPaintedOn(browser->viewport(), QPalette::Base, "web pane");
    HelpHost.Override("127.0.0.1:" + std::to_string(simulator_.Ports().web));
    ResetHelpUrl();
    main->Commands().help->trigger();
    ASSERT_TRUE(PumpUntil([&] {
        return !main->Web().Fetching() &&
               QString::fromStdU16String(main->Web().ShownText()).contains(QStringLiteral("Guida"));
    }));
    EXPECT_GE(TextContrast(OnScreen(browser->viewport()),
                           QRect(QPoint(0, 0), browser->viewport()->size())),
              kReadable)
        << "help page";
}

INSTANTIATE_TEST_SUITE_P(Palettes, ShellLookEndToEndTest,
                         ::testing::ValuesIn(simtest::kDesktopPalettes), simtest::PaletteName);

}  // namespace
