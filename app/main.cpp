// The program: its version record and identity (name, version, desktop file, window icon, Qt's
// Italian translations), the command line with Qt's own options beside ours, the Qt application
// object, the demo's simulator and settings, then the program's start (ui/Program.h). The build
// gives the version (LIRNATO_VERSION, LIRNATO_VERSION_MAJOR, ...) and the application id
// (LIRNATO_APP_ID). The main loop is ended before the QApplication goes.
#include <unistd.h>
#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QSessionManager>
#include <QSize>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/ProgramOptions.h"
#include "app/QtTranslations.h"
#include "app/TerminationSignals.h"
#include "platform/DataProtection.h"
#include "platform/Documents.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ProgramVersion.h"
#include "platform/Registry.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SettingsStore.h"
#include "session/SystemReset.h"
#include "sim/Simulator.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/Program.h"

namespace {

// The program's icon at the sizes of its PNGs (resources/icons/), compiled in, so that the window
// shows it wherever the program runs from.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 96, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/lirnato-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

// Qt's options are single-dash words (-style, -platform, -reverse); ours are double-dash, but -h.
bool MayHoldQtOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (word[0] == '-' && word[1] != '-' && word[1] != '\0' && std::strcmp(word, "-h") != 0) {
            return true;
        }
    }
    return false;
}

// The demo's own folder: $XDG_DATA_HOME/lirnato/demo, else ~/.local/share/lirnato/demo.
std::filesystem::path DemoFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return std::filesystem::path(data) / "lirnato" / "demo";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr && home[0] != '\0' ? home : "/tmp") / ".local" /
           "share" / "lirnato" / "demo";
}

// Points the program at the running simulator and gives the demo its own files. The demo
// account is remembered in the demo's own settings file unless credentials are remembered there
// already, so the login dialog opens filled in. False with a message when the folder can't be
// made.
bool PrepareDemo(const sim::Simulator& simulator, const ProgramOptions& options) {
    const sim::SimPorts ports = simulator.Ports();
    const std::string access = "127.0.0.1:" + std::to_string(ports.access);
    const std::string web = "127.0.0.1:" + std::to_string(ports.web);
    AccessServer1.Override(access);
    AccessServer2.Override(access);
    ChartHost.Override(web);
    AlertHost.Override(web);
    HelpHost.Override(web);

    const std::filesystem::path folder =
        options.documents.empty() ? DemoFolder() : std::filesystem::path(options.documents);
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        std::fprintf(stderr, "lirnato: can't make the demo folder %s: %s\n", folder.c_str(),
                     failed.message().c_str());
        return false;
    }
    platform::SetDocumentsFolder(std::filesystem::absolute(folder));
    platform::SetRegistryFile(std::filesystem::absolute(folder) / "lirnato-demo.reg");
    // The demo's key stays in its own 0600 key file, never in the desktop's keyring.
    platform::SetSecretServiceEnabled(false);

    RegistryKey key;
    if (key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath)) {
        LoadCredentials(key);
        if (!RememberPassword || UserName[0] == '\0') {
            std::strcpy(UserName, "demo");
            std::strcpy(Password, "demo");
            RememberPassword = true;
            SaveCredentials(key);
        }
        std::memset(Password, 0, sizeof Password);
        UserName[0] = '\0';
        RememberPassword = false;
    }
    return true;
}

// The demo chosen at a first start in the window: the simulator started in-process and the
// program pointed at it as --demo does (the access servers read again from the demo's folder),
// then the login dialog, filled with the demo account. A simulator that runs already only opens
// the dialog again. A failure is said in a box.
void StartDemoInWindow(std::unique_ptr<sim::Simulator>& simulator, const ProgramOptions& options,
                       MainWindow& window) {
    if (!simulator) {
        sim::SimOptions simOptions;
        simOptions.controlPortEnabled = false;
        auto started = std::make_unique<sim::Simulator>(simOptions);
        std::string error;
        if (!started->Start(&error) || !PrepareDemo(*started, options)) {
            started->Stop();
            ShowMessageBox(
                &window,
                QStringLiteral("Impossibile avviare la demo: ") + QString::fromStdString(error),
                QStringLiteral("Errore"), QMessageBox::Critical);
            return;
        }
        simulator = std::move(started);
        ServerList.Clear();
        LoadServerList();
    }
    window.Login();
}

}  // namespace

