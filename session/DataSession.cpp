// The data session: the connection objects, the connected state, the handshake, the receive
// thread's routine, the watchdog and SendCommand.
#include "session/DataSession.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/NumberText.h"
#include "feed/FeedDispatcher.h"
#include "feed/Subscriptions.h"
#include "net/HttpTunnel.h"
#include "net/TcpConnection.h"
#include "platform/Log.h"
#include "platform/ProgramVersion.h"
#include "platform/TickCount.h"
#include "session/LoginSequence.h"
#include "session/ReconnectSchedule.h"
#include "session/SessionCommands.h"
#include "session/SessionView.h"

TcpConnection* DataConnection = nullptr;
HttpTunnel* DataTunnel = nullptr;
bool IsConnected = false;
bool SessionBusy = false;
bool IsLeaving = false;
bool LoginRunning = false;
bool ExitPending = false;
std::u16string VersionText = u"Vers. 1.2.3 Build 44";
char VersionNumberText[kVersionNumberSize] = {};

namespace {

// The plain connection's commands held during a hand-over of the feed (HoldFeedCommands), and the
// depth of the hand-overs being dispatched.
std::string HeldCommands;
int HoldDepth = 0;
// Held commands go out once they reach this many bytes, whatever is still being dispatched.
constexpr std::size_t kHeldCommandBytes = 16384;

void SendHeldCommands() {
    if (!HeldCommands.empty() && DataConnection != nullptr && !UseTunnel) {
        DataConnection->SendText(HeldCommands.c_str());
    }
    HeldCommands.clear();
}

// The feed's link to the server: the connection of the session's mode.
class SessionDataLink final : public DataLink {
public:
    void SendCommand(const char* text) override {
        if (text == nullptr) {
            return;
        }
        if (UseTunnel) {
            // The command rides in the query of the tunnel's next request.
            if (DataTunnel != nullptr) {
                DataTunnel->QueueCommand(text, false);
            }
            return;
        }
        if (DataConnection != nullptr && HoldDepth > 0) {
            HeldCommands += text;
            if (HeldCommands.size() >= kHeldCommandBytes) {
                SendHeldCommands();
            }
            return;
        }
        if (DataConnection != nullptr) {
            DataConnection->SendText(text);
        }
    }
    bool IsSessionUp() override { return IsConnected; }
    void StartMarkerReached() override {
        // The session answered its handshake: the watchdog (stopped when it declared the last
        // session lost) watches this one. The reconnection's waits start afresh only once the
        // session has held (WatchdogTick): a server that drops every session right after its
        // marker must not be logged into again at once, for ever.
        RestartWatchdogTimer();
    }
};

SessionDataLink Link;

}  // namespace

void ResetDataSession() {
    SetDataLink(&Link);
    IsConnected = false;
    SessionBusy = false;
    IsLeaving = false;
    LoginRunning = false;
    ExitPending = false;
    VersionText = u"Vers. 1.2.3 Build 44";
    VersionNumberText[0] = '\0';
    HeldCommands.clear();
    HoldDepth = 0;
}

void HoldFeedCommands() {
    SendHeldCommands();
    ++HoldDepth;
}

void SendHeldFeedCommands() {
    HoldDepth = HoldDepth > 0 ? HoldDepth - 1 : 0;
    SendHeldCommands();
}

void FormatVersionTexts() {
    platform::FileVersion version;
    if (!platform::ReadProgramVersion(&version)) {
        return;
    }
    char text[kVersionNumberSize];
    std::snprintf(text, sizeof text, "Ver. %u.%u.%u Build %u", unsigned{version.major},
                  unsigned{version.minor}, unsigned{version.patch}, unsigned{version.build});
    VersionText = ToWide(text);
    std::snprintf(VersionNumberText, kVersionNumberSize, "%u.%u.%u.%u", unsigned{version.major},
                  unsigned{version.minor}, unsigned{version.patch}, unsigned{version.build});
}

void CreateDataConnections() {
    DataConnection = new TcpConnection();
    DataTunnel = new HttpTunnel();
    IsConnected = false;
}

