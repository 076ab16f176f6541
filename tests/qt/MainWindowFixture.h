// The main window's tests share this scene: a MainWindow made directly and shown offscreen, with
// a documents folder and a settings file of its own, a driven tick count, a data link that
// records what the window and the feed send (a session is up while IsConnected is set, as the
// data session's own link says), a web server that takes the pages' requests and never answers
// (the loading texts stay), and the feed driven through the dispatcher with real lines. What the
// window shows in loops of its own (boxes, dialogs, menus) is answered as a person would, by a
// Responder. Teardown closes the window and puts the system's state back.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/DataLink.h"
#include "feed/FeedDispatcher.h"
#include "platform/Documents.h"
#include "platform/MainLoop.h"
#include "platform/Registry.h"
#include "platform/TickCount.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SettingsStore.h"
#include "session/SystemReset.h"
#include "tests/support/TempFolder.h"
#include "ui/CommandActions.h"
#include "ui/DetailsPane.h"
#include "ui/MainWindow.h"
#include "ui/QuoteTableModel.h"
#include "ui/QuoteTableView.h"
#include "ui/WebPane.h"

// Qt's own way in for a key press from the keyboard, exported by QtGui (QTest uses it): the
// window's shortcuts are offered the key before the focused widget gets it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods,
                                               const QString& text = QString(),
                                               bool autorep = false, ushort count = 1);

