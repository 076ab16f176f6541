// The built program as a process of its own, offscreen: its command line with Qt's options beside
// ours (and --help, --version and our errors without any display), the version its handshake
// sends on a direct session whose list goes live and its orderly end on SIGTERM, the direct
// session's ticket gone from the environment and from what a core dump would hold, and a second
// start, which brings the first program's minimised window to the front and says so.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/ProgramOptions.h"
#include "tests/qt/ProgramTest.h"
#include "tests/support/DumpableMemory.h"
#include "ui/MainWindow.h"

namespace simtest {

namespace {

constexpr int kProcessTimeoutMs = 30'000;

// The environment of a program started by a test: its home, data, settings and runtime folders
// in folder, no desktop keyring, offscreen unless display is false (then no display of any kind).
QProcessEnvironment ProgramEnvironment(const std::filesystem::path& folder, bool display = true) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString place = QString::fromStdString(folder.string());
    environment.insert("HOME", place);
    environment.insert("XDG_DATA_HOME", place + "/data");
    environment.insert("XDG_CONFIG_HOME", place + "/config");
    environment.insert("XDG_RUNTIME_DIR", place);
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (display) {
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            environment.remove(name);
        }
    }
    return environment;
}

struct Finished {
    bool ended = false;
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program to its end (at most kProcessTimeoutMs) while this process's loop keeps
// running, so that a first instance here can answer it.
Finished RunToEnd(QProcess& program) {
    Finished result;
    result.ended =
        PumpUntil([&] { return program.state() == QProcess::NotRunning; }, kProcessTimeoutMs, 20);
    if (!result.ended) {
        program.kill();
        program.waitForFinished(5000);
    } else {
        result.code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }
    result.out = program.readAllStandardOutput().toStdString();
    result.err = program.readAllStandardError().toStdString();
    return result;
}

class ProgramProcessTest : public ProgramTest {
protected:
    // A short folder name: the single-instance socket lies in it, and a socket's path is short.
    ProgramProcessTest() : ProgramTest("lirnato-process", false) {}

    // Starts the program with arguments, its environment that of ProgramEnvironment with the
    // variable ticketVariable set to ticket when one is given.
    void Start(QProcess& program, const QStringList& arguments, bool display = true,
               const std::string& ticket = {}) {
        // The runtime folder, as the desktop's, is the user's alone.
        std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all);
        std::filesystem::create_directories(Folder() / "data");
        std::filesystem::create_directories(Folder() / "config");
        QProcessEnvironment environment = ProgramEnvironment(Folder(), display);
        if (!ticket.empty()) {
            environment.insert(kTicketVariable, QString::fromStdString(ticket));
        }
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(LIRNATO_PROGRAM_EXECUTABLE), arguments);
    }

    // Starts the program on a direct session with the simulator's data server (a fresh ticket
    // on standard input, where no other user can read it, or in LIRNATO_TICKET) and waits until
    // its first table subscribes its rows. The ticket, when asked for.
    void StartDirectSession(QProcess& program, bool inEnvironment = false,
                            std::string* given = nullptr) {
        const std::string ticket = TicketFrom(simulator_.Ports().access);
        ASSERT_FALSE(ticket.empty());
        if (given != nullptr) {
            *given = ticket;
        }
        const std::string address = "127.0.0.1:" + std::to_string(simulator_.Ports().data);
        QStringList arguments = {"--documents",
                                 QString::fromStdString((Folder() / "documents").string()),
                                 "--connect", QString::fromStdString(address)};
        if (!inEnvironment) {
            arguments << "--ticket"
                      << "-";
        }
        const std::size_t before = Commands("data").size();
        Start(program, arguments, true, inEnvironment ? ticket : std::string());
        if (!inEnvironment) {
            program.write(QByteArray::fromStdString(ticket + "\n"));
        }
        program.closeWriteChannel();
        const bool subscribed = PumpUntil(
            [&] {
                const auto commands = Commands("data");
                return std::any_of(
                    commands.begin() +
                        static_cast<std::ptrdiff_t>(std::min(before, commands.size())),
                    commands.end(), [](const LoggedCommand& c) {
                        return c.text.rfind("AS", 0) == 0 && c.text.rfind("ASL", 0) != 0;
                    });
            },
            kProcessTimeoutMs, 20);
        if (!subscribed) {
            program.kill();
            program.waitForFinished(5000);
            FAIL() << program.readAllStandardError().toStdString();
        }
    }
};