void DeleteDataConnections() {
    if (DataTunnel != nullptr) {
        // Deleting joins the poll loop; where that can't be done here the stopped tunnel is left
        // to the end of the process rather than deleted under the running loop.
        if (DataTunnel->Stop()) {
            delete DataTunnel;
        }
        DataTunnel = nullptr;
    }
    if (DataConnection != nullptr) {
        DataConnection->RequestStop();
        if (DataConnection->StopReceiveThread()) {
            delete DataConnection;
        }
        DataConnection = nullptr;
    }
}

void ReplaceDataConnections(TcpConnection* connection, HttpTunnel* tunnel) {
    // No notice the old loops still send while they are joined counts as the session's loss.
    IsConnected = false;
    HeldCommands.clear();
    DeleteDataConnections();
    DataConnection = connection;
    DataTunnel = tunnel;
}

bool CloseSession() {
    if (DataTunnel != nullptr) {
        DataTunnel->Stop();
    }
    if (!IsConnected) {
        return false;
    }
    IsConnected = false;
    HeldCommands.clear();  // answers to a server that is left
    if (DataConnection != nullptr) {
        DataConnection->Close();
    }
    return true;
}

bool EnterConnectedState(bool newSession) {
    const std::uint32_t now = platform::GetTickCount();
    LastFeedTick.store(now, std::memory_order_relaxed);
    StartSessionTrial(now);
    SubscribeTickCount = 0;
    IsConnected = true;
    StartFeedSession(newSession);
    CurrentSessionView().ShowSessionUp(newSession);
    if (StartReceiveThread()) {
        platform::Log(platform::LogLevel::Info, std::string("session: connected to ") +
                                                    DataServerAddress +
                                                    (UseTunnel ? " through the tunnel" : ""));
        return true;
    }
    platform::Log(platform::LogLevel::Error, "session: the receive thread could not start");
    IsConnected = false;
    EndSessionTrial();
    if (UseTunnel && DataTunnel != nullptr) {
        DataTunnel->Stop();
    }
    if (DataConnection != nullptr) {
        DataConnection->Close();
    }
    // The window was just told the session is up: it learns that it is not.
    CurrentSessionView().ShowConnectionState();
    return false;
}

