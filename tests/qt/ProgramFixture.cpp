// The shared set-up of the end-to-end tests and the feed benchmarks: the running program and its
// end, the folder, the network, Qt's loop, the list as shown, dialogs, the access-server ticket,
// the command log and the server's reading of the subscriptions, the probe watch.
#include "tests/qt/ProgramFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "platform/DataProtection.h"
#include "platform/Documents.h"
#include "platform/MainLoop.h"
// The tests' fresh loop between programs (mainloop::AllowRestart) and the quit nobody took
// (mainloop::PendingQuit): what platform::null::ResetMainLoop gives the unit tests.
#include "platform/MainLoopBackend.h"
#include "platform/Registry.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/NetworkBringUp.h"
#include "session/SystemReset.h"
#include "ui/CommandActions.h"
#include "ui/DetailsPane.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/QuoteSortModel.h"
#include "ui/QuoteTableModel.h"
#include "ui/QuoteTableView.h"

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

// The program StartProgram started; the tests and benchmarks run one at a time.
std::unique_ptr<RunningProgram>& Running() {
    static std::unique_ptr<RunningProgram> running;
    return running;
}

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

QAbstractItemModel* ShownModel() {
    MainWindow* window = Window();
    return window != nullptr ? window->QuoteView().model() : nullptr;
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

bool StartProgram(bool show) {
    if (Running()) {
        return false;
    }
    // As LirnatoMain does around InitInstance: the password's and the ticket's areas locked.
    LockSecretAreas();
    Running() = InitInstance(show);
    return Running() != nullptr;
}

MainWindow* Window() {
    return Running() ? &Running()->Window() : nullptr;
}

bool EndProgram() {
    const bool ran = Running() != nullptr;
    Running().reset();
    // What the program left queued (a posted reconnection, the exit's quit) must not reach the
    // next program or test.
    if (platform::ShutdownMainLoop()) {
        platform::mainloop::AllowRestart();
    }
    ResetSystemState();
    UnlockSecretAreas();
    return ran;
}

std::optional<int> PendingQuit() {
    int code = 0;
    if (platform::mainloop::PendingQuit(&code)) {
        return code;
    }
    return std::nullopt;
}

int RowCount() {
    QAbstractItemModel* model = ShownModel();
    return model != nullptr ? model->rowCount() : 0;
}

Instrument* RowInstrument(int row) {
    MainWindow* window = Window();
    return window != nullptr ? window->QuoteView().RowInstrument(row) : nullptr;
}

RowRange VisibleRows() {
    MainWindow* window = Window();
    return window != nullptr ? window->VisibleRows() : RowRange{};
}

QString CellText(int row, int column) {
    QAbstractItemModel* model = ShownModel();
    if (model == nullptr) {
        return {};
    }
    return model->index(row, column).data(Qt::DisplayRole).toString();
}

int ViewRowOfCode(const std::string& code) {
    for (int row = 0; row < RowCount(); ++row) {
        if (const Instrument* instrument = RowInstrument(row);
            instrument != nullptr && code == instrument->Code()) {
            return row;
        }
    }
    return -1;
}

bool ListShown() {
    MainWindow* window = Window();
    return window != nullptr && window->isVisible() && window->QuoteView().isVisible();
}

bool MySecuritiesShown(int minRows) {
    MainWindow* window = Window();
    return window != nullptr && window->ViewMode() == 0 && RowCount() >= minRows && ListShown();
}

bool FirstTableShown() {
    return MySecuritiesShown(1);
}

QWidget* FindInWindow(const QString& objectName) {
    MainWindow* window = Window();
    return window != nullptr ? window->findChild<QWidget*>(objectName) : nullptr;
}

QList<QAction*> TableItems() {
    MainWindow* window = Window();
    if (window == nullptr) {
        return {};
    }
    QList<QAction*> items = window->Commands().tablesMenu->actions();
    while (!items.isEmpty() && !items.front()->isSeparator()) {
        items.pop_front();
    }
    if (!items.isEmpty()) {
        items.pop_front();
    }
    return items;
}

void WhenDialogShows(const QString& name, std::function<void(QDialog*)> act) {
    // It looks for as long as the program's window is there: a dialog that never came (a test
    // that failed) is not looked for in the next test's program, with the act's references gone.
    MainWindow* window = Window();
    if (window == nullptr) {
        return;
    }
    QTimer::singleShot(20, window, [name, act = std::move(act)]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() ||
            (dialog->objectName() != name && dialog->windowTitle() != name)) {
            WhenDialogShows(name, std::move(act));
            return;
        }
        act(dialog);
    });
}

QPushButton* Button(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == text) {
            return button;
        }
    }
    return nullptr;
}

QMessageBox* ActiveBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
}

