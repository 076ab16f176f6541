// The shared set-up of the end-to-end tests and the feed benchmarks: folder, network, program end,
// Qt loop, access-server ticket, command log, probe watch.
#include "tests/qt/ProgramFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "core/Instrument.h"
#include "net/TcpConnection.h"
#include "platform/DataProtection.h"
#include "platform/Documents.h"
#include "platform/Registry.h"
#include "platform/ReportList.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/NetworkBringUp.h"
#include "ui/ApplicationShell.h"
#include "ui/DetailsView.h"
#include "ui/QuoteListView.h"

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

// The value of "name": in one JSON record: a string with its escapes undone (\u00XX as that
// byte), or the bare text of a number; empty when missing.
std::string JsonField(const std::string& record, const std::string& name) {
    // The colon is part of the key, so quoted text inside a value can't match: its closing quote
    // is escaped and has a backslash before the colon. A space between name and colon would not
    // match either.
    const std::string key = "\"" + name + "\":";
    std::size_t at = record.find(key);
    if (at == std::string::npos) {
        return {};
    }
    at += key.size();
    // A value without an opening quote runs to the next comma or brace; with neither left, the
    // count is so large that substr takes the rest of the record.
    if (at >= record.size() || record[at] != '"') {
        return record.substr(at, record.find_first_of(",}", at) - at);
    }
    std::string value;
    for (std::size_t i = at + 1; i < record.size() && record[i] != '"'; ++i) {
        if (record[i] == '\\' && i + 1 < record.size()) {
            ++i;
            if (record[i] == 'u' && i + 4 < record.size()) {
                value +=
                    static_cast<char>(std::strtol(record.substr(i + 1, 4).c_str(), nullptr, 16));
                // Stops on the last of the four digits; the loop's own step then moves past it.
                i += 4;
                continue;
            }
        }
        value += record[i];
    }
    return value;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeoutMs, int wakeMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Nothing is connected to this timer: its event alone ends the wait below. Without it a quiet
    // loop would sleep on and neither done nor the deadline would be looked at.
    QTimer wake;
    if (wakeMs > 0) {
        wake.start(wakeMs);
    }
    // The condition is tested before the deadline, so one that holds already gives true without
    // handling an event, even with a time-out of 0.
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        if (wakeMs > 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
    }
    return true;
}

void PumpFor(int milliseconds, int wakeMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    // The extra 100 ms put PumpUntil's deadline behind end, so that the condition normally ends
    // the wait; its result doesn't matter here.
    PumpUntil([&] { return Clock::now() >= end; }, milliseconds + 100, wakeMs);
}

bool FirstTableShown() {
    return ViewMode == 0 && platform::RowCount(QuoteListView) > 0;
}

void WhenDialogShows(const QString& title, std::function<void(QDialog*)> act) {
    // A single shot that arms itself again until the dialog is found, with no limit of its own.
    // Call it before the code that opens the dialog, since a modal loop holds up the lines after
    // it. Title and act are captured by value because the caller has returned by the time the
    // timer fires.
    QTimer::singleShot(20, [title, act = std::move(act)]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->windowTitle() != title || !dialog->isVisible()) {
            WhenDialogShows(title, std::move(act));
            return;
        }
        act(dialog);
    });
}

