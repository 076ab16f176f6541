// Logout and shutdown: the exit sequence, the logout, the release of the Connection Manager's
// connection and the teardown of the connection objects.
#include "session/ExitSequence.h"

#include "feed/Subscriptions.h"
#include "net/HttpTunnel.h"
#include "net/TcpConnection.h"
#include "platform/MainLoop.h"
#include "platform/PumpedWait.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/NetworkBringUp.h"
#include "session/SessionView.h"

void Logout() {
    if (UseTunnel) {
        if (DataTunnel == nullptr) {
            return;
        }
        // The request must not share the inner connection with a running poll: the loop is
        // joined first. Where that can't be done the exchange would refuse anyway.
        if (!DataTunnel->Stop()) {
            return;
        }
        char reply[kLogoutReplySize];
        DataTunnel->Exchange(nullptr, "LOGOUT", reply, kLogoutReplySize, kLogoutReadTimeoutMs);
        return;
    }
    if (DataConnection != nullptr) {
        DataConnection->SendText("LOGOUT\r\n");
    }
}

void ExitSequence() {
    // Hiding the window below may call this again; that call ends here.
    if (IsLeaving) {
        return;
    }
    // Inside a login's pumped wait the exit would take away what the login's stack uses: the wait
    // ends at once and the login's caller runs the exit when the sequence has returned.
    if (LoginRunning) {
        ExitPending = true;
        platform::InterruptPumpedWaits();
        return;
    }
    IsLeaving = true;
    CurrentSessionView().HideWindow();
    if (IsConnected) {
        UnsubscribeAll();
        Logout();
    }
    CurrentSessionView().CloseWebView();
    if (CmConnection != 0) {
        if (platform::PostToUiThread(ReleaseAndQuit)) {
            return;
        }
        // Without a loop to post to, the release is made here.
        ReleaseAndQuit();
        return;
    }
    platform::QuitMainLoop(0);
}

void ReleaseAndQuit() {
    if (CmConnection != 0) {
        ReleaseCmConnection();
    }
    platform::QuitMainLoop(0);
}

void TearDownSession() {
    // The joins run the notice a receive loop waits in, whose start marker would start the
    // watchdog again: the timers stop once the loops are gone.
    DeleteDataConnections();
    platform::StopTimer(kWatchdogTimer);
    platform::StopTimer(kReconnectTimer);
}
