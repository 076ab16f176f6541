// What the end-to-end tests and the feed benchmarks share to run the real program offscreen
// against the market simulator: a folder of its own for the program's files and settings, a
// Connection Manager that is connected already, the program's orderly end, pumping Qt's loop until
// a condition holds, the access server's welcome reply and its ticket, the simulator's command
// log, and the watch that sees a probe quote reach its cell. No GoogleTest here, so that the
// benchmarks can use it; the tests' base class is tests/qt/ProgramTest.h.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ConnectionManagerBackend.h"
#include "session/DataSession.h"

class Instrument;
class QDialog;
class QPushButton;

namespace simtest {

// Handles Qt's events (the receive thread's sends among them) until done holds or timeoutMs pass;
// false on the time-out. With wakeMs 0 it polls (events for up to 20 ms, then a 2 ms nap); with
// wakeMs > 0 it sleeps until an event comes, as the program's own loop does, and a timer wakes it
// every wakeMs so that a condition on the clock is still looked at.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10'000, int wakeMs = 0);

// Handles Qt's events for the given time, waiting as PumpUntil does.
void PumpFor(int milliseconds, int wakeMs = 0);

// The first table is on screen: the list view with at least one row.
bool FirstTableShown();

// Runs act on the modal dialog titled title as soon as it shows (looked for every 20 ms while
// Qt's loop runs, a modal loop among them).
void WhenDialogShows(const QString& title, std::function<void(QDialog*)> act);

// The push button of dialog that reads text; nullptr when it has none.
QPushButton* Button(QDialog* dialog, const QString& text);

// A Connection Manager with one network connected already: every bring-up goes on at once and
// is counted, so that a test sees how many logins ran.
class ConnectedNetwork final : public platform::ConnectionManagerBackend {
public:
    std::unique_ptr<platform::ConnectionManagerReadyEvent> ReadyEvent() override;
    platform::HResult MapUrl(std::u16string_view, platform::NetworkId*) override;
    platform::HResult Establish(const platform::ConnectionInfoRecord&, std::uint32_t,
                                platform::ConnectionHandle* connection,
                                std::uint32_t* status) override;
    platform::HResult Release(platform::ConnectionHandle, std::int32_t) override;
    std::uint32_t ActiveConnections(std::vector<platform::ActiveConnection>* connections) override;
    bool Status(std::uint32_t connection, platform::ActiveConnection* found) override;

    int bringUps = 0;
};

// The access server's reply to the demo account ("Bdemo:demo"), as a client speaks the exchange,
// without its CR LF; empty when no whole line arrives within 5 s.
std::string WelcomeReply(std::uint16_t accessPort);

// The ticket of a demo login: the welcome reply's text after "] "; empty when the reply is no
// welcome.
std::string TicketFrom(std::uint16_t accessPort);

// The data-server session a successful login makes, with a fresh ticket from the access server.
// False (with *error set) when no ticket came or the session could not be started.
bool StartSessionWithTicket(std::uint16_t accessPort, std::uint16_t dataPort, std::string* error);

// One record of the simulator's command log: the connection's number, "tcp" or "http", the
// server that received it ("access", "data", "tunnel", "web", "control", "carrier") and its text
// with secrets masked.
struct LoggedCommand {
    int connection = 0;
    std::string transport;
    std::string server;
    std::string text;
};

// The records of the log file in order; those that can't be read (one the simulator is still
// writing among them) are left out, and a missing file gives none.
std::vector<LoggedCommand> ReadCommandLog(const std::filesystem::path& log);

// The log's records that one server received; transport "tcp" or "http" keeps one of them (the
// data server's commands through the tunnel are "http"), empty keeps both.
std::vector<LoggedCommand> ReceivedBy(const std::filesystem::path& log, const std::string& server,
                                      const std::string& transport = {});

// The texts of the connection that sent the last of these commands, in order; none for none.
std::vector<std::string> LastConnectionTexts(const std::vector<LoggedCommand>& commands);

// A folder of the run's own for the program's places: "My Documents", the settings file, the key
// file's folder and the runtime folder (where the single-instance check lives, so that each run's
// program is the only one there, also beside other test processes). No desktop keyring is asked.
// The simulator's command log goes here too.
class ProgramFolder {
public:
    // Makes <temp>/<name> afresh and points the program into it; network, when given, stands in
    // for the Connection Manager.
    explicit ProgramFolder(const std::string& name,
                           platform::ConnectionManagerBackend* network = nullptr);
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
    // Restores the runtime folder, points the program's places back at their defaults and
    // removes the folder.
    ~ProgramFolder();

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path LogPath() const { return path_ / "commands.log"; }

private:
    std::filesystem::path path_;
    std::optional<std::string> savedRuntime_;
};

// The orderly end of a program that InitInstance started: the details view and the window go
// (the receive loop stopped and joined with it), the single-instance claim is dropped, the window
// system is ended, and then every value of the program is put back to its start
// (ResetProgramState: the tables and lists released, no session, no servers or credentials, no
// settings' overrides). Returns the window system's answer (false while a loop still runs).
bool EndProgram();

// The current time of the steady clock in nanoseconds, the clock the in-process simulator's write
// times are taken on.
std::int64_t NowNs();

// Watches the cell of a probe: a quote line of our own ("a<code>r<price>", a price the simulated
// walk never reaches). Installed as the application's event filter, it looks before every event
// the UI thread handles, so a probe is seen right after the event that wrote it, before later
// quotes can overwrite it.
class ProbeWatch final : public QObject {
public:
    // Arms the watch for the instrument of row and returns the probe's line; empty when the row
    // has no instrument. number makes the price.
    std::string Arm(int row, std::uint64_t number);

    // Pumps Qt's loop (as PumpUntil) until the probe is seen or timeoutMs pass, and disarms the
    // watch. The steady-clock time it was seen, in nanoseconds, or -1 when it was not.
    std::int64_t Await(int timeoutMs, int wakeMs);

    void Look();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Instrument* instrument_ = nullptr;
    int row_ = 0;
    double price_ = 0;
    std::u16string before_;
    std::int64_t seen_ = -1;
};

}  // namespace simtest
