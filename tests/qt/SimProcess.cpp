// Starting, driving and stopping lirnato-sim for the end-to-end tests.
#include "tests/qt/SimProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/ForkTestChild.h"

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

// The port after "key": in the simulator's one-line JSON; 0 when missing or out of range.
std::uint16_t PortField(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\":");
    // Skips the key, its two quotes and the colon: for "data" that is 4 + 3 = 7 characters. The
    // conversion stops at the first character that is no digit, and text without a number gives 0.
    const long port = at == std::string::npos ? 0 : std::atol(json.c_str() + at + key.size() + 3);
    return port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

// Reads one line from fd within the deadline; false when none arrives.
bool ReadLine(int fd, Clock::time_point deadline, std::string* line) {
    line->clear();
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The extra millisecond rounds up: with 0.4 ms left the cast gives 0, and poll would
        // return at once and keep the loop spinning. A timeout or an interrupted poll goes back to
        // the deadline check.
        if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) {
            continue;
        }
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        // End of stream or a read error before the newline. What had arrived stays in line, so
        // Start can quote it in its error.
        if (n <= 0) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
        line->push_back(c);
    }
    return false;
}

}  // namespace

bool SimProcess::Start(const std::vector<std::string>& arguments, std::string* error) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the simulator; the copy dup2 makes on its stdout
    // doesn't inherit the flag and survives execv.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        *error = "pipe failed";
        return false;
    }
    std::vector<std::string> argv = {LIRNATO_SIM_EXECUTABLE, "--ephemeral"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These point into argv's strings, so argv must not change from here until the child has
    // called execv.
    std::vector<char*> pointers;
    for (std::string& a : argv) {
        pointers.push_back(a.data());
    }
    pointers.push_back(nullptr);

    pid_ = ForkTestChild();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        *error = "fork failed";
        return false;
    }
    std::string line;
    // With the parent's write end closed, a child that dies early, or whose execv fails, ends this
    // read at once instead of after 10 seconds.
    const bool got = ReadLine(out[0], Clock::now() + std::chrono::seconds(10), &line);
    ::close(out[0]);  // the simulator logs to its --log file, not to stdout
    ports_ = {PortField(line, "access"), PortField(line, "data"), PortField(line, "tunnel"),
              PortField(line, "web"), PortField(line, "control")};
    // Only these three ports are required; tunnel and web may be 0.
    if (!got || ports_.access == 0 || ports_.data == 0 || ports_.control == 0) {
        *error = "lirnato-sim printed no ports: " + line;
        Stop();
        return false;
    }
    return true;
}

std::string SimProcess::Control(const std::string& command) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(ports_.control);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    const std::string text = command + "\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
        // On a timeout the reply holds whatever part arrived; without a connection it stays empty.
        ReadLine(fd, Clock::now() + std::chrono::seconds(5), &reply);
    }
    ::close(fd);
    return reply;
}

void SimProcess::Stop() {
    // kill would take 0 as the whole process group and -1 as every process it may signal.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    // 0 means still running; the child's pid means it has been reaped.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Makes a second Stop do nothing, since the system may reuse the old pid.
    pid_ = -1;
}

}  // namespace simtest
