// A running shell on the null window system for the shell, command, dispatcher and subscription
// tests: InitInstance with a fresh documents folder, a driven tick count, and the program's
// DataConnection connected to a loopback peer that plays the data server. Everything the
// program keeps between tests is put back in TearDown through the program's own operations.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "feed/Subscriptions.h"
#include "net/TcpConnection.h"
#include "platform/Documents.h"
#include "platform/Menu.h"
#include "platform/SingleInstance.h"
#include "platform/SystemTime.h"
#include "platform/TickCount.h"
#include "platform/Window.h"
#include "platform/null/NullMenu.h"
#include "platform/null/NullMessageBox.h"
#include "platform/null/NullWindowBackend.h"
#include "session/LoginSequence.h"
#include "tests/unit/net/LoopbackPeer.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

class RunningShell : public ::testing::Test {
protected:
    void SetUp() override {
        documents_ = std::filesystem::temp_directory_path() /
                     ("lirnato-shell-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(documents_);
        std::filesystem::create_directories(documents_);
        platform::SetDocumentsFolder(documents_);
        platform::SetTickCountForTesting(1'000'000);
        platform::ResetSystemTimeForTesting();
        platform::null::ResetMessageBoxes();
        platform::null::ResetMenus();
        ResetSessionValues();
        LastFeedTick = 0;
        ASSERT_EQ(InitInstance(false), 1);
        ASSERT_NE(DataConnection, nullptr);
    }

    void TearDown() override {
        if (DataConnection != nullptr) {
            DataConnection->StopReceiveThread();
        }
        ShowDetails(nullptr);
        if (platform::IsWindow(MainWindow)) {
            platform::DestroyWindow(MainWindow);
        }
        platform::null::RunUntilIdle();
        ReleaseTableList();
        ReleaseInstrumentList(CurrentTable);
        SearchResults.Clear();
        ExchangeList.Clear();
        StopSocketLayer();
        platform::ReleaseSingleInstance();
        EXPECT_TRUE(platform::ShutdownWindowSystem());
        platform::null::ResetMessageBoxes();
        platform::null::ResetMenus();
        platform::UseRealTickCount();
        platform::ResetSystemTimeForTesting();
        ResetSessionValues();
        std::error_code ignored;
        std::filesystem::remove_all(documents_, ignored);
    }

    // The DataConnection to the peer, as a session would have it.
    void ConnectPeer() {
        ASSERT_TRUE(DataConnection->Connect(peer_.Address().c_str()));
        ASSERT_TRUE(peer_.Accept());
    }

    // Hands a line to the dispatcher as the framing would: in a writable buffer, zero-ended.
    void Dispatch(const std::string& line) {
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        FeedDispatcher(MainWindow, buffer.data(), static_cast<int>(line.size()));
    }

    // Everything the program sent to the peer since the last call: a marker is sent after it
    // and the peer reads up to the marker (at most 5 s).
    std::string Sent() {
        static const std::string kMarker = "MARK-7f3e\r\n";
        SendCommand(kMarker.c_str());
        std::string got;
        char chunk[4096];
        while (got.size() < kMarker.size() ||
               got.compare(got.size() - kMarker.size(), kMarker.size(), kMarker) != 0) {
            pollfd fd{peer_.Accepted(), POLLIN, 0};
            if (::poll(&fd, 1, 5000) != 1) {
                ADD_FAILURE() << "no marker from the program";
                return got;
            }
            const ssize_t n = ::recv(peer_.Accepted(), chunk, sizeof chunk, 0);
            if (n <= 0) {
                ADD_FAILURE() << "the connection closed";
                return got;
            }
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got.substr(0, got.size() - kMarker.size());
    }

    // Writes the My Securities file.
    void WriteMySecurities(const std::string& content) {
        FILE* file = std::fopen(platform::MapDeviceFileName(MySecuritiesFile).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }

    // The TablesMenu's or ToolsMenu's item is enabled.
    static bool Enabled(platform::MenuHandle menu, std::uint32_t item,
                        platform::MenuFlags by = platform::MF_BYCOMMAND) {
        const std::uint32_t state = platform::GetMenuState(menu, item, by);
        return state != platform::kMenuError &&
               (state & (platform::MF_GRAYED | platform::MF_DISABLED)) == 0;
    }

    std::filesystem::path documents_;
    LoopbackPeer peer_;
};
