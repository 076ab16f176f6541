// Logging in end to end: the real program offscreen, driven through "Login..." and its dialog as
// a person would (typed edits, the remember box, OK), against lirnato-sim as a separate process.
// What the user sees is read from the screen (the splash's progress text, message boxes, the
// list's cells and what was painted of them); what the program sent is read from the simulator's
// command log. Faults (refused logins, drops, silence, an update offer) are switched on through
// the simulator's control port. The watchdog's clock is driven, never waited for.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/TerminationSignals.h"
#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "net/HttpTunnel.h"
#include "net/RetrySchedule.h"
#include "net/TcpConnection.h"
#include "platform/DataProtection.h"
#include "platform/Log.h"
#include "platform/TickCount.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/ReconnectSchedule.h"
#include "session/SessionCommands.h"
#include "session/SettingsStore.h"
#include "tests/qt/Contrast.h"
#include "tests/qt/ProgramTest.h"
#include "tests/qt/SimProcess.h"
#include "tests/support/DumpableMemory.h"
#include "ui/CommandActions.h"
#include "ui/FadeTables.h"
#include "ui/MainWindow.h"
#include "ui/QuoteDelegate.h"
#include "ui/QuoteSortModel.h"
#include "ui/QuoteTableModel.h"
#include "ui/QuoteTableView.h"
#include "ui/SplashWidget.h"

namespace {

using simtest::CellText;
using simtest::LoggedCommand;
using simtest::PumpFor;
using simtest::PumpUntil;
using simtest::RowCount;
using simtest::RowInstrument;
using simtest::Window;

std::string Narrow(const QString& text) {
    return text.toStdString();
}

// The text under the splash's picture: the login's progress.
QLabel* ProgressLabel() {
    return qobject_cast<QLabel*>(simtest::FindInWindow(QStringLiteral("progressText")));
}

std::string ProgressText() {
    QLabel* label = ProgressLabel();
    return label != nullptr ? Narrow(label->text()) : std::string();
}

bool ProgressShown() {
    QLabel* label = ProgressLabel();
    return label != nullptr && label->isVisible();
}

// What the login dialog showed when it opened.
struct DialogSeen {
    bool shown = false;
    std::string user;
    std::string password;
    bool remember = false;
    bool passwordHidden = false;
};

// What a message box showed, with the progress text behind it.
struct BoxSeen {
    std::string text;
    std::string caption;
    std::string status;
};

// Answers every message box that comes up with the given button, noting what it showed.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton press) : press_(press) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QMessageBox* box = simtest::ActiveBox();
            if (box == nullptr) {
                return;
            }
            seen.push_back({Narrow(box->text()), Narrow(box->windowTitle()), ProgressText()});
            QAbstractButton* button = simtest::BoxButton(box, press_);
            if (button != nullptr) {
                button->click();
            } else {
                box->reject();
            }
        });
        timer_.start(10);
    }

    std::vector<BoxSeen> seen;

private:
    QMessageBox::StandardButton press_;
    QTimer timer_;
};

class LoginEndToEndTest : public simtest::ProgramTest {
protected:
    LoginEndToEndTest() : ProgramTest("lirnato-login-e2e") {}

    // Starts the simulator (no spontaneous control lines, a moderate rate, its log in the
    // folder, uncompressed frames) and the program, whose access server is the simulator's.
    void StartProgram(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.end(), {"--compress", "0"});
        StartSimulator(200, arguments);
        if (HasFatalFailure()) {
            return;
        }
        ProgramTest::StartProgram(simulator_.Ports().access);
    }

    // "Login...": when the dialog opens, notes what it shows, types user and password over it,
    // sets the remember box and presses OK (or "Annulla" when cancel). Returns what it showed.
    static DialogSeen LoginThroughDialog(const std::string& user, const std::string& password,
                                         bool remember, bool cancel = false) {
        DialogSeen seen;
        QTimer filler;
        QObject::connect(&filler, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || seen.shown ||
                dialog->objectName() != QStringLiteral("loginDialog")) {
                return;
            }
            seen.shown = true;
            auto* userEdit = dialog->findChild<QLineEdit*>(QStringLiteral("loginUser"));
            auto* passwordEdit = dialog->findChild<QLineEdit*>(QStringLiteral("loginPassword"));
            auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("loginRemember"));
            if (userEdit == nullptr || passwordEdit == nullptr || box == nullptr) {
                dialog->reject();
                return;
            }
            seen.user = Narrow(userEdit->text());
            seen.password = Narrow(passwordEdit->text());
            seen.passwordHidden = passwordEdit->echoMode() == QLineEdit::Password;
            seen.remember = box->isChecked();
            userEdit->selectAll();
            userEdit->insert(QString::fromStdString(user));
            passwordEdit->selectAll();
            passwordEdit->insert(QString::fromStdString(password));
            if (box->isChecked() != remember) {
                box->click();
            }
            QPushButton* button =
                simtest::Button(dialog, cancel ? QStringLiteral("Annulla") : QStringLiteral("OK"));
            if (button != nullptr) {
                button->click();
            } else {
                dialog->reject();
            }
        });
        filler.start(10);
        Window()->Commands().login->trigger();
        return seen;
    }

    // "Login..." confirmed with these credentials; then waits until that login has run (a new
    // ticket) and the table shows quotes.
    bool LoginAndWait(const std::string& user, const std::string& password, bool remember = false) {
        const std::string before = Ticket;
        const std::size_t logins = Commands("access").size();
        if (!LoginThroughDialog(user, password, remember).shown) {
            return false;
        }
        return PumpUntil(
            [&] {
                return !SessionBusy && Commands("access").size() > logins && before != Ticket &&
                       LiveQuotes();
            },
            20'000);
    }

    // A login as "Login..." and its OK would leave it: the credentials in the session, the login
    // posted.
    static void PostLogin(const char* user, const char* password) {
        std::strcpy(UserName, user);
        std::strcpy(Password, password);
        ASSERT_TRUE(::PostLogin());
    }

    // The table's first rows are on screen with their quotes.
    static bool LiveQuotes() {
        if (!IsConnected || !simtest::MySecuritiesShown(1)) {
            return false;
        }
        const RowRange visible = simtest::VisibleRows();
        int filled = 0;
        for (int row = visible.first; row < visible.end; ++row) {
            filled += CellText(row, QuoteTableModel::kLastColumn).isEmpty() ? 0 : 1;
        }
        return filled >= std::min(3, visible.end - visible.first);
    }

    // The data server's commands of the TCP connection that sent the last of them.
    std::vector<std::string> LastDataConnection() const { return LastConnection("data", "tcp"); }

    // The feed sessions the simulator holds now (its STATUS); -1 when it does not say.
    int FeedSessions() const {
        const std::string status = simulator_.Control("STATUS");
        const std::size_t at = status.find("\"sessions\":");
        return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + 11);
    }

    // The session is up and its receive loop runs.
    static bool SessionStillLive() {
        if (!IsConnected) {
            return false;
        }
        return UseTunnel ? DataTunnel != nullptr && DataTunnel->IsReceiving()
                         : DataConnection != nullptr && DataConnection->IsReceiving();
    }

    static std::size_t CountOf(const std::vector<std::string>& texts, const std::string& text) {
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }

    int DataConnectionCount() const {
        std::vector<int> connections;
        for (const LoggedCommand& command : Commands("data", "tcp")) {
            if (std::find(connections.begin(), connections.end(), command.connection) ==
                connections.end()) {
                connections.push_back(command.connection);
            }
        }
        return static_cast<int>(connections.size());
    }
};

