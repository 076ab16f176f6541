// The program's start and end around its window: one instance per user, the files a crash left,
// the socket layer, the access servers, the window and its geometry, the loop, and the orderly
// teardown after it. UI thread (the QApplication's) only.
#pragma once

#include <functional>
#include <memory>

class MainWindow;

// What InitInstance started, ended in order by the destructor: the window first (its session's
// connections joined with it), then the feed's tables and lists, the socket layer, the access
// servers and the instance's claim.
class RunningProgram {
public:
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram();

    MainWindow& Window() { return *window_; }

private:
    friend std::unique_ptr<RunningProgram> InitInstance(bool show);
    RunningProgram() = default;
    std::unique_ptr<MainWindow> window_;
};

// Refuses a second instance (bringing the first's window to the front, un-minimised and active,
// and printing one line saying so on stderr), removes the temporary files that crashed saves left
// beside My Securities and the settings file, gives the session's values their start (what main
// set before stays: the documents folder, the settings' overrides, AcceptRememberedLogin), starts
// the socket layer, reads the access servers (saying so in a box when the file holds too many),
// and makes the window where the settings remember it. show false leaves it hidden. Returns
// nullptr when another instance runs.
std::unique_ptr<RunningProgram> InitInstance(bool show);

// The program after the options: the areas of the password and the ticket locked in memory
// (LockSecretAreas; main may have locked them already to take a ticket), InitInstance, started
// with the window (the demo opens its login there), the main loop until the exit sequence ends
// it, then everything ended in order and those areas wiped and unlocked. Returns the loop's code,
// or 0 when another instance runs.
int LirnatoMain(const std::function<void(MainWindow&)>& started = {});