namespace windowtest {

// Lets the event loop run for about ms milliseconds.
inline void Pump(int ms = 50) {
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (waited.elapsed() < ms);
}

// Handles events until condition holds (true) or about timeoutMs have passed (false).
inline bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 3000) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A key typed on the keyboard into widget: the window's shortcuts first, then the widget (and
// its parents, when it ignores the key), press and release.
// The offscreen platform has no window manager to give the window back its activation when a
// box over it closes: the key's window is made active first, as the desktop would have it.
inline void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (widget == nullptr) {
        ADD_FAILURE() << "no widget to type into";
        return;
    }
    if (QApplication::activeWindow() != widget->window()) {
        QApplication::setActiveWindow(widget->window());
    }
    if (qt_sendShortcutOverrideEvent(widget, 0, key, modifiers)) {
        return;
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

// A left click at at (widget coordinates).
inline void Click(QWidget* widget, QPoint at) {
    const QPoint global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A text as UTF-8, so that a failure prints it readably.
inline std::string U8(const QString& text) {
    return text.toStdString();
}

// A text without its "&" marks (a doubled one stays as one "&").
inline QString Plain(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// What one box, dialog or menu showed as it came up, its texts in UTF-8.
struct Seen {
    std::string kind;   // "box", "dialog" (its objectName after a ":"), "menu"
    std::string title;  // a box's or dialog's window title
    std::string text;   // a box's text
    // A menu's items (without "&" marks), "-" for a separator, a greyed one in brackets:
    // "[Elimina]".
    std::vector<std::string> items;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers what the program shows in a loop of its own, in the order it comes up, as a person
// would: every 10 ms it looks for an active modal widget or popup menu that it has not answered
// yet, notes it in seen and hands it to the next act given with Then; one that comes up with no
// act left is noted and closed (Escape), so that a test never hangs on it.
class Responder {
public:
    using Act = std::function<void(QWidget*)>;

    Responder() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

    Responder& Then(Act act) {
        acts_.push_back(std::move(act));
        return *this;
    }

    // The acts not used yet.
    std::size_t Left() const { return acts_.size(); }

    std::vector<Seen> seen;

    // Acts a test combines with Then.
    // Clicks the box's or dialog's push button whose text (without "&") is text.
    static Act Press(const QString& text) {
        return [text](QWidget* shown) {
            for (QPushButton* button : shown->findChildren<QPushButton*>()) {
                if (Plain(button->text()) == text) {
                    button->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << text.toStdString();
            shown->close();
        };
    }
    // Picks the menu item whose text (without "&") is text, by keyboard: onto it, Return.
    static Act Choose(const QString& text) {
        return [text](QWidget* shown) {
            auto* menu = qobject_cast<QMenu*>(shown);
            if (menu != nullptr) {
                for (QAction* action : menu->actions()) {
                    if (Plain(action->text()) == text) {
                        menu->setActiveAction(action);
                        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                        QApplication::sendEvent(menu, &press);
                        return;
                    }
                }
            }
            ADD_FAILURE() << "no menu item " << text.toStdString();
            shown->close();
        };
    }
    // Closes what is shown with Escape (a menu dismissed, a box's escape button, "Annulla").
    static Act Dismiss() {
        return [](QWidget* shown) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(shown, &press);
        };
    }

private:
    void Look() {
        QWidget* shown = QApplication::activePopupWidget();
        if (shown == nullptr) {
            shown = QApplication::activeModalWidget();
        }
        if (shown == nullptr || !shown->isVisible() || answered_.contains(shown)) {
            return;
        }
        answered_.push_back(shown);
        seen.push_back(Describe(shown));
        Act act = acts_.empty() ? Dismiss() : std::move(acts_.front());
        if (!acts_.empty()) {
            acts_.pop_front();
        }
        act(shown);
    }

    static Seen Describe(QWidget* shown) {
        Seen s;
        if (auto* menu = qobject_cast<QMenu*>(shown)) {
            s.kind = "menu";
            for (QAction* action : menu->actions()) {
                const std::string text = action->isSeparator() ? "-" : U8(Plain(action->text()));
                s.items.push_back(action->isEnabled() ? text : "[" + text + "]");
            }
            return s;
        }
        s.title = U8(shown->windowTitle());
        if (auto* box = qobject_cast<QMessageBox*>(shown)) {
            s.kind = "box";
            s.text = U8(box->text());
            s.icon = box->icon();
            return s;
        }
        s.kind = "dialog:" + U8(shown->objectName());
        return s;
    }

    // The widgets answered, as guarded pointers: one that went leaves a null entry behind, and a
    // new widget made at its address is not taken for it.
    struct Answered {
        std::vector<QPointer<QWidget>> widgets;
        bool contains(QWidget* w) const {
            for (const QPointer<QWidget>& p : widgets) {
                if (p.data() == w) {
                    return true;
                }
            }
            return false;
        }
        void push_back(QWidget* w) { widgets.emplace_back(w); }
    } answered_;
    std::deque<Act> acts_;
    QTimer timer_;
};

// The data link of the tests: keeps every command sent; a session is up while IsConnected is set.
class RecordingLink final : public DataLink {
public:
    void SendCommand(const char* text) override { sent.emplace_back(text != nullptr ? text : ""); }
    bool IsSessionUp() override { return IsConnected; }
    void StartMarkerReached() override { ++startMarkers; }

    std::vector<std::string> sent;
    int startMarkers = 0;
};

// A web server that takes every connection and never answers: a page asked for keeps its loading
// text for as long as a test looks.
class SilentWebServer {
public:
    SilentWebServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(&server_);
            }
        });
    }
    // "127.0.0.1:<port>"
    std::string Host() const { return "127.0.0.1:" + std::to_string(server_.serverPort()); }
    std::string Url(const std::string& path) const { return "http://" + Host() + path; }

private:
    QTcpServer server_;
};

// A narrow window shows the details in place of the list, a wide one beside it.
inline constexpr QSize kNarrowWindow(420, 520);
inline constexpr QSize kWideWindow(1400, 700);

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        platform::SetDocumentsFolder(folder.Path());
        platform::SetRegistryFile(folder.Path() / "settings" / "registry.reg");
        ResetSystemState();
        platform::SetTickCountForTesting(1'000'000);
        BeforeWindow();
        window = std::make_unique<MainWindow>();
        SetDataLink(&link);
        window->resize(kNarrowWindow);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        Pump();
    }

    void TearDown() override {
        window.reset();
        responder.reset();
        // The session's timers the window's refills and the start markers started.
        platform::StopTimer(kWatchdogTimer);
        platform::StopTimer(kReconnectTimer);
        while (QApplication::overrideCursor() != nullptr) {
            QApplication::restoreOverrideCursor();
        }
        ResetSystemState();
        platform::UseRealTickCount();
        platform::SetDocumentsFolder({});
        platform::SetRegistryFile({});
        Pump(10);
    }

    // What a derived fixture sets up before the window is made (the version record, say).
    virtual void BeforeWindow() {}

    // The window at size, laid out.
    void ResizeWindow(QSize size) {
        window->resize(size);
        Pump();
    }

    // Hands a feed line to the dispatcher as the framing would: in a writable buffer, zero-ended.
    static void Dispatch(const std::string& line) {
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        FeedDispatcher(buffer.data(), static_cast<int>(line.size()));
    }

    // A session as the login leaves it (IsConnected, the feed's clock now, the server's INFO),
    // then the feed's two market tables and its first start marker, which shows My Securities of
    // mySecurities (the file; none when empty).
    void StartSession(const std::string& mySecurities = "11Z=ZETA\n") {
        if (!mySecurities.empty()) {
            WriteMySecurities(mySecurities);
        }
        SessionUp();
        Dispatch("SUBSET:S&P/MIB:11A=ALFA|11B=BETA");
        Dispatch("SUBSET:Titoli:11C=GAMMA");
        Dispatch("START-MARKER");
        Pump();
    }

    // The session's side of a successful login: connected, and the window told.
    void SessionUp(const char* info = "Server A") {
        IsConnected = true;
        LastFeedTick = platform::GetTickCount();
        std::strcpy(ConnectionInfoText, info);
        window->ShowSessionUp(true);
        Pump();
    }

    // The commands sent since the last call.
    std::vector<std::string> TakeSent() {
        Pump(30);
        std::vector<std::string> sent;
        sent.swap(link.sent);
        return sent;
    }

    void WriteMySecurities(const std::string& text) const {
        std::ofstream(MySecuritiesPath(), std::ios::binary) << text;
    }
    std::string ReadMySecurities() const { return FileText(MySecuritiesPath()); }
    std::filesystem::path MySecuritiesPath() const { return folder.Path() / "Lirnato.tab"; }

    CommandActions& Commands() const { return window->Commands(); }
    QuoteTableView& List() const { return window->QuoteView(); }
    DetailsPane& Details() const { return window->Details(); }
    WebPane& Web() const { return window->Web(); }

    // The table item of "Tabelle" whose text (without "&" marks) is name; nullptr when none is.
    QAction* TableItem(const QString& name) const {
        for (QAction* action : Commands().tablesMenu->actions()) {
            if (!action->isSeparator() && Plain(action->text()) == name) {
                return action;
            }
        }
        return nullptr;
    }

    // The enabled state of "Tabelle", then of "News", "Lista Alert", "I Miei Titoli",
    // "Aggiungi titolo..." and of each table item in order: "1" enabled, "0" greyed, e.g.
    // "1 1101 10".
    std::string MenuState() const {
        const CommandActions& c = Commands();
        auto on = [](const QAction* action) { return action->isEnabled() ? '1' : '0'; };
        std::string state;
        state += c.tablesMenu->isEnabled() ? '1' : '0';
        state += ' ';
        for (const QAction* action : {c.news, c.alertList, c.mySecurities, c.addSecurity}) {
            state += on(action);
        }
        state += ' ';
        // The table items follow the menu's separator.
        const QList<QAction*> items = c.tablesMenu->actions();
        qsizetype first = 0;
        while (first < items.size() && !items[first++]->isSeparator()) {
        }
        for (qsizetype i = first; i < items.size(); ++i) {
            state += on(items[i]);
        }
        return state;
    }

    // The view row showing code; -1 when none does.
    int RowOf(const char* code) const {
        for (int row = 0; row < List().model()->rowCount(); ++row) {
            const Instrument* shown = List().RowInstrument(row);
            if (shown != nullptr && std::strcmp(shown->Code(), code) == 0) {
                return row;
            }
        }
        return -1;
    }

    // The codes of the list's rows in the order shown, each followed by a space.
    std::string ShownCodes() const {
        std::string codes;
        for (int row = 0; row < List().model()->rowCount(); ++row) {
            codes += List().RowInstrument(row)->Code();
            codes += ' ';
        }
        return codes;
    }

    // A click on the list's row of code, which asks for its instrument's menu.
    void ClickRow(const char* code) {
        const int row = RowOf(code);
        ASSERT_GE(row, 0) << code;
        const QRect cell = List().visualRect(List().model()->index(row, 0));
        Click(List().viewport(), cell.center());
    }

    // The menu of the list's row of code (a click on it), answered with act.
    void RowMenu(const char* code, Responder::Act act) {
        responder->Then(std::move(act));
        ClickRow(code);
        Pump();
    }

    // The details of the list's row of code, asked for with its menu's "Dettagli".
    void OpenDetails(const char* code) {
        RowMenu(code, Responder::Choose(QStringLiteral("Dettagli")));
        ASSERT_NE(Details().Shown(), nullptr);
    }

    // The details' values (a click on them asks for the instrument's menu).
    QTableView* DetailsValues() const { return Details().findChild<QTableView*>("detailsValues"); }

    // The code of the instrument the details show; "" while none is.
    const char* DetailsCode() const {
        return Details().Shown() != nullptr ? Details().Shown()->Code() : "";
    }

    // The widget the keyboard goes to in the window: its focus, also while the offscreen platform
    // leaves the window inactive after a menu or a box over it closed; the window without one.
    QWidget* Focused() const {
        QWidget* focused = window->focusWidget();
        return focused != nullptr ? focused : window.get();
    }

    // The focus is in widget or one of its children.
    // The window's own focus is what counts: the offscreen platform may leave the window
    // inactive for a while after a menu or a box over it closed, and the application's focus
    // widget is none meanwhile.
    static bool HasFocusIn(const QWidget& widget) {
        const QWidget* focused = widget.window()->focusWidget();
        return focused != nullptr && (focused == &widget || widget.isAncestorOf(focused));
    }

    // The widget of the central stack in front: "splash", "quoteList" (the list, with or without
    // the details), "detailsPane" (the details alone) or "webPane".
    std::string InFront() const {
        if (Web().isVisible()) {
            return "webPane";
        }
        if (List().isVisible()) {
            return "quoteList";
        }
        if (Details().isVisible()) {
            return "detailsPane";
        }
        const auto* splash = window->findChild<QWidget*>(QStringLiteral("splash"));
        return splash != nullptr && splash->isVisible() ? "splash" : "none";
    }

    TempFolder folder{"lirnato-window"};
    RecordingLink link;
    SilentWebServer web;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Responder> responder = std::make_unique<Responder>();
};

}  // namespace windowtest