TEST_F(ProgramProcessTest, QtOptionsAreTakenBesideOursAndOurAnswersStayAsTheyWere) {
    const std::string usage = ProgramUsage();
    const std::string version = "lirnato " LIRNATO_VERSION "\n";
    struct Case {
        QStringList arguments;
        bool display;
        int code;
        std::string out;
        std::string err;  // the first line of stderr
    };
    const Case cases[] = {
        {{"--version"}, false, 0, version, ""},
        {{"--help"}, false, 0, usage, ""},
        {{"--demoo"}, false, 2, "", "lirnato: unknown option '--demoo'"},
        {{"--documents"}, false, 2, "", "lirnato: option '--documents' needs a value"},
        {{"-style", "fusion", "-platform", "offscreen", "--version"}, true, 0, version, ""},
        {{"-reverse", "--help"}, true, 0, usage, ""},
        {{"-style", "fusion", "--demoo"}, true, 2, "", "lirnato: unknown option '--demoo'"},
        {{"-x"}, true, 2, "", "lirnato: unknown option '-x'"},
        {{"-style=fusion", "--ticket", "T"}, true, 2, "", "lirnato: --ticket goes with --connect"},
        {{"--connect", "h:1"},
         false,
         2,
         "",
         "lirnato: --connect needs a ticket: set LIRNATO_TICKET or give --ticket - and the ticket "
         "on standard input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess program;
        Start(program, c.arguments, c.display);
        const Finished run = RunToEnd(program);
        ASSERT_TRUE(run.ended) << run.err;
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
        if (c.code == 2) {
            EXPECT_NE(run.err.find(usage), std::string::npos);
        }
    }
}

TEST_F(ProgramProcessTest, ADirectSessionSendsTheProgramsVersionGoesLiveAndEndsInOrder) {
    StartSimulator(20);
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(StartDirectSession(program));
    EXPECT_TRUE(Logged("data", "LATEST-VERSION " LIRNATO_VERSION " (LRN)"));
    // Told to end, as the desktop's session end does, it leaves in order: the subscriptions
    // dropped, the logout sent, the code 0 (built with the sanitizers, also nothing left
    // unreleased: LeakSanitizer would make it 1).
    program.terminate();
    const Finished run = RunToEnd(program);
    ASSERT_TRUE(run.ended) << run.err;
    EXPECT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> last = LastConnection("data");
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2], "YS-*");
    EXPECT_EQ(last.back(), "LOGOUT");
}

// The ticket of a direct session leaves no trace where another user or a core dump would find it,
// while the session it opened runs: /proc/PID/environ (what the program was started with, which
// every process of the user can read) names neither the variable nor the ticket, and no memory a
// dump would hold has a copy of it, whether it came in the environment or on standard input.
TEST_F(ProgramProcessTest, ADirectSessionsTicketLeavesNoTraceInTheEnvironmentOrADump) {
    StartSimulator(20);
    for (const bool inEnvironment : {true, false}) {
        SCOPED_TRACE(inEnvironment ? "environment" : "standard input");
        QProcess program;
        std::string ticket;
        ASSERT_NO_FATAL_FAILURE(StartDirectSession(program, inEnvironment, &ticket));
        const pid_t pid = static_cast<pid_t>(program.processId());
        std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
        const std::string environ((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
        EXPECT_NE(environ.find("XDG_RUNTIME_DIR="), std::string::npos);  // it was read
        EXPECT_EQ(environ.find(kTicketVariable), std::string::npos);
        EXPECT_EQ(environ.find(ticket), std::string::npos);
        // The search finds what the program does hold there (the data server's address), and no
        // ticket.
        const std::string address = "127.0.0.1:" + std::to_string(simulator_.Ports().data);
        EXPECT_EQ(dumpable::Holds(pid, address), dumpable::Found::kYes);
        // (A sanitizer's runtime keeps its own copy of the environment, out of the program's
        // reach.)
        if (!inEnvironment || !dumpable::kRuntimeKeepsEnvironment) {
            EXPECT_EQ(dumpable::Holds(pid, ticket), dumpable::Found::kNo);
        }
        program.terminate();
        const Finished run = RunToEnd(program);
        ASSERT_TRUE(run.ended) << run.err;
        EXPECT_EQ(run.code, 0) << run.err;
    }
}

TEST_F(ProgramProcessTest, ASecondStartBringsTheMinimisedFirstWindowToTheFrontAndSaysSo) {
    StartProgram();
    QWidget* window = Window();
    ASSERT_NE(window, nullptr);
    window->showMinimized();
    ASSERT_TRUE(PumpUntil([&] { return window->isMinimized(); }));

    QProcess second;
    Start(second, {});
    const Finished run = RunToEnd(second);
    ASSERT_TRUE(run.ended) << run.err;
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "lirnato: already running; its window has been brought to the front\n");
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(PumpUntil([&] { return window->isActiveWindow(); }));
}

}  // namespace

}  // namespace simtest