TEST_F(LoginEndToEndTest, LoginOverTcpAndThroughTheTunnelReachesLiveQuotes) {
    StartProgram();
    // Before the first login the splash shows the version under its picture.
    EXPECT_TRUE(ProgressShown());
    EXPECT_EQ(QString::fromStdString(ProgressText()), QString::fromStdU16String(VersionText));
    struct Case {
        const char* account;
        bool tunnel;
    };
    for (const Case& c : {Case{"demo", false}, Case{"tunnel", true}}) {
        SCOPED_TRACE(c.account);
        ASSERT_TRUE(LoginAndWait(c.account, c.account));
        EXPECT_EQ(UseTunnel, c.tunnel);
        EXPECT_STRNE(Ticket, "");
        if (c.tunnel) {
            // The session was opened with the ticket, the feed is polled, and the handshake
            // and the subscription went through it.
            EXPECT_TRUE(PumpUntil([&] {
                const std::vector<LoggedCommand> commands = Commands("data", "http");
                return Logged("tunnel", "WFD") && Logged("data", "ECHO START-MARKER", "http") &&
                       std::any_of(commands.begin(), commands.end(), [](const LoggedCommand& x) {
                           return x.text.rfind("AS-*,+", 0) == 0;
                       });
            }));
            // The tunnel's own handshake, as it reached the server: no USERFLAGS, an ASL line,
            // and no EXLIST, since the plain session before it showed the first table.
            std::vector<std::string> handshake;
            for (const LoggedCommand& x : Commands("data", "http")) {
                if (x.text.rfind("B", 0) == 0 || x.text == "WFD") {
                    continue;
                }
                handshake.push_back(x.text);
                if (x.text == "ECHO START-MARKER") {
                    break;
                }
            }
            ASSERT_EQ(handshake.size(), 5u);
            EXPECT_EQ(handshake[0], "INFO");
            EXPECT_EQ(handshake[1], "LANG ITA");
            EXPECT_EQ(handshake[2].rfind("ASL", 0), 0u);
            EXPECT_EQ(handshake[3].rfind("LATEST-VERSION", 0), 0u);
            EXPECT_EQ(handshake[4], "ECHO START-MARKER");
            // What the server holds through the tunnel is what the window shows.
            EXPECT_TRUE(PumpUntil([&] {
                return simtest::ServerSubscription(Received("data", "http")) ==
                       simtest::WantedSubscription();
            }));
        } else {
            EXPECT_TRUE(PumpUntil([&] { return SubscribedAsShown("tcp"); }));
        }
    }
    // The access server saw both users, never a password in the clear.
    const std::vector<LoggedCommand> access = Commands("access");
    ASSERT_EQ(access.size(), 2u);
    EXPECT_EQ(access[0].text, "Bdemo:****");
    EXPECT_EQ(access[1].text, "Btunnel:****");
    // The splash is gone and the progress text hidden once the table is up.
    EXPECT_FALSE(ProgressShown());
    EXPECT_FALSE(Window()->Splash().isVisible());
}

