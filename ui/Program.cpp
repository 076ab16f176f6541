// The program's start and end around its window.
#include "ui/Program.h"

#include <QPointer>
#include <cstdio>

#include "core/NumberText.h"
#include "feed/FeedDispatcher.h"
#include "feed/Subscriptions.h"
#include "net/TcpConnection.h"
#include "platform/AtomicFile.h"
#include "platform/Documents.h"
#include "platform/MainLoop.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/ReconnectSchedule.h"
#include "session/SettingsStore.h"
#include "ui/HoldingsText.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/Tables.h"
#include "ui/WindowGeometry.h"

namespace {

// The name the single-instance check is claimed under.
constexpr std::u16string_view kInstanceName = u"LIRNATO";

}  // namespace

RunningProgram::~RunningProgram() {
    // The window goes first: its session's receive loop is joined with it. Then nothing shows
    // the feed's tables any more, and they are released.
    window_.reset();
    ResetFeedState();
    StopSocketLayer();
    ServerList.Clear();
    platform::ReleaseSingleInstance();
}

std::unique_ptr<RunningProgram> InitInstance(bool show) {
    // A second start asks the first to come forward (un-minimised and active) and ends, saying
    // so on the terminal it was started from. The window does not exist yet when the claim is
    // made: the call finds it through this pointer once it does.
    auto shown = std::make_shared<QPointer<MainWindow>>();
    if (!platform::ClaimSingleInstance(kInstanceName, [shown] {
            if (MainWindow* window = shown->data()) {
                window->show();
                window->setWindowState((window->windowState() & ~Qt::WindowMinimized) |
                                       Qt::WindowActive);
                window->raise();
                window->activateWindow();
            }
        })) {
        std::fputs("lirnato: already running; its window has been brought to the front\n", stderr);
        return nullptr;
    }
    // A save cut short by a crash leaves its temporary file beside My Securities, its holdings or
    // the settings; with the instance claimed, no save of ours is running.
    platform::RemoveStaleTemporaryFiles(platform::MapDeviceFileName(kMySecuritiesFile));
    platform::RemoveStaleTemporaryFiles(
        platform::MapDeviceFileName(HoldingsFileNameOf(kMySecuritiesFile)));
    platform::RemoveStaleTemporaryFiles(platform::RegistryFile());
    ResetDataSession();
    ResetFeedState();
    ResetReconnectSchedule();
    ResetHelpUrl();
    ResetSubscriptions();
    FormatVersionTexts();
    StartSocketLayer();
    // The access servers: "My Documents\LRN-Config.txt", else the two configured defaults.
    const bool allServers = LoadServerList();
    LoadLocaleSeparators();

    std::unique_ptr<RunningProgram> program(new RunningProgram());
    program->window_ = std::make_unique<MainWindow>();
    *shown = program->window_.get();
    RestoreWindowGeometry(*program->window_);
    // A first start says what is needed in the window rather than leaving it blank.
    if (IsFirstStart()) {
        program->window_->ShowFirstStart();
    }
    if (show) {
        program->window_->show();
    }
    if (!allServers) {
        ShowMessageBox(
            program->window_.get(),
            QStringLiteral("Il file LRN-Config.txt elenca troppi server: sono usati solo "
                           "i primi 1000."),
            QStringLiteral("Errore di configurazione"), QMessageBox::Warning);
    }
    return program;
}

int LirnatoMain(const std::function<void(MainWindow&)>& started) {
    LockSecretAreas();
    int code = 0;
    if (std::unique_ptr<RunningProgram> program = InitInstance(true)) {
        if (started) {
            started(program->Window());
        }
        code = platform::RunMainLoop();
    }
    UnlockSecretAreas();
    return code;
}
