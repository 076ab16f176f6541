// The session's commands: the feed's notices, the login, the reconnection and its wait.
#include "session/SessionCommands.h"

#include <cstring>
#include <string>

#include "core/NumberText.h"
#include "feed/FeedDispatcher.h"
#include "feed/FrameFeedLines.h"
#include "net/HttpTunnel.h"
#include "platform/CodePage.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/PumpedWait.h"
#include "platform/TickCount.h"
#include "session/DataSession.h"
#include "session/ExitSequence.h"
#include "session/LoginSequence.h"
#include "session/ReconnectSchedule.h"
#include "session/SessionView.h"

namespace {

// The data server's moment to settle its side of a session before the feed starts: after a login,
// and (shorter) after a reconnection.
constexpr int kLoginSettleMs = 400;
constexpr int kReconnectSettleMs = 200;

// No reconnection waits any more: a login or a reconnection runs now.
void StopReconnectWait() {
    if (ReconnectWaiting) {
        CancelReconnectWait();
        platform::StopTimer(kReconnectTimer);
        CurrentSessionView().ShowConnectionState();
    }
}

// The login sequence and the data server's settling pause with the window alive: both pump the
// loop while they wait. Returns the sequence's result; a login that succeeded while the exit was
// asked for is closed again and counts as abandoned.
LoginResult RunLoginKeepingWindowAlive(int settleMs) {
    platform::KeepWindowAlive alive;
    LoginRunning = true;
    LoginResult result = RunLoginSequence();
    if (result == kLoggedIn && !ExitPending) {
        platform::PauseKeepingWindowAlive(settleMs);
    }
    LoginRunning = false;
    if (ExitPending) {
        if (result == kLoggedIn) {
            if (UseTunnel && DataTunnel != nullptr) {
                DataTunnel->Stop();
            }
            if (DataConnection != nullptr) {
                DataConnection->Close();
            }
        }
        result = kLoginAbandoned;
    }
    return result;
}

// "Login fallito" and, on a line of its own, why (LoginFailureReason) when the login knows.
std::u16string LoginFailedText() {
    std::u16string text = u"Login fallito";
    if (!LoginFailureReason.empty()) {
        text += u"\n\n" + platform::MultiByteToWide(LoginFailureReason);
    }
    return text;
}

// The exit asked for during the login runs now that the login's stack is gone.
void RunPendingExit() {
    if (ExitPending) {
        ExitPending = false;
        ExitSequence();
    }
}

}  // namespace

void HandleFeedNotice(FeedNotice notice) {
    if (notice == kFeedDataNotice) {
        // In tunnel mode the bytes are in the buffer of the tunnel's inner connection.
        TcpConnection* source = DataConnection;
        if (UseTunnel) {
            source = DataTunnel != nullptr ? DataTunnel->innerConnection.get() : nullptr;
        }
        if (source != nullptr) {
            FrameFeedLines(source->Buffer(), MakeDispatcherSink());
        }
    } else if (notice == kFeedLossNotice) {
        if (!IsLeaving && IsConnected) {
            platform::Log(platform::LogLevel::Info, "session: lost; reconnecting");
            PostReconnect();
        }
    }
}

void DoLogin() {
    if (SessionBusy) {
        return;
    }
    // "Login..." tries at once, whatever reconnection was waiting.
    StopReconnectWait();
    SessionBusy = true;
    SessionView& view = CurrentSessionView();
    view.ShowLoginStarted();
    view.ShowBusy(true);
    if (CloseSession()) {
        view.ShowConnectionState();
    }
    const LoginResult result = RunLoginKeepingWindowAlive(kLoginSettleMs);
    CurrentSessionView().ShowBusy(false);
    if (result == kLoginFailed) {
        CurrentSessionView().ShowMessage(LoginFailedText(), u"Errore", MessageKind::kError);
        if (DataConnection != nullptr) {
            DataConnection->Close();
        }
        IsConnected = false;
    } else if (result == kLoggedIn) {
        EnterConnectedState(true);
    }
    CurrentSessionView().ShowLoginEnded();
    SessionBusy = false;
    RunPendingExit();
}

void Reconnect() {
    if (SessionBusy || IsLeaving) {
        return;
    }
    StopReconnectWait();
    SessionBusy = true;
    SessionView& view = CurrentSessionView();
    view.ShowBusy(true);
    if (CloseSession()) {
        // The lost session's server is not known to answer any more.
        std::strcpy(ConnectionInfoText, "(?)");
        view.ShowConnectionState();
    }
    const LoginResult result = RunLoginKeepingWindowAlive(kReconnectSettleMs);
    CurrentSessionView().ShowBusy(false);
    if (result == kLoginFailed) {
        const std::uint32_t wait = ScheduleReconnect(platform::GetTickCount());
        platform::Log(platform::LogLevel::Info,
                      "reconnection: attempt " + std::to_string(ReconnectFailures) +
                          " failed; the next in " + std::to_string((wait + 999) / 1000) + " s");
        platform::StartTimer(kReconnectTimer, kReconnectTickMs, ReconnectTick);
        CurrentSessionView().ShowConnectionState();
    } else if (result == kLoggedIn) {
        EnterConnectedState(false);
    } else {
        CurrentSessionView().ShowLoginEnded();
    }
    SessionBusy = false;
    RunPendingExit();
}

bool PostLogin() {
    return platform::PostToUiThread(DoLogin);
}

bool PostReconnect() {
    return platform::PostToUiThread(Reconnect);
}

void ReconnectTick() {
    if (!ReconnectWaiting || IsLeaving) {
        CancelReconnectWait();
        platform::StopTimer(kReconnectTimer);
        return;
    }
    if (ReconnectRemainingMs(platform::GetTickCount()) == 0) {
        CancelReconnectWait();
        platform::StopTimer(kReconnectTimer);
        PostReconnect();
        return;
    }
    CurrentSessionView().ShowConnectionState();
}

std::u16string ReconnectWaitText() {
    const std::uint32_t left = ReconnectRemainingMs(platform::GetTickCount());
    const std::uint32_t seconds = (left + 999) / 1000;
    return u"Riconnessione tra " + std::u16string(ToWide(std::to_string(seconds))) + u" s...";
}