TEST_F(LoginEndToEndTest, EachLoginFailureShowsItsStatusTextAndTheLoginFailedBox) {
    StartProgram();
    // A second simulator that names an address nobody listens on as its data server.
    simtest::SimProcess elsewhere;
    std::string error;
    ASSERT_TRUE(elsewhere.Start({"--host", "127.0.0.2", "--extras", "0"}, &error)) << error;
    const std::string access = "127.0.0.1:" + std::to_string(simulator_.Ports().access);
    const std::string elsewhereAccess = "127.0.0.1:" + std::to_string(elsewhere.Ports().access);
    // A port that was free a moment ago: nothing accepts there.
    simtest::SimProcess gone;
    ASSERT_TRUE(gone.Start({}, &error)) << error;
    const std::string closed = "127.0.0.1:" + std::to_string(gone.Ports().access);
    gone.Stop();

    struct Case {
        const char* name;
        const char* control;  // LOGIN or STALL mode of the simulator
        std::string server;
        const char* account;
        const char* status;
        const char* reason;  // under "Login fallito"
    };
    const Case cases[] = {
        {"invalid login", "LOGIN refuse", access, "demo", "Accesso negato",
         "Nome utente o password non validi."},
        {"not available", "LOGIN unavailable", access, "demo", "Servizio non disponibile",
         "Il servizio non \u00E8 disponibile in questo momento: riprovare pi\u00F9 tardi."},
        {"account's own text", "LOGIN normal", access, "scaduto",
         "Abbonamento scaduto: rinnovarlo per accedere",
         "Abbonamento scaduto: rinnovarlo per accedere"},
        {"other reply", "LOGIN text Sistema in manutenzione", access, "demo",
         "Sistema in manutenzione", "Sistema in manutenzione"},
        {"welcome without space", "LOGIN text welcome 127.0.0.1:1", access, "demo",
         "Risposta non valida(1)", "Il server di accesso ha dato una risposta non valida."},
        {"welcome without bracket", "LOGIN text welcome 127.0.0.1:1 [_ASL=X|", access, "demo",
         "Risposta non valida(2)", "Il server di accesso ha dato una risposta non valida."},
        {"no access server", "LOGIN normal", closed, "demo", "Connessione fallita",
         "Nessun server di accesso raggiungibile: controllare la connessione di rete e "
         "riprovare."},
        {"silent access server", "STALL access never", access, "demo",
         "Nessuna risposta dal server",
         "Il server di accesso non ha risposto: riprovare pi\u00F9 tardi."},
        {"data server unreachable", "STALL access off", elsewhereAccess, "demo",
         "Errore connessione",
         "Il server dei dati non \u00E8 raggiungibile: riprovare pi\u00F9 tardi."},
        {"silent data server", "STALL data never", access, "demo", "Login fallito",
         "Il server dei dati non ha risposto: riprovare pi\u00F9 tardi."},
        {"silent tunnel", "STALL tunnel never", access, "tunnel", "Login fallito",
         "Il server dei dati non ha risposto: riprovare pi\u00F9 tardi."},
        {"tunnel unreachable", "STALL data off", elsewhereAccess, "tunnel", "Login fallito",
         "Il server dei dati non ha risposto: riprovare pi\u00F9 tardi."},
    };
    // A silent server is given up on soon, not after the program's 30 s.
    LoginReplyTimeoutMs = 1500;
    BoxAnswerer answerer(QMessageBox::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Control(c.control));
        ServerList.Clear();
        ServerList.Append(c.server);
        answerer.seen.clear();
        PostLogin(c.account, c.account);
        ASSERT_TRUE(PumpUntil([&] { return !answerer.seen.empty() && !SessionBusy; }, 15'000));
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(QString::fromStdString(answerer.seen[0].text),
                  QStringLiteral("Login fallito\n\n") + QString::fromUtf8(c.reason));
        EXPECT_EQ(answerer.seen[0].caption, "Errore");
        EXPECT_EQ(answerer.seen[0].status, c.status);
        EXPECT_FALSE(IsConnected);
        EXPECT_FALSE(ProgressShown());
        EXPECT_FALSE(simtest::ListShown());
        EXPECT_EQ(Window()->ViewMode(), -1);
    }
    ASSERT_TRUE(Control("STALL data off"));
    // A failed login still leaves the next one free to succeed.
    answerer.seen.clear();
    ASSERT_TRUE(Control("LOGIN normal"));
    ServerList.Clear();
    ServerList.Append(access);
    ASSERT_TRUE(LoginAndWait("demo", "demo"));
    for (const BoxSeen& box : answerer.seen) {
        ADD_FAILURE() << "box " << box.text << " / " << box.caption << " / " << box.status;
    }
}

// A data server (or tunnel) that took the ticket and then kept silent fails the login; once it
// answers again, the next login reaches live quotes over the same connection objects, over TCP
// and through the tunnel, one after the other in the same run.
TEST_F(LoginEndToEndTest, ALoginAfterASilentDataServerReachesLiveQuotes) {
    StartProgram();
    struct Case {
        const char* account;
        const char* server;  // the STALL's server
        bool tunnel;
    };
    LoginReplyTimeoutMs = 1500;
    for (const Case& c : {Case{"demo", "data", false}, Case{"tunnel", "tunnel", true}}) {
        SCOPED_TRACE(c.account);
        // The second case's login runs beside the first one's session, which its failure keeps.
        const bool sessionUp = IsConnected;
        ASSERT_TRUE(Control(std::string("STALL ") + c.server + " never"));
        {
            BoxAnswerer answerer(QMessageBox::Ok);
            PostLogin(c.account, c.account);
            ASSERT_TRUE(PumpUntil([&] { return !answerer.seen.empty() && !SessionBusy; }, 15'000));
            ASSERT_EQ(answerer.seen.size(), 1u);
            EXPECT_EQ(answerer.seen[0].text,
                      "Login fallito\n\nIl server dei dati non ha risposto: riprovare "
                      "pi\u00F9 tardi.");
            EXPECT_EQ(IsConnected, sessionUp);
        }
        ASSERT_TRUE(Control(std::string("STALL ") + c.server + " off"));
        BoxAnswerer answerer(QMessageBox::Ok);
        ASSERT_TRUE(LoginAndWait(c.account, c.account));
        EXPECT_EQ(UseTunnel, c.tunnel);
        for (const BoxSeen& box : answerer.seen) {
            ADD_FAILURE() << "box " << box.text << " / " << box.caption << " / " << box.status;
        }
        // The feed keeps coming: the rows' quotes change after the list first filled.
        const QString before = CellText(simtest::VisibleRows().first, QuoteTableModel::kLastColumn);
        EXPECT_TRUE(PumpUntil(
            [&] {
                return IsConnected && CellText(simtest::VisibleRows().first,
                                               QuoteTableModel::kLastColumn) != before;
            },
            10'000));
    }
}

// "Login..." while a session is up: a new login that fails, whether refused or unanswered, leaves
// the live session as it was (its quotes flowing on screen, connected, no reconnection), over TCP
// and through the tunnel; and that session still logs in again with its own credentials once it
// is lost.
TEST_F(LoginEndToEndTest, AReloginThatFailsLeavesTheLiveSessionRunning) {
    StartProgram();
    struct Case {
        const char* name;
        const char* account;
        const char* control;    // what the access server does to the new login
        const char* reason;     // under "Login fallito"
        bool fromNews = false;  // "Login..." over the news page, which it puts away
    };
    const Case cases[] = {
        {"tcp, wrong password", "demo", "STALL access off", "Nome utente o password non validi."},
        {"tcp, silent access server", "demo", "STALL access never",
         "Il server di accesso non ha risposto: riprovare pi\u00F9 tardi."},
        {"tunnel, wrong password", "tunnel", "STALL access off",
         "Nome utente o password non validi."},
        {"tunnel, silent access server", "tunnel", "STALL access never",
         "Il server di accesso non ha risposto: riprovare pi\u00F9 tardi."},
        {"tcp, wrong password over the news", "demo", "STALL access off",
         "Nome utente o password non validi.", true},
    };
    LoginReplyTimeoutMs = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Control("STALL access off"));
        ASSERT_TRUE(LoginAndWait(c.account, c.account));
        const bool tunnel = UseTunnel;
        ASSERT_EQ(tunnel, std::string(c.account) == "tunnel");
        const std::string ticket = Ticket;
        if (c.fromNews) {
            Window()->Commands().news->trigger();
            ASSERT_TRUE(PumpUntil([] { return Window()->ViewSelector() == kViewWeb; }));
        }
        const QString status = Window()->StatusText();
        const std::size_t logins = Commands("access").size();
        const std::size_t dataConnections = DataConnectionCount();
        ASSERT_TRUE(Control(c.control));

        // Quotes reach the table while the new login waits for an answer.
        BoxAnswerer answerer(QMessageBox::Ok);
        std::vector<double> prices;
        for (int row = 0; row < RowCount(); ++row) {
            prices.push_back(RowInstrument(row)->lastPrice);
        }
        bool movedDuringLogin = false;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            for (int row = 0; SessionBusy && row < static_cast<int>(prices.size()); ++row) {
                Instrument* instrument = RowInstrument(row);
                movedDuringLogin |= instrument != nullptr &&
                                    instrument->lastPrice != prices[static_cast<std::size_t>(row)];
            }
        });
        sampler.start(10);
        ASSERT_TRUE(LoginThroughDialog(c.account, "sbagliata", false).shown);
        ASSERT_TRUE(PumpUntil([&] { return !answerer.seen.empty() && !SessionBusy; }, 15'000));
        sampler.stop();
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(QString::fromStdString(answerer.seen[0].text),
                  QStringLiteral("Login fallito\n\n") + QString::fromUtf8(c.reason));
        // A refusal comes at once; the silent server is waited for long enough to see them.
        if (std::strcmp(c.control, "STALL access never") == 0) {
            EXPECT_TRUE(movedDuringLogin);
        }

        // The old session goes on as it was: its mode, ticket and status line, its table on
        // screen with live quotes, no reconnection and no new data connection.
        EXPECT_TRUE(IsConnected);
        EXPECT_EQ(UseTunnel, tunnel);
        EXPECT_EQ(std::string(Ticket), ticket);
        EXPECT_EQ(Narrow(Window()->StatusText()), Narrow(status));
        EXPECT_TRUE(simtest::ListShown());
        PumpFor(1500);
        EXPECT_TRUE(LiveQuotes());
        EXPECT_TRUE(PumpUntil([&] { return SubscribedAsShown(UseTunnel ? "http" : "tcp"); }));
        EXPECT_FALSE(ReconnectWaiting);
        EXPECT_LE(Commands("access").size(), logins + 1);
        EXPECT_EQ(static_cast<std::size_t>(DataConnectionCount()), dataConnections);
        EXPECT_TRUE(SessionStillLive());

        // Lost, it logs in again with its own password, not the one that failed (the simulator
        // refuses that one): the schedule's wait after a session that did not hold is driven.
        ASSERT_TRUE(Control("STALL access off"));
        ASSERT_TRUE(Control("DROP"));
        ASSERT_TRUE(PumpUntil([] { return ReconnectWaiting; }));
        platform::AdvanceTickCountForTesting(2 * kLongestRetryWaitMs);
        EXPECT_TRUE(
            PumpUntil([&] { return ticket != Ticket && IsConnected && !SessionBusy; }, 20'000));
        platform::UseRealTickCount();
    }
}

// "Login..." that succeeds replaces the live session: the new one is up in its own mode and the
// old connection was logged out and closed, so that the simulator holds one feed session.
TEST_F(LoginEndToEndTest, AReloginThatSucceedsReplacesTheSessionAndClosesTheOldOne) {
    StartProgram();
    struct Case {
        const char* from;
        const char* to;
        const char* logoutTransport;  // where the old session's LOGOUT reaches the data server
    };
    const Case cases[] = {
        {"demo", "demo", "tcp"},
        {"demo", "tunnel", "tcp"},
        {"tunnel", "tunnel", "http"},
        {"tunnel", "demo", "http"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        ASSERT_TRUE(LoginAndWait(c.from, c.from));
        ASSERT_TRUE(PumpUntil([&] { return FeedSessions() == 1; }));
        const std::size_t logouts = CountOf(Received("data", c.logoutTransport), "LOGOUT");
        ASSERT_TRUE(LoginAndWait(c.to, c.to));
        EXPECT_EQ(UseTunnel, std::string(c.to) == "tunnel");
        EXPECT_EQ(CountOf(Received("data", c.logoutTransport), "LOGOUT"), logouts + 1);
        EXPECT_TRUE(PumpUntil([&] { return FeedSessions() == 1; })) << FeedSessions();
        EXPECT_TRUE(SessionStillLive());
        EXPECT_FALSE(ReconnectWaiting);
    }
}

// The live session keeps its own credentials through "Login...": a dialog cancelled (whose
// filling emptied the password that was not remembered) and a re-login that fails while the
// session is lost meanwhile; either way the next reconnection logs in with them, the simulator
// refusing any other.
TEST_F(LoginEndToEndTest, TheLiveSessionLogsInAgainWithItsOwnCredentialsAfterLoginDotDotDot) {
    StartProgram();
    LoginReplyTimeoutMs = 2000;
    ASSERT_TRUE(LoginAndWait("demo", "demo"));
    // A reconnection after a loss that the schedule makes wait (the session had not held).
    const auto reconnects = [&] {
        const std::string ticket = Ticket;
        return PumpUntil([] { return ReconnectWaiting; }) &&
               (platform::AdvanceTickCountForTesting(2 * kLongestRetryWaitMs),
                PumpUntil([&] { return ticket != Ticket && IsConnected && !SessionBusy; }, 20'000));
    };

    ASSERT_TRUE(LoginThroughDialog("altro", "altra", false, /*cancel=*/true).shown);
    ASSERT_TRUE(Control("DROP"));
    EXPECT_TRUE(reconnects());
    platform::UseRealTickCount();

    ASSERT_TRUE(Control("STALL access never"));
    BoxAnswerer answerer(QMessageBox::Ok);
    QTimer dropper;
    dropper.setSingleShot(true);
    QObject::connect(&dropper, &QTimer::timeout, [&] { EXPECT_TRUE(Control("DROP")); });
    dropper.start(500);
    ASSERT_TRUE(LoginThroughDialog("demo", "sbagliata", false).shown);
    ASSERT_TRUE(PumpUntil([&] { return !answerer.seen.empty() && !SessionBusy; }, 15'000));
    ASSERT_TRUE(Control("STALL access off"));
    EXPECT_TRUE(reconnects());
    platform::UseRealTickCount();
}

TEST_F(LoginEndToEndTest, TheUpdateOfferAsksOnceAndNoGoesOnToTheTable) {
    StartProgram();
    ASSERT_TRUE(Control("UPDATE 9.9.9"));
    BoxAnswerer answerer(QMessageBox::No);
    ASSERT_TRUE(LoginAndWait("demo", "demo"));
    ASSERT_EQ(answerer.seen.size(), 1u);
    // The question, then this program's version and the offered one on a line of their own.
    EXPECT_EQ(answerer.seen[0].text,
              "E' disponibile un aggiornamento dell'applicazione.\nVuoi eseguire "
              "l'aggiornamento ora ?\n\nVersione in uso: " +
                  std::string(VersionNumberText) + " - versione disponibile: 9.9.9");
    EXPECT_EQ(answerer.seen[0].caption, "Confermare");
    // A second login in the same run asks nothing.
    ASSERT_TRUE(LoginAndWait("demo", "demo"));
    EXPECT_EQ(DataConnectionCount(), 2);
    EXPECT_EQ(answerer.seen.size(), 1u);
}

TEST_F(LoginEndToEndTest, TheUpdateAcceptedWhenNoBrowserStartsGoesOnWithTheLogin) {
    // The offscreen desktop has no URL handling: the browser can't start, so the login goes on
    // instead of quitting.
    StartProgram();
    const std::string page =
        "http://127.0.0.1:" + std::to_string(simulator_.Ports().web) + "/aggiornamento.html";
    ASSERT_TRUE(Control("UPDATE 9.9.9 " + page));
    BoxAnswerer answerer(QMessageBox::Yes);
    // The address is given instead, selected in a line that can't be edited, and "Copia" puts it
    // on the clipboard.
    std::string shown;
    bool readOnly = false;
    QString copied;
    simtest::WhenDialogShows(QStringLiteral("addressBox"), [&](QDialog* dialog) {
        auto* line = dialog->findChild<QLineEdit*>(QStringLiteral("addressText"));
        if (line != nullptr) {
            shown = Narrow(line->text());
            readOnly = line->isReadOnly() && line->selectedText() == line->text();
        }
        QApplication::clipboard()->clear();
        if (QPushButton* copy = simtest::Button(dialog, QStringLiteral("Copia"))) {
            copy->click();
            copied = QApplication::clipboard()->text();
        }
        if (QPushButton* ok = simtest::Button(dialog, QStringLiteral("OK"))) {
            ok->click();
        } else {
            dialog->reject();
        }
    });
    ASSERT_TRUE(LoginAndWait("demo", "demo"));
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].caption, "Confermare");
    EXPECT_EQ(shown, page);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(copied, QString::fromStdString(page));
    EXPECT_EQ(simtest::PendingQuit(), std::nullopt);
    EXPECT_FALSE(IsLeaving);
}

TEST_F(LoginEndToEndTest, RememberedCredentialsFillTheNextDialogAndThePasswordIsNotInTheFile) {
    const std::filesystem::path config = Folder() / "sim.conf";
    std::ofstream(config) << "account rossi Pa55-Unico\n";
    StartProgram({"--config", config.string()});

    const DialogSeen first = LoginThroughDialog("rossi", "Pa55-Unico", true);
    EXPECT_EQ(first.user, "");
    EXPECT_EQ(first.password, "");
    EXPECT_FALSE(first.remember);
    EXPECT_TRUE(first.passwordHidden);
    ASSERT_TRUE(PumpUntil(LiveQuotes, 20'000));

    std::ifstream file(Folder() / "lirnato.reg");
    std::stringstream content;
    content << file.rdbuf();
    const std::string settings = content.str();
    EXPECT_NE(settings.find("rossi"), std::string::npos) << settings;
    EXPECT_NE(settings.find("RememberPassword"), std::string::npos) << settings;
    // Neither the text nor its bytes written as hex, 8 or 16 bits wide.
    std::string hex8;
    std::string hex16;
    char byte[8];
    for (char c : std::string("Pa55-Unico")) {
        std::snprintf(byte, sizeof byte, "%02x,", static_cast<unsigned char>(c));
        hex8 += byte;
        hex16 += std::string(byte) + "00,";
    }
    std::string lower = settings;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    lower.erase(std::remove_if(lower.begin(), lower.end(),
                               [](char c) { return c == '\\' || c == '\n' || c == ' '; }),
                lower.end());
    EXPECT_EQ(settings.find("Pa55-Unico"), std::string::npos) << settings;
    EXPECT_EQ(lower.find(hex8.substr(0, hex8.size() - 1)), std::string::npos) << settings;
    EXPECT_EQ(lower.find(hex16.substr(0, hex16.size() - 1)), std::string::npos) << settings;
    struct stat info {};
    ASSERT_EQ(::stat((Folder() / "lirnato.reg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The next "Login..." opens filled in; cancelled, it changes nothing.
    const DialogSeen second = LoginThroughDialog("", "", true, true);
    EXPECT_EQ(second.user, "rossi");
    EXPECT_EQ(second.password, "Pa55-Unico");
    EXPECT_TRUE(second.remember);
    PumpFor(100);
    EXPECT_EQ(DataConnectionCount(), 1);

    // A typo, ticked: refused, and the stored password stays the one that logged in.
    {
        BoxAnswerer answerer(QMessageBox::Ok);
        const std::size_t logins = Commands("access").size();
        ASSERT_TRUE(LoginThroughDialog("rossi", "Pa55-Errata", true).shown);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return Commands("access").size() > logins && !SessionBusy && !answerer.seen.empty();
            },
            20'000));
        EXPECT_EQ(answerer.seen[0].text.rfind("Login fallito", 0), 0u);
    }
    const DialogSeen afterTypo = LoginThroughDialog("", "", true, true);
    EXPECT_EQ(afterTypo.user, "rossi");
    EXPECT_EQ(afterTypo.password, "Pa55-Unico");
    EXPECT_TRUE(afterTypo.remember);

    // Confirmed without the tick: the following dialog offers the user name alone.
    ASSERT_TRUE(LoginAndWait("rossi", "Pa55-Unico"));
    const DialogSeen third = LoginThroughDialog("", "", false, true);
    EXPECT_EQ(third.user, "rossi");
    EXPECT_EQ(third.password, "");
    EXPECT_FALSE(third.remember);
}

TEST_F(LoginEndToEndTest, AFeedLostToADropOrToSilenceIsLoggedInAgain) {
    StartProgram();
    struct Case {
        const char* name;
        const char* account;
        bool silence;
    };
    const Case cases[] = {
        {"tcp dropped", "demo", false},
        {"tcp silent", "demo", true},
        {"tunnel dropped", "tunnel", false},
        {"tunnel silent", "tunnel", true},
    };
    int logins = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::UseRealTickCount();
        ASSERT_TRUE(LoginAndWait(c.account, c.account));
        EXPECT_EQ(UseTunnel, std::string(c.account) == "tunnel");
        logins = static_cast<int>(Commands("access").size()) + 1;
        const std::string ticket = Ticket;
        if (c.silence) {
            ASSERT_TRUE(Control("SILENT on"));
            PumpFor(100);
            platform::SetTickCountForTesting(LastFeedTick + kSilenceProbeMs + 1000);
            WatchdogTick();
            // The probe goes out; a silent server answers nothing.
            ASSERT_TRUE(PumpUntil([&] { return Logged("data", "?", UseTunnel ? "http" : "tcp"); }));
            EXPECT_TRUE(IsConnected);
            ASSERT_TRUE(Control("SILENT off"));
            platform::SetTickCountForTesting(LastFeedTick + kSilenceLostMs + 1);
            WatchdogTick();
            // The session had not held for 30 s: the loss counts as a failed attempt, and the
            // next waits its turn on the driven clock.
            ASSERT_TRUE(PumpUntil([] { return ReconnectWaiting; }));
            platform::AdvanceTickCountForTesting(2 * kLongestRetryWaitMs);
        } else {
            // The end of the connection (or the tunnel's dead session) is the loss at once: no
            // watchdog is needed, and the real clock is far from its 40 s. The session had not
            // held for 30 s: the next login waits its turn of the schedule.
            ASSERT_TRUE(Control("DROP"));
        }
        // The reconnection logs in once more at the access server (a new ticket), and quotes
        // flow again: a price of the table moves after it.
        ASSERT_TRUE(PumpUntil(
            [&] {
                return static_cast<int>(Commands("access").size()) >= logins && ticket != Ticket &&
                       IsConnected && !SessionBusy;
            },
            20'000));
        platform::UseRealTickCount();
        std::vector<double> prices;
        for (int row = 0; row < RowCount(); ++row) {
            prices.push_back(RowInstrument(row)->lastPrice);
        }
        ASSERT_TRUE(PumpUntil(
            [&] {
                const RowRange visible = simtest::VisibleRows();
                for (int row = visible.first; row < visible.end; ++row) {
                    if (row < static_cast<int>(prices.size()) &&
                        RowInstrument(row)->lastPrice != prices[static_cast<std::size_t>(row)]) {
                        return LiveQuotes();
                    }
                }
                return false;
            },
            20'000));
        EXPECT_EQ(UseTunnel, std::string(c.account) == "tunnel");
    }
}

TEST_F(LoginEndToEndTest, AgainstARefusingServerTheReconnectionsAreSpacedOut) {
    StartProgram();
    ASSERT_TRUE(LoginAndWait("demo", "demo"));
    const std::size_t before = Commands("access").size();
    ASSERT_TRUE(Control("LOGIN refuse"));
    // A minute on the program's clock, driven in steps that the reconnection's timer sees.
    platform::SetTickCountForTesting(platform::GetTickCount());
    ASSERT_TRUE(Control("DROP"));
    bool waitShown = false;
    for (int step = 0; step < 30; ++step) {
        PumpFor(250);
        // Between the attempts the status bar counts the wait down.
        waitShown |= Window()->StatusText().startsWith(QStringLiteral("Riconnessione tra "));
        platform::AdvanceTickCountForTesting(2000);
    }
    PumpFor(250);
    // After about 1 s (the dropped session had not held for 30 s: a failed attempt), then 2, 4, 8,
    // 16 and 30 s: five or six in the minute, not the thousands of a retry posted again at once.
    const std::size_t attempts = Commands("access").size() - before;
    EXPECT_GE(attempts, 5u);
    EXPECT_LE(attempts, 8u);
    EXPECT_FALSE(IsConnected);
    EXPECT_TRUE(waitShown);
    platform::UseRealTickCount();
}

TEST_F(LoginEndToEndTest, QuotesGoOnWhileTheServersMessageIsOpen) {
    StartProgram();
    ASSERT_TRUE(LoginAndWait("demo", "demo"));
    // While the box is open (its own loop runs), a watcher sees prices move, then closes it.
    std::vector<double> pricesAtOpen;
    std::string shown;
    std::string caption;
    bool moved = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QMessageBox* box = simtest::ActiveBox();
        if (box == nullptr) {
            return;
        }
        const RowRange visible = simtest::VisibleRows();
        std::vector<double> prices;
        for (int row = visible.first; row < visible.end; ++row) {
            prices.push_back(RowInstrument(row)->lastPrice);
        }
        if (pricesAtOpen.empty()) {
            pricesAtOpen = prices;
            shown = Narrow(box->text());
            caption = Narrow(box->windowTitle());
        } else if (prices != pricesAtOpen) {
            moved = true;
            QAbstractButton* ok = simtest::BoxButton(box, QMessageBox::Ok);
            ASSERT_NE(ok, nullptr);
            ok->click();
        }
    });
    watcher.start(20);
    ASSERT_TRUE(Control("MESSAGE Chiusura anticipata del mercato"));
    EXPECT_TRUE(
        PumpUntil([&] { return moved && QApplication::activeModalWidget() == nullptr; }, 20'000));
    watcher.stop();
    EXPECT_EQ(shown, "Chiusura anticipata del mercato");
    EXPECT_EQ(caption, "Attenzione !");
    EXPECT_TRUE(IsConnected);
}

class TerminationSignalTest : public LoginEndToEndTest,
                              public ::testing::WithParamInterface<int> {};

TEST_P(TerminationSignalTest, LogsOutAsEsciDoes) {
    StartProgram();
    ASSERT_TRUE(InstallTerminationSignals(0));  // no forced end inside the test process
    ASSERT_TRUE(LoginAndWait("demo", "demo"));
    const std::size_t before = Commands("data").size();
    ASSERT_EQ(::raise(GetParam()), 0);
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<LoggedCommand> after = Commands("data");
        return IsLeaving && after.size() >= before + 2 && after.back().text == "LOGOUT";
    }));
    const std::vector<LoggedCommand> after = Commands("data");
    EXPECT_EQ(after[after.size() - 2].text, "YS-*");
    std::signal(GetParam(), SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(EachSignal, TerminationSignalTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// The ways a user ends the program: each runs "Esci".
struct ExitWay {
    const char* name;
    std::function<void()> act;
};

void PrintTo(const ExitWay& way, std::ostream* out) {
    *out << way.name;
}

class ExitWayTest : public LoginEndToEndTest, public ::testing::WithParamInterface<ExitWay> {};

TEST_P(ExitWayTest, UnsubscribesAndLogsOutOverTcp) {
    StartProgram();
    ASSERT_TRUE(LoginAndWait("demo", "demo"));
    GetParam().act();
    EXPECT_TRUE(IsLeaving);
    EXPECT_FALSE(Window()->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return simtest::PendingQuit().has_value(); }));
    EXPECT_EQ(simtest::PendingQuit(), std::optional<int>(0));
    ASSERT_TRUE(PumpUntil([&] { return Logged("data", "LOGOUT"); }));
    const std::vector<std::string> last = LastDataConnection();
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2], "YS-*");
    EXPECT_EQ(last.back(), "LOGOUT");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ExitWayTest,
    ::testing::Values(ExitWay{"Esci", [] { Window()->Commands().exit->trigger(); }},
                      // The keyboard's Ctrl+Q, through the window's shortcuts.
                      ExitWay{"CtrlQ",
                              [] {
                                  Window()->activateWindow();
                                  QApplication::setActiveWindow(Window());
                                  QTest::keyClick(Window(), Qt::Key_Q, Qt::ControlModifier);
                              }},
                      // The window manager's close button.
                      ExitWay{"Close", [] { Window()->close(); }}),
    [](const ::testing::TestParamInfo<ExitWay>& way) { return std::string(way.param.name); });

TEST_F(LoginEndToEndTest, EsciThroughTheTunnelEndsTheSessionWithLogout) {
    StartProgram();
    ASSERT_TRUE(LoginAndWait("tunnel", "tunnel"));
    Window()->Commands().exit->trigger();
    ASSERT_TRUE(PumpUntil([&] { return simtest::PendingQuit() == std::optional<int>(0); }));
    // The data server's commands through the tunnel end with the logout; none came over TCP.
    ASSERT_TRUE(PumpUntil([&] { return Logged("data", "LOGOUT", "http"); }));
    const std::vector<LoggedCommand> tunnel = Commands("data", "http");
    EXPECT_EQ(tunnel.back().text, "LOGOUT");
    EXPECT_TRUE(Commands("data", "tcp").empty());
}

// What lets a stranger into the session stays where no log or core dump shows it, once a login
// through the tunnel has reached live quotes: the tunnel's session id reaches the log only at
// debug (not asked for here), and neither the id (as the wire and the log would write it) nor the
// ticket is in any memory a dump of the program would hold. The simulator's own seed makes both
// unlike those of earlier tests, whose leftovers this process may still hold.
// A login whose credentials can't then be saved (no room for the file, as on a full disk) says so
// in one "Impostazioni" box with the cause; the pair saved before stays and the session goes on.
TEST_F(LoginEndToEndTest, ACredentialsSaveThatFailsIsSaidOnceAndKeepsTheOldPair) {
    StartProgram();
    ASSERT_TRUE(LoginAndWait("demo", "demo", true));
    const std::filesystem::path settings = Folder() / "lirnato.reg";
    auto fileText = [&settings] {
        std::ifstream file(settings, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    };
    const std::string before = fileText();
    ASSERT_FALSE(before.empty());

    // The file may not grow past what it holds now: the longer user name can't be written.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const sighandler_t previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = before.size();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    BoxAnswerer answerer(QMessageBox::Ok);
    const bool live = LoginAndWait("tunnel", "tunnel", true);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(live);
    PumpFor(200);

    std::vector<std::string> said;
    for (const BoxSeen& box : answerer.seen) {
        if (box.caption == "Impostazioni") {
            said.push_back(box.text);
        }
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0],
              "Impossibile salvare le credenziali nel file delle impostazioni " +
                  settings.string() +
                  ": il file \xC3\xA8 troppo grande. Restano quelle salvate in precedenza.");
    EXPECT_EQ(fileText(), before);
    EXPECT_TRUE(LiveQuotes());
}

TEST_F(LoginEndToEndTest, TheTicketAndTheTunnelsSessionIdStayOutOfTheLogAndADump) {
    std::random_device random;
    StartProgram({"--seed", std::to_string(2 + random() % 1'000'000'000)});
    static std::string logged;
    logged.clear();
    platform::SetLogSinkForTesting([](std::string_view line) { logged += line; });
    const bool live = LoginAndWait("tunnel", "tunnel");
    platform::SetLogSinkForTesting(nullptr);
    ASSERT_TRUE(live);
    ASSERT_TRUE(UseTunnel);
    ASSERT_NE(DataTunnel->SessionId(), 0u);
    EXPECT_NE(logged.find("info: login: Lirnato pronto."), std::string::npos) << logged;

    // The needles in memory of their own that the search passes over, as the ticket's is.
    alignas(platform::kSecretAreaAlignment) static char needles[2][64];
    platform::LockSecretMemory(needles, sizeof needles);
    std::snprintf(needles[0], sizeof needles[0], "Session-Id: $%X\r", DataTunnel->SessionId());
    std::snprintf(needles[1], sizeof needles[1], "SessionId: $%X", DataTunnel->SessionId());
    EXPECT_EQ(logged.find(needles[1]), std::string::npos) << logged;
    // The search finds what the program does hold there (the data server's address).
    EXPECT_EQ(dumpable::Holds(::getpid(), DataServerAddress), dumpable::Found::kYes);
    EXPECT_EQ(dumpable::Holds(::getpid(), needles[0]), dumpable::Found::kNo);
    EXPECT_EQ(dumpable::Holds(::getpid(), needles[1]), dumpable::Found::kNo);
    EXPECT_EQ(dumpable::Holds(::getpid(), Ticket), dumpable::Found::kNo);
    platform::UnlockSecretMemory(needles, sizeof needles);
}

TEST_F(LoginEndToEndTest, TheProgramsEndWithoutEsciSendsNoLogout) {
    // The window goes without the exit sequence (what follows the loop's end, or a window closed
    // by the program itself): its connections are stopped and joined, nothing is said to the
    // server.
    StartProgram();
    ASSERT_TRUE(LoginAndWait("demo", "demo"));
    const std::size_t before = Commands("data").size();
    EXPECT_TRUE(simtest::EndProgram());
    EXPECT_FALSE(IsLeaving);
    PumpFor(300);
    const std::vector<LoggedCommand> data = Commands("data");
    for (std::size_t i = before; i < data.size(); ++i) {
        EXPECT_NE(data[i].text, "LOGOUT");
        EXPECT_NE(data[i].text, "YS-*");
    }
}

TEST_F(LoginEndToEndTest, AChangedPriceFlashesInItsTrendsColourAndFadesOverTheTimersSteps) {
    StartProgram();
    ASSERT_TRUE(LoginAndWait("demo", "demo"));
    // The walk stops; the fade is stepped by hand from here on.
    ASSERT_TRUE(Control("RATE 0"));
    PumpFor(200);
    QuoteTableView& view = Window()->QuoteView();
    QuoteTableModel& model = Window()->QuoteModel();
    model.StopFadeTimer();
    // Rows past the current one, whose selection would colour the row.
    const RowRange visible = simtest::VisibleRows();
    const int first = std::max(visible.first, view.currentIndex().row() + 1);
    ASSERT_GE(visible.end - first, 4);
    std::vector<int> rows;
    for (int row = visible.first; row < visible.end; ++row) {
        rows.push_back(view.SourceRow(row));
    }
    for (int i = 0; i < kFadeSteps; ++i) {
        model.FadeTick(rows);
    }

    // Three quotes of our own: up, down and unchanged, on three visible rows.
    const char* records[] = {"r", "t", "s"};
    const char trends[] = {'+', '-', '='};
    std::vector<std::string> codes;
    for (int i = 0; i < 3; ++i) {
        codes.emplace_back(RowInstrument(first + i)->Code());
        const std::string line = "a" + codes.back() + records[i] + "777";
        ASSERT_TRUE(Control("LINE " + line)) << line;
    }
    // The view's rows of those instruments (a sort by price would move them).
    auto rowOf = [&](int i) { return simtest::ViewRowOfCode(codes[static_cast<std::size_t>(i)]); };
    ASSERT_TRUE(PumpUntil([&] {
        for (int i = 0; i < 3; ++i) {
            if (rowOf(i) < 0 || RowInstrument(rowOf(i))->fadeStep != kFadeSteps) {
                return false;
            }
        }
        return true;
    }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RowInstrument(rowOf(i))->trend, trends[i]);
    }

    // The cell's colour as painted: just inside its lower left corner, away from the text.
    auto pixel = [&](const QImage& image, int row) {
        const QModelIndex cell = view.model()->index(row, QuoteTableModel::kLastColumn);
        const QRect r = view.visualRect(cell);
        const qreal ratio = view.devicePixelRatioF();
        const QRgb found = image.pixel(static_cast<int>((r.left() + 2) * ratio),
                                       static_cast<int>((r.bottom() - 2) * ratio));
        return FadeColour{static_cast<std::uint8_t>(qRed(found)),
                          static_cast<std::uint8_t>(qGreen(found)),
                          static_cast<std::uint8_t>(qBlue(found))};
    };
    const QColor base = view.palette().color(QPalette::Base);
    const FadeTables& tables = view.Delegate().TablesFor(base);
    const FadeTable* table[] = {&tables.rise, &tables.fall, &tables.neutral};
    const FadeColour background{static_cast<std::uint8_t>(base.red()),
                                static_cast<std::uint8_t>(base.green()),
                                static_cast<std::uint8_t>(base.blue())};
    QImage image = simtest::OnScreen(view.viewport());
    const FadeColour full[] = {kRiseColour, kFallColour, kNeutralColour};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pixel(image, rowOf(i)), full[i]) << records[i];
    }
    // A row the quotes did not touch keeps the background.
    const int untouched = first + 3;
    if (std::find(codes.begin(), codes.end(), RowInstrument(untouched)->Code()) == codes.end()) {
        EXPECT_EQ(pixel(image, untouched), background);
    }
    // Step by step towards the background, at every step the table's colour.
    for (int step = kFadeSteps - 1; step >= 0; --step) {
        model.FadeTick(rows);
        if (step % 6 != 0) {
            continue;
        }
        image = simtest::OnScreen(view.viewport(), 40);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pixel(image, rowOf(i)), (*table[i])[static_cast<std::size_t>(step)])
                << records[i] << " at step " << step;
        }
    }
    EXPECT_EQ(pixel(image, rowOf(0)), background);
}

}  // namespace
