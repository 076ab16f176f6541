// The termination signals and the desktop session's end lead to the exit sequence.
#include "app/TerminationSignals.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "platform/MainLoop.h"
#include "session/ExitSequence.h"

namespace {

int SignalPair[2] = {-1, -1};
volatile std::sig_atomic_t ForceAfter = 0;

void OnSignal(int) {
    const char byte = 1;
    // Async-signal-safe only: a byte for the loop, and the bound on how long the exit may take.
    [[maybe_unused]] const ssize_t written = ::write(SignalPair[1], &byte, 1);
    if (ForceAfter > 0) {
        ::alarm(static_cast<unsigned>(ForceAfter));
    }
}

}  // namespace

void RequestExitSequence() {
    // Posted, so that the exit runs from the loop rather than inside the notifier's or the
    // session manager's signal. A post fails only without a main loop, and then nothing could
    // quit one either.
    platform::PostToUiThread(ExitSequence);
}

bool InstallTerminationSignals(unsigned forceAfterSeconds) {
    ForceAfter = static_cast<std::sig_atomic_t>(forceAfterSeconds);
    if (SignalPair[0] >= 0) {
        return true;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
        return false;
    }
    SignalPair[0] = pair[0];
    SignalPair[1] = pair[1];
    // The notifier lives as long as the application object: signals may come at any time until
    // its end.
    auto* notifier =
        new QSocketNotifier(SignalPair[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (::read(SignalPair[0], bytes, sizeof bytes) > 0) {
        }
        RequestExitSequence();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            return false;
        }
    }
    return true;
}