QPushButton* Button(QDialog* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

std::unique_ptr<platform::ConnectionManagerReadyEvent> ConnectedNetwork::ReadyEvent() {
    return nullptr;
}

platform::HResult ConnectedNetwork::MapUrl(std::u16string_view, platform::NetworkId*) {
    // Counted at the mapping step, so a bring-up that never gets as far as Establish is counted
    // too.
    ++bringUps;
    return platform::S_OK;
}

platform::HResult ConnectedNetwork::Establish(const platform::ConnectionInfoRecord&, std::uint32_t,
                                              platform::ConnectionHandle* connection,
                                              std::uint32_t* status) {
    *connection = 0x51;
    *status = platform::kConnectionStatusConnected;
    return platform::S_OK;
}

platform::HResult ConnectedNetwork::Release(platform::ConnectionHandle, std::int32_t) {
    return platform::S_OK;
}

std::uint32_t ConnectedNetwork::ActiveConnections(
    std::vector<platform::ActiveConnection>* connections) {
    // The number 1 given here is the one that Status reports as found.
    connections->assign(1, platform::ActiveConnection{1, u"LAN", {}, {}, {}});
    return 0;
}

bool ConnectedNetwork::Status(std::uint32_t connection, platform::ActiveConnection* found) {
    *found = platform::ActiveConnection{connection, u"LAN", {}, {}, {}};
    // The record is filled in for whatever number is asked; the answer tells whether it counts.
    return connection == 1;
}

std::string WelcomeReply(std::uint16_t accessPort) {
    // A plain blocking socket: Qt's loop doesn't run during the exchange. Close-on-exec keeps it
    // out of programs that a test starts meanwhile.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(accessPort);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string credentials = "Bdemo:demo\r\n";
        ::send(fd, credentials.data(), credentials.size(), MSG_NOSIGNAL);
        // One deadline for the whole line, so a server that sends byte after byte slowly can't
        // stretch the wait.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        char byte = 0;
        while (reply.find("\r\n") == std::string::npos && Clock::now() < deadline) {
            pollfd poller{fd, POLLIN, 0};
            // The cast drops the fraction, so 0.4 ms left would be a wait of 0; the added 1 makes
            // it 1 ms.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // A time-out, an error and a closed connection all end the reading, and what came so
            // far is then judged below.
            if (::poll(&poller, 1, static_cast<int>(left.count()) + 1) != 1 ||
                ::recv(fd, &byte, 1, 0) != 1) {
                break;
            }
            reply += byte;
        }
    }
    ::close(fd);
    const std::size_t end = reply.find("\r\n");
    // A line cut off before its CR LF counts as no reply, so that a partial ticket is never used.
    return end == std::string::npos ? std::string() : reply.substr(0, end);
}

std::string TicketFrom(std::uint16_t accessPort) {
    const std::string reply = WelcomeReply(accessPort);
    // The first "] " counts: "welcome [a] T1" gives "T1". The test below wants "welcome " at the
    // very start, not somewhere in the line.
    const std::size_t start = reply.find("] ");
    if (reply.rfind("welcome ", 0) != 0 || start == std::string::npos) {
        return {};
    }
    return reply.substr(start + 2);
}

bool StartSessionWithTicket(std::uint16_t accessPort, std::uint16_t dataPort, std::string* error) {
    const std::string ticket = TicketFrom(accessPort);
    if (ticket.empty()) {
        *error = "no ticket from the access server";
        return false;
    }
    const std::string address = "127.0.0.1:" + std::to_string(dataPort);
    if (!StartDataSession(address.c_str(), ticket.c_str())) {
        *error = "no data session at " + address;
        return false;
    }
    return true;
}

std::vector<LoggedCommand> ReadCommandLog(const std::filesystem::path& log) {
    std::vector<LoggedCommand> commands;
    std::ifstream file(log);
    std::string record;
    while (std::getline(file, record)) {
        const std::string connection = JsonField(record, "conn");
        // The order matters: a connection number was found only if the record isn't empty, and
        // back() needs a record that isn't empty.
        if (connection.empty() || record.back() != '}') {
            continue;  // a record the simulator is still writing
        }
        commands.push_back({std::atoi(connection.c_str()), JsonField(record, "transport"),
                            JsonField(record, "server"), JsonField(record, "text")});
    }
    return commands;
}

std::vector<LoggedCommand> ReceivedBy(const std::filesystem::path& log, const std::string& server,
                                      const std::string& transport) {
    std::vector<LoggedCommand> found;
    // The log is read afresh on each call, and the loop owns that copy, so its records can be
    // moved out.
    for (LoggedCommand& command : ReadCommandLog(log)) {
        if (command.server == server && (transport.empty() || command.transport == transport)) {
            found.push_back(std::move(command));
        }
    }
    return found;
}

std::vector<std::string> LastConnectionTexts(const std::vector<LoggedCommand>& commands) {
    std::vector<std::string> texts;
    for (const LoggedCommand& command : commands) {
        // back() is reached only inside the loop, so an empty list is no problem. With connections
        // 1, 2, 1 the first and third texts are returned, though another connection's command lies
        // between them.
        if (command.connection == commands.back().connection) {
            texts.push_back(command.text);
        }
    }
    return texts;
}