bool StartDataSession(const char* address, const char* ticket, int timeoutMs) {
    if (DataConnection == nullptr || address == nullptr || ticket == nullptr ||
        address[0] == '\0' || ticket[0] == '\0' ||
        std::strlen(address) >= static_cast<std::size_t>(kDataServerAddressSize) ||
        std::strlen(ticket) >= static_cast<std::size_t>(kTicketSize)) {
        return false;
    }
    IsConnected = false;
    if (!DataConnection->Connect(address)) {
        return false;
    }
    // The greeting is made and wiped in the login's locked areas, as the ticket is kept.
    if (SendTicket(DataConnection, ticket) != static_cast<int>(std::strlen(ticket)) + 3) {
        DataConnection->Close();
        return false;
    }
    // The server's answer to the ticket: "welcome ..." (any case) opens the session. It may come
    // in pieces; the wait for it is bounded.
    char reply[512];
    int filled = 0;
    const std::uint32_t start = platform::GetTickCount();
    while (filled < 8) {
        const std::uint32_t waited = platform::GetTickCount() - start;
        if (waited >= static_cast<std::uint32_t>(timeoutMs)) {
            break;
        }
        const int got =
            DataConnection->Read(reply + filled, static_cast<int>(sizeof reply) - 1 - filled,
                                 timeoutMs - static_cast<int>(waited));
        if (got <= 0) {
            break;
        }
        filled += got;
    }
    reply[filled] = '\0';
    static constexpr char kWelcome[] = "welcome ";
    bool welcomed = filled >= 8;
    for (int i = 0; welcomed && i < 8; ++i) {
        const char c = reply[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        welcomed = lower == kWelcome[i];
    }
    if (!welcomed) {
        DataConnection->Close();
        return false;
    }
    // The caller may pass the session's own texts back in: copy only what differs, and with a
    // move, so that the two areas may overlap.
    if (address != DataServerAddress) {
        std::memmove(DataServerAddress, address, std::strlen(address) + 1);
    }
    if (ticket != Ticket) {
        std::memmove(Ticket, ticket, std::strlen(ticket) + 1);
    }
    return EnterConnectedState(true);
}

void WatchdogTick() {
    if (!IsConnected) {
        return;
    }
    const std::uint32_t lastFeed = LastFeedTick.load(std::memory_order_relaxed);
    if (ProveSession(lastFeed)) {
        platform::Log(platform::LogLevel::Info, "session: held for " +
                                                    std::to_string(kSessionProvenMs / 1000) +
                                                    " s with feed; a loss reconnects at once");
    }
    const std::uint32_t silence = platform::GetTickCount() - lastFeed;
    if (silence > kSilenceLostMs && !IsLeaving) {
        platform::Log(platform::LogLevel::Warning, "connection lost: no data for 40 s");
        platform::StopTimer(kWatchdogTimer);
        IsConnected = false;
        CurrentSessionView().ShowConnectionState();
        PostReconnect();
        SubscribeTickCount = 0;
    } else if (silence > kSilenceProbeMs) {
        platform::Log(platform::LogLevel::Debug, "watchdog: the feed is silent, probing");
        SendCommand("?\r\n");
    }
    SubscribeTickCount = (SubscribeTickCount + 1) % kFullSubscribeTicks;
    Subscribe(SubscribeTickCount == 0);
}

std::vector<std::string> HandshakeCommands() {
    if (UseTunnel) {
        // The tunnel's own handshake: one text for the first request, its ASL line even for an
        // empty value, and no USERFLAGS (that flag speaks of the plain connection).
        std::string text = std::string("INFO\r\nLANG ITA\r\nASL ") + AslValue +
                           "\r\nLATEST-VERSION " + VersionNumberText + " (LRN)\r\n";
        if (!CurrentSessionView().FirstTableShown()) {
            text += "EXLIST\r\n";
        }
        text += "ECHO START-MARKER\r\n";
        return {text};
    }
    std::vector<std::string> commands = {"INFO\r\n", "USERFLAGS 3 1\r\n", "LANG ITA\r\n"};
    if (AslValue[0] != '\0') {
        commands.push_back(std::string("ASL ") + AslValue + "\r\n");
    }
    if (!CurrentSessionView().FirstTableShown()) {
        commands.emplace_back("EXLIST\r\n");
    }
    commands.push_back(std::string("LATEST-VERSION ") + VersionNumberText + " (LRN)\r\n");
    commands.emplace_back("ECHO START-MARKER\r\n");
    return commands;
}

int ReceiveThreadMain(const std::vector<std::string>& handshake, bool throughTunnel) {
    if (throughTunnel) {
        HttpTunnel* tunnel = DataTunnel;
        if (tunnel == nullptr) {
            return 0;
        }
        // The handshake replaces whatever an earlier session left queued and goes out with the
        // first poll.
        bool reset = true;
        for (const std::string& command : handshake) {
            tunnel->QueueCommand(command.c_str(), reset);
            reset = false;
        }
        tunnel->ReceiveLoop(HandleFeedNotice, &LastFeedTick);
        return 0;
    }
    TcpConnection* connection = DataConnection;
    if (connection == nullptr) {
        return 0;
    }
    for (const std::string& command : handshake) {
        connection->SendText(command.c_str());
    }
    connection->ReceiveLoop(HandleFeedNotice);
    connection->Close();
    return 0;
}

bool StartReceiveThread() {
    auto routine = [handshake = HandshakeCommands(), throughTunnel = UseTunnel](std::stop_token) {
        return ReceiveThreadMain(handshake, throughTunnel);
    };
    if (UseTunnel) {
        return DataTunnel != nullptr && DataTunnel->StartReceiveThread(routine);
    }
    if (DataConnection == nullptr) {
        return false;
    }
    return DataConnection->StartReceiveThread(routine);
}

bool RestartWatchdogTimer() {
    return platform::StartTimer(kWatchdogTimer, kWatchdogPeriodMs, WatchdogTick);
}
