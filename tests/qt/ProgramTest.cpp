// The end-to-end tests' base class: the test's folder, simulator and program, and their end.
#include "tests/qt/ProgramTest.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "platform/TickCount.h"
#include "session/SettingsStore.h"
#include "session/SystemReset.h"
#include "ui/MainWindow.h"
#include "ui/QuoteTableModel.h"
#include "ui/QuoteTableView.h"

namespace simtest {

void ClickRow(int row) {
    MainWindow* window = Window();
    if (window == nullptr) {
        return;
    }
    QuoteTableView& view = window->QuoteView();
    const QRect cell = view.visualRect(view.model()->index(row, QuoteTableModel::kNameColumn));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void ChooseFromNextMenu(const QString& text) {
    // Looked for while the program's window is there, never in a later test's program.
    MainWindow* window = Window();
    if (window == nullptr) {
        return;
    }
    QTimer::singleShot(20, window, [text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) {
            ChooseFromNextMenu(text);
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->text().remove(QLatin1Char('&')) == text && action->isEnabled()) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
}

void ProgramTest::SetUp() {
    std::string name = folderName_ + "-" + std::to_string(::getpid());
    if (withTestName_) {
        name += "-";
        name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
    }
    folder_.emplace(name, &network_);
    ResetSystemState();
}

void ProgramTest::TearDown() {
    EndRunningProgram();
    platform::UseRealTickCount();
    // A wait cursor a failed test left behind.
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
    simulator_.Stop();
    // Also after a test whose program never started: no servers, credentials or overrides stay.
    ResetSystemState();
    folder_.reset();
}

void ProgramTest::StartSimulator(int rate, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--log", LogPath().string(), "--extras",
                                    "0",     "--rate",           std::to_string(rate)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::string error;
    ASSERT_TRUE(simulator_.Start(all, &error)) << error;
}

void ProgramTest::StartProgram(std::uint16_t accessPort) {
    ASSERT_TRUE(simtest::StartProgram(true)) << "InitInstance refused";
    if (accessPort != 0) {
        ServerList.Clear();
        ServerList.Append("127.0.0.1:" + std::to_string(accessPort));
    }
}

void ProgramTest::EndRunningProgram() {
    EndProgram();
}

std::vector<LoggedCommand> ProgramTest::Commands(const std::string& server,
                                                 const std::string& transport) const {
    return ReceivedBy(LogPath(), server, transport);
}

std::vector<std::string> ProgramTest::Received(const std::string& server,
                                               const std::string& transport) const {
    std::vector<std::string> texts;
    for (const LoggedCommand& command : Commands(server, transport)) {
        texts.push_back(command.text);
    }
    return texts;
}

std::vector<std::string> ProgramTest::LastConnection(const std::string& server,
                                                     const std::string& transport) const {
    return LastConnectionTexts(Commands(server, transport));
}

bool ProgramTest::Logged(const std::string& server, const std::string& text,
                         const std::string& transport) const {
    const std::vector<LoggedCommand> commands = Commands(server, transport);
    return std::any_of(commands.begin(), commands.end(),
                       [&](const LoggedCommand& c) { return c.text == text; });
}

std::map<std::string, char> ProgramTest::DataSubscription(const std::string& transport) const {
    return ServerSubscription(LastConnection("data", transport));
}

bool ProgramTest::SubscribedAsShown(const std::string& transport) const {
    const std::map<std::string, char> wanted = WantedSubscription();
    return !wanted.empty() && DataSubscription(transport) == wanted;
}

bool ProgramTest::Control(const std::string& command) const {
    // Looks for "OK" at position 0 alone, a starts-with test: "OK 3" passes, "ERR OK" doesn't.
    return simulator_.Control(command).rfind("OK", 0) == 0;
}

}  // namespace simtest
