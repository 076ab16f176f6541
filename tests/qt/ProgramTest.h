// The base class of the end-to-end tests: each test gets a folder of its own for the program's
// files and settings (tests/qt/ProgramFixture.h), a Connection Manager that is connected already,
// lirnato-sim as a separate process logging what it received into that folder, and the real
// program offscreen; after the test, the program's orderly end and every setting pointed back.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/qt/ProgramFixture.h"
#include "tests/qt/SimProcess.h"

namespace simtest {

// Clicks view row row of the running program's list with the mouse, as a person does: the row
// becomes current and its instrument's menu opens (its own loop runs inside this call).
void ClickRow(int row);

// Chooses the item that reads text (its "&" marks left out) in the next popup menu that opens, as
// the keyboard does (the item made active, then Return), looking every 20 ms while Qt's loop
// runs, while the running program's window is there (nothing without one). An item that is not
// there closes the menu.
void ChooseFromNextMenu(const QString& text);

class ProgramTest : public ::testing::Test {
protected:
    // The test's folder is <temp>/<folderName>-<pid>, with the test's name after it when
    // withTestName (tests of one binary may run side by side under ctest).
    explicit ProgramTest(std::string folderName, bool withTestName = true)
        : folderName_(std::move(folderName)), withTestName_(withTestName) {}

    void SetUp() override;
    void TearDown() override;

    // Starts lirnato-sim with its command log in the folder, no spontaneous control lines or
    // echoes, the quote rate, and the further arguments.
    void StartSimulator(int rate, const std::vector<std::string>& arguments = {});

    // Starts the program (InitInstance, shown); a nonzero accessPort becomes its one access
    // server.
    void StartProgram(std::uint16_t accessPort = 0);

    // The program's end (tests/qt/ProgramFixture.h), once; TearDown calls it too.
    void EndRunningProgram();

    const std::filesystem::path& Folder() const { return folder_->Path(); }
    std::filesystem::path LogPath() const { return folder_->LogPath(); }

    // What one server received (see ReceivedBy).
    std::vector<LoggedCommand> Commands(const std::string& server,
                                        const std::string& transport = {}) const;
    // The texts alone.
    std::vector<std::string> Received(const std::string& server,
                                      const std::string& transport = {}) const;
    // The texts of the server's connection that sent the last of its commands.
    std::vector<std::string> LastConnection(const std::string& server,
                                            const std::string& transport = {}) const;
    bool Logged(const std::string& server, const std::string& text,
                const std::string& transport = {}) const;
    // The data server's reading of the subscriptions it received on its connection that sent the
    // last command, and whether it matches what the window wants now (WantedSubscription), with
    // at least one code.
    std::map<std::string, char> DataSubscription(const std::string& transport = {}) const;
    bool SubscribedAsShown(const std::string& transport = {}) const;
    // A control command of lirnato-sim that it answers with "OK".
    bool Control(const std::string& command) const;

    SimProcess simulator_;
    ConnectedNetwork network_;

private:
    std::string folderName_;
    bool withTestName_;
    std::optional<ProgramFolder> folder_;
};

}  // namespace simtest