QAbstractButton* BoxButton(QMessageBox* box, QMessageBox::StandardButton which) {
    if (box == nullptr) {
        return nullptr;
    }
    if (QAbstractButton* button = box->button(which)) {
        return button;
    }
    return which == QMessageBox::Ok ? Button(box, QStringLiteral("OK")) : nullptr;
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

platform::HResult ConnectedNetwork::RouteToNetwork(const platform::NetworkId& network,
                                                   platform::NetworkId* current) {
    *current = network;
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

std::map<std::string, char> ServerSubscription(const std::vector<std::string>& texts) {
    std::map<std::string, char> codes;
    for (const std::string& text : texts) {
        // "AS" and its change list; "ASL ..." and other commands are no subscription.
        if (text.rfind("AS", 0) != 0 || text.size() < 3 || (text[2] != '-' && text[2] != '+')) {
            continue;
        }
        bool adding = false;
        std::size_t at = 2;
        while (at < text.size()) {
            const std::size_t end = std::min(text.find(',', at), text.size());
            std::string item = text.substr(at, end - at);
            at = end + 1;
            if (!item.empty() && (item[0] == '-' || item[0] == '+')) {
                adding = item[0] == '+';
                item.erase(0, 1);
            }
            if (item.empty()) {
                continue;
            }
            if (!adding) {
                if (item == "*") {
                    codes.clear();
                } else {
                    codes.erase(item);
                }
                continue;
            }
            const char suffix = item.back();
            if (suffix == '?' || suffix == '!') {
                item.pop_back();
                codes[item] = suffix;
            }
        }
    }
    return codes;
}

std::map<std::string, char> WantedSubscription() {
    std::map<std::string, char> codes;
    MainWindow* window = Window();
    if (window == nullptr) {
        return codes;
    }
    Instrument* details = window->ShownDetailsInstrument();
    if (details == nullptr || window->RowsShownWithDetails()) {
        const RowRange visible = window->VisibleRows();
        for (int row = visible.first; row < visible.end; ++row) {
            if (const Instrument* instrument = window->RowInstrument(row)) {
                codes[instrument->Code()] = '?';
            }
        }
    }
    if (details != nullptr) {
        codes[details->Code()] = '!';
    }
    return codes;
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

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::int64_t EchoAnswerTime(const std::function<std::string(const std::string&)>& control,
                            const std::filesystem::path& log, const std::string& tag, int timeoutMs,
                            int wakeMs) {
    const std::string sent = control("LINE ECHO " + tag);
    if (sent.rfind("OK ", 0) != 0) {
        return -1;
    }
    std::int64_t seen = -1;
    const bool answered = PumpUntil(
        [&] {
            for (const LoggedCommand& command : ReceivedBy(log, "data")) {
                if (command.text == tag) {
                    seen = NowNs();
                    return true;
                }
            }
            return false;
        },
        timeoutMs, wakeMs);
    // Written before the answer came: the simulator notes the time right after its send.
    const std::string written = control("LINETIME " + sent.substr(3));
    if (!answered || written.rfind("OK ", 0) != 0) {
        return -1;
    }
    return seen - std::atoll(written.c_str() + 3);
}

std::string ProbeWatch::Arm(int row, std::uint64_t number) {
    const Instrument* instrument = RowInstrument(row);
    if (instrument == nullptr) {
        return {};
    }
    code_ = instrument->Code();
    price_ = 90000.0 + static_cast<double>(number % 9000);
    seen_ = -1;
    painted_ = -1;
    return "a" + code_ + "r" + std::to_string(static_cast<int>(price_));
}

std::int64_t ProbeWatch::Await(int timeoutMs, int wakeMs, bool painted) {
    PumpUntil(
        [&] {
            Look();
            return painted ? painted_ >= 0 : seen_ >= 0;
        },
        timeoutMs, wakeMs);
    code_.clear();
    return painted ? painted_ : seen_;
}

void ProbeWatch::Look() {
    if (code_.empty() || seen_ >= 0 || Window() == nullptr) {
        return;
    }
    QuoteTableModel& model = Window()->QuoteModel();
    const int row = model.RowOfCode(code_);
    const Instrument* instrument = model.InstrumentAt(row);
    // The model formats the cell from the Instrument whenever it is asked: the text shows the
    // probe as soon as the Instrument holds its price.
    if (instrument != nullptr && instrument->lastPrice == price_ &&
        model.index(row, QuoteTableModel::kLastColumn).data().toString() ==
            QString::fromStdU16String(FormatNumber(price_, kShowZero, -1))) {
        seen_ = NowNs();
    }
}

bool ProbeWatch::eventFilter(QObject* watched, QEvent* event) {
    Look();
    MainWindow* window = Window();
    if (event->type() != QEvent::Paint || window == nullptr ||
        watched != window->QuoteView().viewport()) {
        return false;
    }
    ++paints_;
    // A paint that covers the probe's cell while the cell shows the probe draws it.
    if (seen_ >= 0 && painted_ < 0) {
        QuoteTableView& view = window->QuoteView();
        const QuoteTableModel& model = window->QuoteModel();
        const int row = model.RowOfCode(code_);
        const QModelIndex shown =
            view.SortModel().mapFromSource(model.index(row, QuoteTableModel::kLastColumn));
        const Instrument* instrument = model.InstrumentAt(row);
        if (instrument != nullptr && instrument->lastPrice == price_ &&
            static_cast<QPaintEvent*>(event)->region().intersects(view.visualRect(shown))) {
            painted_ = NowNs();
        }
    }
    return false;
}

}  // namespace simtest
