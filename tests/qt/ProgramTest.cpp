// The end-to-end tests' base class: the test's folder, simulator and program, and their end.
#include "tests/qt/ProgramTest.h"

#include <unistd.h>

#include <algorithm>

#include "net/TcpConnection.h"
#include "platform/Cursor.h"
#include "platform/TickCount.h"
#include "platform/Window.h"
#include "session/SettingsStore.h"
#include "ui/ApplicationShell.h"

namespace simtest {

// Frames each end-to-end test: SetUp makes the folder and resets the program's state, the test
// starts simulator and program as it needs them, and TearDown takes everything down with the
// folder last. The simulator's log ties the two halves together: StartSimulator passes its path,
// and Commands reads it through ReceivedBy for the other queries. running_ lets EndRunningProgram
// act once, whether the test or TearDown calls it first.
void ProgramTest::SetUp() {
    std::string name = folderName_ + "-" + std::to_string(::getpid());
    if (withTestName_) {
        name += "-";
        name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    folder_.emplace(name, &network_);
    ResetProgramState();
}

void ProgramTest::TearDown() {
    // The program goes first, while the simulator it may be connected to still runs.
    EndRunningProgram();
    platform::ShutdownWindowSystem();  // also when the program never started
    platform::UseRealTickCount();
    platform::ClearWaitCursor();
    simulator_.Stop();
    // Also after a test whose program never started: no servers, credentials or overrides stay.
    ResetProgramState();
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
    // A failed assertion leaves only this function, with running_ still false, so TearDown won't
    // end a program that never started.
    ASSERT_EQ(InitInstance(true), 1);
    running_ = true;
    if (accessPort != 0) {
        ServerList.Clear();
        ServerList.Append("127.0.0.1:" + std::to_string(accessPort));
    }
}

void ProgramTest::EndRunningProgram() {
    if (running_) {
        // EXPECT rather than ASSERT, so that running_ is cleared and TearDown goes on even when
        // the end fails.
        EXPECT_TRUE(EndProgram());
        running_ = false;
    }
}

std::vector<LoggedCommand> ProgramTest::Commands(const std::string& server,
                                                 const std::string& transport) const {
    return ReceivedBy(LogPath(), server, transport);
}

std::vector<std::string> ProgramTest::Received(const std::string& server) const {
    std::vector<std::string> texts;
    for (const LoggedCommand& command : Commands(server)) {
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

bool ProgramTest::Control(const std::string& command) const {
    // Looks for "OK" at position 0 alone, a starts-with test: "OK 3" passes, "ERR OK" doesn't.
    return simulator_.Control(command).rfind("OK", 0) == 0;
}

}  // namespace simtest