int main(int argc, char** argv) {
    // Every process-wide value of the system from its start, with the data session's link
    // installed, before the options set theirs.
    ResetSystemState();
    platform::SetProgramVersion({LIRNATO_VERSION_MAJOR, LIRNATO_VERSION_MINOR,
                                 LIRNATO_VERSION_PATCH, LIRNATO_VERSION_BUILD});

    // A line of our options alone is answered before the application object exists, so that
    // --help, --version and a mistyped option need no display. A line that may hold Qt's own
    // options is handed to the application object first, which takes out of argv what it knows;
    // ours are parsed from what it leaves, and whatever is left unknown is refused as before.
    ProgramOptions options;
    std::string error;
    std::unique_ptr<QApplication> application;
    bool parsed = ParseProgramOptions(Arguments(argc, argv), &options, &error);
    if (!parsed && MayHoldQtOptions(argc, argv)) {
        application = std::make_unique<QApplication>(argc, argv);
        options = ProgramOptions();
        parsed = ParseProgramOptions(Arguments(argc, argv), &options, &error);
    }
    if (!parsed) {
        std::fprintf(stderr, "lirnato: %s\n%s", error.c_str(), ProgramUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(ProgramUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("lirnato %s\n", LIRNATO_VERSION);
        return 0;
    }
    // The ticket goes straight into the session's locked area; LirnatoMain keeps it locked.
    LockSecretAreas();
    std::string warning;
    const bool taken = TakeTicket(options, std::getenv(kTicketVariable), STDIN_FILENO, Ticket,
                                  sizeof Ticket, &warning, &error);
    // Neither handed on to what the program starts nor left in /proc/PID/environ.
    EraseEnvironmentVariable(kTicketVariable);
    platform::WipeMemory(options.ticket.data(), options.ticket.size());
    if (!taken) {
        std::fprintf(stderr, "lirnato: %s\n%s", error.c_str(), ProgramUsage().c_str());
        return 2;
    }
    if (!warning.empty()) {
        std::fprintf(stderr, "lirnato: warning: %s\n", warning.c_str());
    }
    platform::SetLogVerbose(options.verbose);
    if (!application) {
        application = std::make_unique<QApplication>(argc, argv);
    }
    // The desktop finds the program's .desktop file, and with it its name and icon, by this id.
    QApplication::setApplicationName(QStringLiteral("lirnato"));
    QApplication::setApplicationVersion(QStringLiteral(LIRNATO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(LIRNATO_APP_ID));
    QApplication::setWindowIcon(ProgramIcon());
    // Qt's own buttons speak the program's Italian, whatever the user's LANG.
    if (!LoadQtTranslations(QLocale(QLocale::Italian, QLocale::Italy))) {
        platform::Log(platform::LogLevel::Warning,
                      "Qt's Italian translations are missing: its own buttons stay English");
    }
    // A termination signal or the desktop session's end logs out as "Esci" does; the program is
    // gone at most 3 s later whatever the server does.
    InstallTerminationSignals(3);
#if QT_CONFIG(sessionmanager)
    QObject::connect(application.get(), &QGuiApplication::commitDataRequest,
                     [](QSessionManager&) { RequestExitSequence(); });
#endif

    std::unique_ptr<sim::Simulator> simulator;
    if (options.demo) {
        sim::SimOptions simOptions;
        simOptions.controlPortEnabled = false;
        simulator = std::make_unique<sim::Simulator>(simOptions);
        if (!simulator->Start(&error)) {
            std::fprintf(stderr, "lirnato: the demo's market simulator did not start: %s\n",
                         error.c_str());
            return 1;
        }
        if (!PrepareDemo(*simulator, options)) {
            return 1;
        }
    } else if (!options.documents.empty()) {
        const std::filesystem::path folder = std::filesystem::absolute(options.documents);
        platform::SetDocumentsFolder(folder);
        if (platform::DocumentsFolder().empty()) {
            // Made (mode 0700) when missing; the reason, from a second try, for the message.
            std::error_code failed;
            std::filesystem::create_directories(folder, failed);
            std::fprintf(stderr, "lirnato: can't make the documents folder %s: %s\n",
                         folder.c_str(),
                         failed ? failed.message().c_str() : "it is not a usable folder");
            return 1;
        }
    }

    std::function<void(MainWindow&)> started;
    if (!options.connectAddress.empty()) {
        // Once the loop runs, the session is made as the login's success would make it, with the
        // ticket where TakeTicket put it.
        started = [address = options.connectAddress](MainWindow& window) {
            QTimer::singleShot(0, &window, [address] {
                if (!StartDataSession(address.c_str(), Ticket)) {
                    std::fprintf(stderr, "lirnato: no data-server session with %s\n",
                                 address.c_str());
                }
            });
        };
    } else if (options.demo || options.autoLogin) {
        // The demo opens the login dialog at once, as "Login..." would; --auto-login confirms it
        // when it opens filled with remembered credentials.
        AcceptRememberedLogin = options.autoLogin;
        started = [](MainWindow& window) { QTimer::singleShot(0, &window, &MainWindow::Login); };
    }
    if (!options.demo && options.connectAddress.empty()) {
        // A first start offers the demo in the window.
        started = [before = started, &simulator, &options](MainWindow& window) {
            window.SetDemoStart(
                [&simulator, &options, &window] { StartDemoInWindow(simulator, options, window); });
            if (before) {
                before(window);
            }
        };
    }
    const int code = LirnatoMain(started);
    platform::ShutdownMainLoop();
    if (simulator) {
        simulator->Stop();
    }
    return code;
}
