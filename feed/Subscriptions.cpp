// Handshake, subscriptions and watchdog.
#include "feed/Subscriptions.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "net/HttpTunnel.h"
#include "net/TcpConnection.h"
#include "platform/TickCount.h"
#include "session/LoginSequence.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"
#include "ui/QuoteListView.h"

KeyedList* SubscribedCodes = nullptr;
KeyedList* WantedCodes = nullptr;
std::int32_t SubscribeTickCount = 0;

void CreateSubscriptionSets() {
    delete SubscribedCodes;
    delete WantedCodes;
    SubscribedCodes = new KeyedList();
    WantedCodes = new KeyedList();
}

void SendCommand(const char* text) {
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
    if (DataConnection != nullptr) {
        DataConnection->SendText(text);
    }
}

void UnsubscribeAll() {
    SendCommand("YS-*\r\n");
}

std::vector<std::string> BuildSubscribeCommands(const std::vector<std::string>& removed,
                                                const std::vector<std::string>& added, char suffix,
                                                bool full) {
    std::vector<std::string> commands;
    // Each command is built in an area of 256 bytes: at most 255 characters with its CR LF.
    constexpr std::size_t kRoom = kMaxSubscribeCommand - 2;
    std::string command = full ? "AS-*" : "AS";
    bool firstOfFull = full;  // "AS-*" is followed by "," before the change text
    bool hasChange = false;
    bool inRemoved = false;
    bool inAdded = false;

    auto flush = [&] {
        commands.push_back(command + "\r\n");
        command = "AS";
        firstOfFull = false;
        hasChange = false;
        inRemoved = false;
        inAdded = false;
    };
    auto piece = [&](std::string_view code, bool adding) {
        std::string text;
        if (hasChange || firstOfFull) {
            text += ',';
        }
        if (adding ? !inAdded : !inRemoved) {
            text += adding ? '+' : '-';
        }
        text += code;
        if (adding) {
            text += suffix;
        }
        return text;
    };
    auto append = [&](std::string_view code, bool adding) {
        std::string text = piece(code, adding);
        if (command.size() + text.size() > kRoom && (hasChange || firstOfFull)) {
            flush();
            text = piece(code, adding);
        }
        if (command.size() + text.size() > kRoom) {
            return;  // a code that fits in no command can't be asked for; it is left out
        }
        command += text;
        hasChange = true;
        firstOfFull = false;
        (adding ? inAdded : inRemoved) = true;
    };

    for (const std::string& code : removed) {
        append(code, false);
    }
    for (const std::string& code : added) {
        append(code, true);
    }
    if (hasChange || firstOfFull) {
        commands.push_back(command + "\r\n");
    }
    return commands;
}

void Subscribe(bool full) {
    if (!IsConnected || SubscribedCodes == nullptr || WantedCodes == nullptr) {
        return;
    }
    if (full) {
        SubscribedCodes->Clear();
    }
    WantedCodes->Clear();
    if (DetailsInstrument != nullptr) {
        if (DetailsInstrument->Code() != nullptr) {
            WantedCodes->Append(DetailsInstrument->Code());
        }
    } else {
        const RowRange rows = VisibleRowRange();
        for (int row = rows.first; row < rows.end; ++row) {
            const Instrument* instrument = InstrumentAtRow(row);
            if (instrument != nullptr && instrument->Code() != nullptr) {
                WantedCodes->Append(instrument->Code());
            }
        }
    }

    std::vector<std::string> added;
    std::vector<std::string> removed;
    int index = -1;
    for (int i = 0; i < WantedCodes->Count(); ++i) {
        if (!SubscribedCodes->TryFind(WantedCodes->KeyAt(i), index)) {
            added.emplace_back(WantedCodes->KeyAt(i));
        }
    }
    for (int i = 0; i < SubscribedCodes->Count(); ++i) {
        if (!WantedCodes->TryFind(SubscribedCodes->KeyAt(i), index)) {
            removed.emplace_back(SubscribedCodes->KeyAt(i));
        }
    }
    if (added.empty() && removed.empty() && !full) {
        return;
    }
    std::swap(SubscribedCodes, WantedCodes);
    const char suffix = DetailsInstrument != nullptr ? '!' : '?';
    for (const std::string& command : BuildSubscribeCommands(removed, added, suffix, full)) {
        SendCommand(command.c_str());
    }
}

void WatchdogTick() {
    if (!IsConnected) {
        return;
    }
    const std::uint32_t silence = platform::GetTickCount() - LastFeedTick;
    if (silence > kSilenceLostMs && !IsLeaving) {
        platform::KillTimer(MainWindow, kWatchdogTimer);
        IsConnected = false;
        platform::PostMessage(MainWindow, WM_RECONNECT, 0, 0);
        SubscribeTickCount = 0;
    } else if (silence > kSilenceProbeMs) {
        SendCommand("?\r\n");
    }
    SubscribeTickCount = (SubscribeTickCount + 1) % kFullSubscribeTicks;
    Subscribe(SubscribeTickCount == 0);
}

std::vector<std::string> HandshakeCommands() {
    std::vector<std::string> commands = {"INFO\r\n", "USERFLAGS 3 1\r\n", "LANG ITA\r\n"};
    if (AslValue[0] != '\0') {
        commands.push_back(std::string("ASL ") + AslValue + "\r\n");
    }
    if (ViewMode == -1) {
        commands.emplace_back("EXLIST\r\n");
    }
    commands.push_back(std::string("LATEST-VERSION ") + VersionNumberText + " (LRN)\r\n");
    commands.emplace_back("ECHO START-MARKER\r\n");
    return commands;
}

int ReceiveThreadMain(platform::WindowHandle mainWindow, const std::vector<std::string>& handshake,
                      bool throughTunnel) {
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
        tunnel->ReceiveLoop(mainWindow, WM_FEED_DATA, &LastFeedTick);
        return 0;
    }
    TcpConnection* connection = DataConnection;
    if (connection == nullptr) {
        return 0;
    }
    for (const std::string& command : handshake) {
        connection->SendText(command.c_str());
    }
    connection->ReceiveLoop(mainWindow, WM_FEED_DATA);
    connection->Close();
    return 0;
}

bool StartReceiveThreadMain(platform::WindowHandle mainWindow) {
    auto routine = [mainWindow, handshake = HandshakeCommands(),
                    throughTunnel = UseTunnel](std::stop_token) {
        return ReceiveThreadMain(mainWindow, handshake, throughTunnel);
    };
    if (UseTunnel) {
        return DataTunnel != nullptr && DataTunnel->StartReceiveThread(routine);
    }
    if (DataConnection == nullptr) {
        return false;
    }
    return DataConnection->StartReceiveThread(routine);
}