ProgramFolder::ProgramFolder(const std::string& name, platform::ConnectionManagerBackend* network)
    : path_(std::filesystem::temp_directory_path() / name) {
    // Clears what an earlier run left behind, such as its settings or command log, which this run
    // would otherwise read as its own.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    platform::SetDocumentsFolder(path_);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset variable is kept apart from an empty one, so that the destructor can unset it
    // again.
    savedRuntime_ = runtime != nullptr ? std::optional<std::string>(runtime) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    platform::SetRegistryFile(path_ / "lirnato.reg");
    platform::SetDataProtectionFolder(path_ / "keys");
    platform::SetSecretServiceEnabled(false);
    // The backend is not owned: it must outlive this folder, whose destructor takes it out again.
    if (network != nullptr) {
        platform::SetConnectionManagerForTesting(network);
    }
    // Comes after the switch of backend, here as in the destructor.
    ResetNetworkBringUp();
}

ProgramFolder::~ProgramFolder() {
    if (savedRuntime_) {
        ::setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    // The program is pointed away from the folder before the folder is deleted.
    platform::SetConnectionManagerForTesting(nullptr);
    ResetNetworkBringUp();
    platform::SetRegistryFile({});
    platform::SetDataProtectionFolder({});
    platform::SetSecretServiceEnabled(true);
    platform::SetDocumentsFolder({});
    // The overload with an error code doesn't throw on a file system error, which in a destructor
    // would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool EndProgram() {
    ShowDetails(nullptr);
    // A test may have closed the window itself; the steps after this one are needed in that case
    // too.
    if (platform::IsWindow(MainWindow)) {
        platform::DestroyWindow(MainWindow);
    }
    StopSocketLayer();
    platform::ReleaseSingleInstance();
    // The answer is kept because the reset has to come last, and it runs whether or not the window
    // system ended.
    const bool ended = platform::ShutdownWindowSystem();
    // The windows are gone and the receive loop joined: nothing shows the Instruments any more.
    ResetProgramState();
    return ended;
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::string ProbeWatch::Arm(int row, std::uint64_t number) {
    // Without an instrument the watch stays disarmed, as Look does nothing while this is null.
    instrument_ = InstrumentAtRow(row);
    if (instrument_ == nullptr) {
        return {};
    }
    row_ = row;
    // Whole prices from 90000 to 98999: number 9001 gives 90001. Whole numbers of this size are
    // exact in a double, so Look can compare with ==. Numbers 9000 apart give the same price.
    price_ = 90000.0 + static_cast<double>(number % 9000);
    // Must be read before the caller sends the line, or the new text would be taken for the old
    // one.
    before_ = platform::SubItemText(QuoteListView, row, kLastColumn);
    seen_ = -1;
    std::string line = "a";
    line.append(instrument_->Code());
    line.append("r");
    // The cast gives "90001" where the double itself would be written with six decimals.
    line.append(std::to_string(static_cast<int>(price_)));
    return line;
}

std::int64_t ProbeWatch::Await(int timeoutMs, int wakeMs) {
    // The event filter looks before an event is handled, so what the last event wrote is seen only
    // by the look made here.
    PumpUntil(
        [&] {
            Look();
            return seen_ >= 0;
        },
        timeoutMs, wakeMs);
    // From here on the filter no longer touches the instrument, which may be released once the
    // program ends.
    instrument_ = nullptr;
    return seen_;
}

void ProbeWatch::Look() {
    // Both must hold: the price shows that the quote was taken in, the changed text that it
    // reached the list. Once seen_ is set, later looks leave the first time alone.
    if (instrument_ != nullptr && seen_ < 0 && instrument_->lastPrice == price_ &&
        platform::SubItemText(QuoteListView, row_, kLastColumn) != before_) {
        seen_ = NowNs();
    }
}

bool ProbeWatch::eventFilter(QObject* /*watched*/, QEvent* /*event*/) {
    Look();
    // False lets the event go on to its receiver; the watch only looks.
    return false;
}

}  // namespace simtest
