// Menus, the menu bar and accelerators on the Qt back-end: a person taps the bar's button and
// picks an item of the QMenu that opens; Ctrl+Q reaches the window as a key press.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "platform/Accelerators.h"
#include "platform/Menu.h"
#include "platform/MenuBackend.h"
#include "platform/Window.h"
#include "platform/qt/QtWindowBackend.h"

namespace {

using namespace platform;

// Once a popup menu is up, triggers its action with that text (searching submenus), or closes it.
void ChooseWhenShown(const QString& text, std::vector<QString>* seen) {
    // The lambda copies the text and the pointer, so the vector behind seen must outlive the wait.
    // The timer fires in whatever loop is running, including the one an open menu runs; until a
    // popup is up, each try arms another 10 ms timer.
    QTimer::singleShot(10, [=] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            ChooseWhenShown(text, seen);
            return;
        }
        QAction* wanted = nullptr;
        for (QAction* action : menu->actions()) {
            // Disabled entries are recorded with a suffix, so one comparison of seen checks texts,
            // order and enabled state together.
            seen->push_back(action->text() + (action->isEnabled() ? "" : " (off)"));
            if (action->text() == text) {
                wanted = action;
            }
        }
        // Closing the menu lets a caller blocked in TrackPopupMenu return with no choice made.
        if (wanted == nullptr) {
            menu->close();
            return;
        }
        // Return acts on the active action, so that is set first. The choice then takes the menu's
        // own key handling, as it would from a keyboard.
        menu->setActiveAction(wanted);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
}

class QtMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterWindowClass(
            u"LIRNATO", [this](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
                // The whole wParam is kept, and the quit code 0 ends the loop that a test runs
                // while it waits for the command.
                if (m == WM_COMMAND) {
                    commands.push_back(wp);
                    PostQuitMessage(0);
                }
                return DefaultWindowProcedure(w, m, wp, lp);
            }));
        WindowSpec spec;
        spec.className = u"LIRNATO";
        spec.style = WindowStyle::Visible;
        spec.width = 240;
        spec.height = 294;
        window = CreateWindow(spec);
        ASSERT_TRUE(window);
    }
    void TearDown() override { EXPECT_TRUE(ShutdownWindowSystem()); }
    WindowHandle window;
    std::vector<WParam> commands;
};

TEST_F(QtMenuTest, BackEndIsTheQtOne) {  // also makes the linker take the Qt menus
    std::unique_ptr<MenuBackend> backend = CreateMenuBackend();
    ASSERT_NE(backend, nullptr);
    EXPECT_TRUE(backend->IsUiThread());
}

TEST_F(QtMenuTest, BarButtonOpensTheDropDownAndTheChoiceArrivesAsCommand) {
    MenuHandle tools = CreateMenuFromItems({{u"Login...", 40006, MF_STRING, {}},
                                            {u"Tabelle", 0, MF_POPUP | MF_GRAYED, {}},
                                            {u"News", 40009, MF_GRAYED, {}},
                                            {u"Esci", 40005, MF_STRING, {}}});
    WindowHandle bar = CreateMenuBar(window, u"Strumenti", 40001, tools);
    ASSERT_TRUE(bar);
    QWidget* main = qt::WidgetOf(window);
    ScreenRect rect;
    ASSERT_TRUE(GetMenuBarRect(bar, &rect));
    // The point at y = height is just below the main widget's last pixel row, which matches the
    // bar's exclusive bottom edge.
    QPoint mainBottomLeft = main->mapToGlobal(QPoint(0, main->height()));
    EXPECT_EQ(rect.left, mainBottomLeft.x());
    EXPECT_EQ(rect.bottom, mainBottomLeft.y());
    EXPECT_EQ(rect.right - rect.left, main->width());
    EXPECT_GE(rect.bottom - rect.top, 26);

    auto* button = qt::WidgetOf(bar)->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Strumenti"));
    std::vector<QString> seen;
    // Both timers are armed before the loop starts: the click opens the menu from inside it, and
    // the chooser looks for the popup 10 ms later.
    ChooseWhenShown(QStringLiteral("Esci"), &seen);
    QTimer::singleShot(0, button, &QPushButton::click);
    QTimer::singleShot(10'000, [] { PostQuitMessage(-99); });  // a lost choice must not hang
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(commands, std::vector<WParam>{40005});
    EXPECT_EQ(seen, (std::vector<QString>{"Login...", "Tabelle (off)", "News (off)", "Esci"}));
}

TEST_F(QtMenuTest, TrackedMenuReturnsTheChoiceOrZero) {
    MenuHandle popup =
        CreateMenuFromItems({{u"Grafico", 1, MF_STRING, {}}, {u"Elimina", 2, MF_GRAYED, {}}});
    std::vector<QString> seen;
    ChooseWhenShown(QStringLiteral("Grafico"), &seen);
    // The call blocks until the menu closes, so the chooser has to be armed beforehand. With
    // TPM_RETURNCMD the result is the item's id, here 1.
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_VCENTERALIGN, 20, 100, window), 1u);
    ChooseWhenShown(QStringLiteral("(nothing)"), &seen);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 20, 100, window), 0u);
    EXPECT_TRUE(DestroyMenu(popup));
}

TEST_F(QtMenuTest, CtrlQGivesCommandOne) {
    ASSERT_TRUE(SetWindowAccelerators(window, {{FVIRTKEY | FCONTROL, 'Q', 1}}));
    QWidget* main = qt::WidgetOf(window);
    main->activateWindow();  // the table holds while the window is the active one
    // Activation arrives through events, so they are pumped for up to 200 passes; the assertion
    // below stops the test if the window never became active.
    for (int i = 0; i < 200 && QApplication::activeWindow() != main; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(QApplication::activeWindow(), main);
    auto press = [main](Qt::KeyboardModifiers modifiers) {
        // sendEvent delivers at once, so commands can be checked right after each press without
        // running a loop.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Q, modifiers, QStringLiteral("q"));
        QApplication::sendEvent(main, &event);
    };
    press(Qt::NoModifier);
    EXPECT_TRUE(commands.empty());
    press(Qt::ControlModifier);
    // The low word is the command id 1 and the high word 1 marks an accelerator, giving 65537; the
    // menu choice above arrives as the bare id.
    EXPECT_EQ(commands, std::vector<WParam>{1 | (1u << 16)});
    ASSERT_TRUE(SetWindowAccelerators(window, {}));
    // An empty table must leave no shortcut object behind on the window, and the next Ctrl+Q must
    // add no second command.
    EXPECT_TRUE(main->findChildren<QShortcut*>().isEmpty());
    press(Qt::ControlModifier);
    EXPECT_EQ(commands.size(), 1u);
}

}  // namespace
