// The session's commands: the feed's notices, the login, the reconnection and its wait.
#include "session/SessionCommands.h"

#include <cstring>
#include <memory>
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
#include "session/ReconnectWake.h"
#include "session/SessionView.h"

namespace {

// The data server's moment to settle its side of a session before the feed starts: after a login,
// and (shorter) after a reconnection.
constexpr int kLoginSettleMs = 400;
constexpr int kReconnectSettleMs = 200;

// A login the user asked for (DoLogin) runs, and the user has called it off (CancelLogin).
bool UserLoginRunning = false;
bool LoginCancelled = false;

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
    if (result == kLoggedIn && !ExitPending && !LoginCancelled) {
        platform::PauseKeepingWindowAlive(settleMs);
    }
    LoginRunning = false;
    if (ExitPending || LoginCancelled) {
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

// A failed attempt (why says which): the next one waits its turn of the schedule, counted down by
// timer 3 and shown in the status line, unless the network comes back or the machine resumes
// first (ReconnectTick).
void WaitForNextAttempt(const std::string& why) {
    const std::uint32_t wait = ScheduleReconnect(platform::GetTickCount());
    platform::Log(platform::LogLevel::Info,
                  "reconnection: " + why + " (failure " + std::to_string(ReconnectFailures) +
                      "); the next attempt in " + std::to_string((wait + 999) / 1000) + " s");
    StartWakeWatch();
    platform::StartTimer(kReconnectTimer, kReconnectTickMs, ReconnectTick);
    CurrentSessionView().ShowConnectionState();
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

// Whether the live session still runs: connected and its receive loop going (a loss it noticed
// while a login ran beside it posted a reconnection that the busy login turned away).
bool SessionStillRunning() {
    if (!IsConnected) {
        return false;
    }
    if (UseTunnel) {
        return DataTunnel != nullptr && DataTunnel->IsReceiving();
    }
    return DataConnection != nullptr && DataConnection->IsReceiving();
}

// "Login..." while a session is up: the new login runs on connection objects of its own while the
// live session goes on (its receive loop, watchdog and tables untouched, the session values it
// reads kept and put back). Only a login that succeeds replaces it: the old session is logged out
// and closed, its objects deleted, the new ones take over and its connected state begins. One
// that fails or is abandoned leaves the old session as it was, the failure said as ever.
void LoginBesideSession() {
    SessionBusy = true;
    KeepSessionValues();
    CurrentSessionView().ShowBusy(true);
    auto connection = std::make_unique<TcpConnection>();
    auto tunnel = std::make_unique<HttpTunnel>();
    bool throughTunnel = false;
    LoginResult result = kLoginFailed;
    {
        platform::KeepWindowAlive alive;
        LoginRunning = true;
        result = RunLoginSequence(connection.get(), tunnel.get(), &throughTunnel);
        if (result == kLoggedIn && !ExitPending) {
            platform::PauseKeepingWindowAlive(kLoginSettleMs);
        }
        LoginRunning = false;
    }
    if (ExitPending) {
        result = kLoginAbandoned;
    }
    CurrentSessionView().ShowBusy(false);
    if (result == kLoggedIn) {
        DropKeptSessionValues();
        platform::Log(platform::LogLevel::Info, "session: replaced by a new login");
        // The old session ends as a logout ends it; its loss is no reason to reconnect.
        IsConnected = false;
        Logout();
        ReplaceDataConnections(connection.release(), tunnel.release());
        UseTunnel = throughTunnel;
        EnterConnectedState(true);
    } else {
        tunnel->Stop();
        connection->Close();
        RestoreSessionValues();
        if (result == kLoginFailed) {
            CurrentSessionView().ShowMessage(LoginFailedText(), u"Errore", MessageKind::kError);
        }
    }
    CurrentSessionView().ShowLoginEnded();
    const bool lost = result != kLoggedIn && !SessionStillRunning() && !IsLeaving;
    SessionBusy = false;
    if (lost) {
        platform::Log(platform::LogLevel::Info, "session: lost during the login; reconnecting");
        PostReconnect();
    }
    RunPendingExit();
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
            HoldFeedCommands();
            FrameFeedLines(source->Buffer(), MakeDispatcherSink());
            SendHeldFeedCommands();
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
    if (IsConnected) {
        LoginBesideSession();
        return;
    }
    // No session to go back to.
    DropKeptSessionValues();
    SessionBusy = true;
    SessionView& view = CurrentSessionView();
    view.ShowLoginStarted();
    view.ShowBusy(true);
    if (CloseSession()) {
        view.ShowConnectionState();
    }
    UserLoginRunning = true;
    LoginCancelled = false;
    LoginProgressShown = true;
    const LoginResult result = RunLoginKeepingWindowAlive(kLoginSettleMs);
    LoginProgressShown = false;
    UserLoginRunning = false;
    const bool cancelled = LoginCancelled;
    LoginCancelled = false;
    CurrentSessionView().ShowBusy(false);
    if (result == kLoginFailed || cancelled) {
        // Called off by the user: left as a failed login leaves it, without its box.
        if (cancelled) {
            platform::Log(platform::LogLevel::Info, "login: cancelled");
            LoginFailureReason.clear();
        } else {
            CurrentSessionView().ShowMessage(LoginFailedText(), u"Errore", MessageKind::kError);
        }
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

void CancelLogin() {
    if (!UserLoginRunning || !LoginRunning || LoginCancelled) {
        return;
    }
    LoginCancelled = true;
    platform::InterruptPumpedWaits();
}

void Reconnect() {
    if (SessionBusy || IsLeaving) {
        return;
    }
    // The login dialog is open over the lost session: it logs in again with its own credentials.
    RestoreSessionValues();
    StopReconnectWait();
    // The lost session counts as an attempt that succeeded only when its feed ran long enough.
    ProveSession(LastFeedTick.load(std::memory_order_relaxed));
    const bool lostOnTrial = EndSessionTrial();
    SessionBusy = true;
    SessionView& view = CurrentSessionView();
    if (CloseSession()) {
        // The lost session's server is not known to answer any more.
        std::strcpy(ConnectionInfoText, "(?)");
        view.ShowConnectionState();
    }
    if (lostOnTrial) {
        // Nothing of the lost session may run on during the wait (the watchdog's loss leaves the
        // plain connection open).
        if (DataConnection != nullptr) {
            DataConnection->Close();
        }
        WaitForNextAttempt("the session was lost within " +
                           std::to_string(kSessionProvenMs / 1000) + " s");
        SessionBusy = false;
        return;
    }
    view.ShowBusy(true);
    const LoginResult result = RunLoginKeepingWindowAlive(kReconnectSettleMs);
    CurrentSessionView().ShowBusy(false);
    if (result == kLoginFailed) {
        WaitForNextAttempt("the attempt failed");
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
    const char* woken = WakeReason();
    if (woken != nullptr || ReconnectRemainingMs(platform::GetTickCount()) == 0) {
        if (woken != nullptr) {
            platform::Log(platform::LogLevel::Info,
                          std::string("reconnection: ") + woken + "; trying now");
        }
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
