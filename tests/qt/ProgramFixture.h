// What the end-to-end tests and the feed benchmarks share to run the real program offscreen
// against the market simulator: the program InitInstance started (held here, so that helpers read
// its window) and its orderly end, a folder of its own for the program's files and settings, a
// Connection Manager that is connected already, pumping Qt's loop until a condition holds, the
// quote list as the user sees it (rows, cells, the visible rows), the modal dialogs answered as a
// person would, the access server's welcome reply and its ticket, the simulator's command log and
// the subscription it makes of the AS commands, and the watch that sees a probe quote reach its
// cell and the paint that shows it. No GoogleTest here, so that the benchmarks can use it; the
// tests' base class is tests/qt/ProgramTest.h.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "feed/FeedView.h"
#include "platform/ConnectionManagerBackend.h"

class Instrument;
class MainWindow;
class QAbstractButton;
class QAction;
class QDialog;
class QPushButton;
class QWidget;

namespace simtest {

// Handles Qt's events (the receive thread's sends among them) until done holds or timeoutMs pass;
// false on the time-out. With wakeMs 0 it polls (events for up to 20 ms, then a 2 ms nap); with
// wakeMs > 0 it sleeps until an event comes, as the program's own loop does, and a timer wakes it
// every wakeMs so that a condition on the clock is still looked at.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10'000, int wakeMs = 0);

// Handles Qt's events for the given time, waiting as PumpUntil does.
void PumpFor(int milliseconds, int wakeMs = 0);

// --- The program.

// Starts the program as its main does (the secret areas locked, InitInstance; shown unless show
// is false) and keeps what it started. False when a program runs already or InitInstance refused
// (another instance).
bool StartProgram(bool show = true);

// The running program's window; nullptr while none runs.
MainWindow* Window();

// The orderly end of the program StartProgram started: the RunningProgram goes (the window, its
// session's receive loops joined, the socket layer, the access servers, the instance's claim),
// the main loop starts afresh (calls still posted, timers and a quit nobody took are dropped) and
// every value below the window goes back to its start (ResetSystemState), the secret areas wiped
// and unlocked. Returns false when no program ran (the loop and the values are reset all the
// same).
bool EndProgram();

// The code of the quit the program asked for (the exit sequence's) that no loop has taken yet, as
// the program's main loop would return it; nothing when none was asked for. Does not take it.
std::optional<int> PendingQuit();

// --- The quote list as the user sees it (the running program's; nothing without one).

// The list's rows in the order shown (the sort model's).
int RowCount();
// The Instrument of view row row; nullptr for a row that is not there.
Instrument* RowInstrument(int row);
// The fully visible rows, as the window tells the feed.
RowRange VisibleRows();
// The text the list shows in a cell (the model's DisplayRole through the view's sort); empty for
// a cell that is not there.
QString CellText(int row, int column);
// The view row of the instrument with code; -1 when the list does not show it.
int ViewRowOfCode(const std::string& code);
// The list is on screen (the window's work area in front and the list visible).
bool ListShown();
// My Securities is on screen with at least minRows rows.
bool MySecuritiesShown(int minRows = 1);
// The first table is on screen: My Securities (or its stand-in) with at least one row.
bool FirstTableShown();

// The widget the window names objectName; nullptr without a program or such a child.
QWidget* FindInWindow(const QString& objectName);

// The items of "Tabelle" behind its separator, table 0 first; none without a program.
QList<QAction*> TableItems();

// --- Dialogs.

// Runs act on the modal dialog whose objectName (or, failing that, title) is name as soon as it
// shows (looked for every 20 ms while Qt's loop runs, a modal loop among them) over the running
// program's window; nothing once that window has gone, or without one.
void WhenDialogShows(const QString& name, std::function<void(QDialog*)> act);

// The push button of dialog that reads text (its "&" marks left out); nullptr when it has none.
QPushButton* Button(QWidget* dialog, const QString& text);

// The message box up now (the active modal widget, shown); nullptr when none is.
QMessageBox* ActiveBox();

// The button of box that answers which: its standard button, or for Ok the button that reads
// "OK" (the program's boxes say it in its own text); nullptr when it has none.
QAbstractButton* BoxButton(QMessageBox* box, QMessageBox::StandardButton which);

// --- The network and the servers.

// A Connection Manager with one network connected already: every bring-up goes on at once and
// is counted, so that a test sees how many logins ran.
class ConnectedNetwork final : public platform::ConnectionManagerBackend {
public:
    std::unique_ptr<platform::ConnectionManagerReadyEvent> ReadyEvent() override;
    platform::HResult MapUrl(std::u16string_view, platform::NetworkId*) override;
    platform::HResult RouteToNetwork(const platform::NetworkId& network,
                                     platform::NetworkId* current) override;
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

// What a data server makes of the AS commands among texts, in order: "-*" drops every code, "-X"
// drops X, "+X?" and "+X!" (and the codes after them up to the next "-") ask for X with that
// suffix. Other texts are passed over. The codes asked for now, each with its suffix.
std::map<std::string, char> ServerSubscription(const std::vector<std::string>& texts);

// The subscription the window should have made now: the shown details' instrument with "!", and
// the visible rows with "?" while the list is on screen beside them or no details are shown (the
// details' code once).
std::map<std::string, char> WantedSubscription();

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

// The current time of the steady clock in nanoseconds, the clock the in-process simulator's write
// times are taken on.
std::int64_t NowNs();

// Has the simulator send "ECHO <tag>" as a feed line (control runs its control commands, "LINE"
// and "LINETIME") and handles Qt's events until its data server has received the program's
// answer, tag itself (the command log at log), or timeoutMs pass. The nanoseconds from the
// simulator's write of the line (its send's return, which waits while the program reads nothing)
// to the moment the answer was in the log; -1 when none came.
std::int64_t EchoAnswerTime(const std::function<std::string(const std::string&)>& control,
                            const std::filesystem::path& log, const std::string& tag, int timeoutMs,
                            int wakeMs = 0);

// Watches the cell of a probe: a quote line of our own ("a<code>r<price>", a price the simulated
// walk never reaches). Installed as the application's event filter, it looks before every event
// the UI thread handles, so a probe is seen right after the event that wrote it, before later
// quotes can overwrite it; and it sees the list's paints, so that it knows when a paint of the
// probe's cell began while the cell showed the probe.
class ProbeWatch final : public QObject {
public:
    // Arms the watch for the instrument of view row row and returns the probe's line; empty when
    // the row has no instrument. number makes the price.
    std::string Arm(int row, std::uint64_t number);

    // Pumps Qt's loop (as PumpUntil) until the probe is in its cell (painted: until a paint of the
    // cell has begun while it showed the probe) or timeoutMs pass, and disarms the watch. The
    // steady-clock time it was seen (painted), in nanoseconds, or -1 when it was not.
    std::int64_t Await(int timeoutMs, int wakeMs, bool painted = false);

    // How many paints of the list's viewport the watch has seen.
    std::uint64_t Paints() const { return paints_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Look();

    Instrument* instrument_ = nullptr;
    std::string code_;
    double price_ = 0;
    std::int64_t seen_ = -1;
    std::int64_t painted_ = -1;
    std::uint64_t paints_ = 0;
};

}  // namespace simtest
