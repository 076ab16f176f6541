// The work of one hand-over of the receive buffer (kReceiveBufferSize bytes, the most a receive
// loop hands the UI thread at a time) as the session does it (HandleFeedNotice: the lines framed
// and dispatched, the answers held and sent together), for each kind of line a server may repeat
// without end: new instruments of a table, instruments of a full table, codes the table holds,
// new tables, search results, one exchange list, probes and echoes (answered over a loopback TCP
// connection that a peer drains), start markers (each subscribing 40 shown rows), server
// information, clock lines and server messages. Time per hand-over; the UI thread must never
// stall over 100 ms, so that is the figure to read.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "feed/FeedView.h"
#include "feed/FrameFeedLines.h"
#include "feed/Subscriptions.h"
#include "net/ReceiveBuffer.h"
#include "net/TcpConnection.h"
#include "platform/Socket.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SessionCommands.h"

namespace {

// A loopback listener whose accepted connection is read and thrown away on a thread of its own.
class DrainingPeer {
public:
    DrainingPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            char chunk[65536];
            while (fd >= 0 && ::recv(fd, chunk, sizeof chunk, 0) > 0) {
            }
            if (fd >= 0) {
                ::close(fd);
            }
        });
    }
    ~DrainingPeer() {
        thread_.join();
        ::close(listener_);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// A window that shows 40 rows of a table.
class ShownRows final : public FeedView {
public:
    ShownRows() {
        for (int i = 0; i < 40; ++i) {
            rows_.push_back(std::make_unique<Instrument>("11R" + std::to_string(i) + "=RIGA"));
        }
    }
    void ShowQuoteLine(const char*, int) override {}
    RowRange VisibleRows() override { return {0, static_cast<int>(rows_.size())}; }
    Instrument* RowInstrument(int row) override { return rows_[static_cast<size_t>(row)].get(); }
    Instrument* ShownDetailsInstrument() override { return nullptr; }
    bool RowsShownWithDetails() override { return false; }
    void ShowStartMarker() override {}
    void ShowConnectionInfo() override {}
    void ShowServerMessage(std::u16string_view) override {}
    void ShowSearchResults() override {}

private:
    std::vector<std::unique_ptr<Instrument>> rows_;
};

// Lines made by line(n) for n = first, first + 1, ..., each ended by CR LF, up to one hand-over.
std::string HandOver(const std::function<std::string(std::uint64_t)>& line, std::uint64_t first) {
    std::string bytes;
    for (std::uint64_t n = first;; ++n) {
        const std::string next = line(n) + "\r\n";
        if (bytes.size() + next.size() > static_cast<std::size_t>(kReceiveBufferSize)) {
            return bytes;
        }
        bytes += next;
    }
}

// SUBSET lines of about 1800 bytes of items code(n)=name, numbered on from first.
std::string ItemLines(const std::string& table, std::uint64_t first, const char* prefix) {
    std::string bytes;
    std::uint64_t n = first;
    for (;;) {
        std::string line = "SUBSET:" + table + ":";
        while (line.size() < 1800) {
            line += prefix + std::to_string(n) + "=TITOLO " + std::to_string(n) + "|";
            ++n;
        }
        line += "\r\n";
        if (bytes.size() + line.size() > static_cast<std::size_t>(kReceiveBufferSize)) {
            return bytes;
        }
        bytes += line;
    }
}

// The session's plain connection to the draining peer, live, with the window of 40 rows.
struct Scene {
    Scene() {
        platform::SocketLayerStartup(0x0101);
        ResetDataSession();
        CreateDataConnections();
        DataConnection->Connect(peer.Address().c_str());
        UseTunnel = false;
        IsConnected = true;
        SetFeedView(&view);
        CreateSubscriptionSets();
        ResetFeedState();
    }
    ~Scene() {
        ResetFeedState();
        SetFeedView(nullptr);
        IsConnected = false;
        DataConnection->Close();
        DeleteDataConnections();
        platform::SocketLayerCleanup();
    }

    // Hands bytes over as the receive loop does, and has the session handle them.
    void Dispatch(const std::string& bytes) {
        ReceiveBuffer* buffer = DataConnection->Buffer();
        std::memcpy(buffer->data, bytes.data(), bytes.size());
        buffer->fill = static_cast<int>(bytes.size());
        HandleFeedNotice(kFeedDataNotice);
    }

    DrainingPeer peer;
    ShownRows view;
};

// The instruments of table 0; 0 without one.
int TableCount() {
    const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(0));
    return table != nullptr ? table->Count() : 0;
}

// The kinds of hand-over; prepare(scene, n) makes the n-th one (untimed), reset what it needs.
struct Kind {
    const char* name;
    std::function<std::string(Scene&, std::uint64_t)> prepare;
};

const Kind& KindAt(std::int64_t index) {
    static const std::vector<Kind> kinds = {
        {"new instruments of one table",
         [](Scene&, std::uint64_t n) {
             if (TableCount() > kMaxTableInstruments - 3000) {
                 ReleaseTableList();  // a table with room, from empty to full
             }
             return ItemLines("Titoli", n * 100000, "11N");
         }},
        {"new instruments of a full table",
         [](Scene& scene, std::uint64_t n) {
             for (std::uint64_t more = 1; n == 0 && TableCount() < kMaxTableInstruments; ++more) {
                 scene.Dispatch(ItemLines("Titoli", 100000 * more, "11F"));
             }
             return ItemLines("Titoli", 1'000'000'000 + n * 100000, "11F");
         }},
        {"instruments the table holds",
         [](Scene& scene, std::uint64_t n) {
             const std::string bytes = ItemLines("Titoli", 0, "11D");
             if (n == 0) {
                 scene.Dispatch(bytes);
             }
             return bytes;
         }},
        {"new tables",
         [](Scene&, std::uint64_t n) {
             if (n % 8 == 0) {
                 ReleaseTableList();
             }
             return HandOver(
                 [](std::uint64_t t) {
                     return "SUBSET:Tabella " + std::to_string(t) + ":11T" + std::to_string(t) +
                            "=TITOLO";
                 },
                 n * 100000);
         }},
        {"search results",
         [](Scene&, std::uint64_t n) {
             if (n % 8 == 0) {
                 SearchResults.Clear();
             }
             std::string bytes = HandOver(
                 [](std::uint64_t r) {
                     return "ILIST:99:11S" + std::to_string(r) + "=RISULTATO{Borsa}|11S" +
                            std::to_string(r) + "B=RISULTATO B{Borsa}";
                 },
                 n * 100000);
             return bytes;
         }},
        {"one exchange list",
         [](Scene&, std::uint64_t) {
             std::string line = "EXLIST:";
             for (int i = 0; line.size() < kReceiveBufferSize - 40; ++i) {
                 const std::string n = std::to_string(i);
                 line.append("$").append(n).append("=Borsa ").append(n).append("|");
             }
             return line + "\r\n";
         }},
        {"probes",
         [](Scene&, std::uint64_t) { return HandOver([](std::uint64_t) { return "?"; }, 0); }},
        {"echoes",
         [](Scene&, std::uint64_t) { return HandOver([](std::uint64_t) { return "ECHO x"; }, 0); }},
        {"start markers",
         [](Scene&, std::uint64_t) {
             return HandOver([](std::uint64_t) { return "START-MARKER"; }, 0);
         }},
        {"server information",
         [](Scene&, std::uint64_t) {
             return HandOver([](std::uint64_t) { return "INFO: Server A"; }, 0);
         }},
        {"clock lines",
         [](Scene&, std::uint64_t) {
             return HandOver([](std::uint64_t) { return "TIME:20270103120000"; }, 0);
         }},
        {"server messages",
         [](Scene&, std::uint64_t) {
             return HandOver([](std::uint64_t) { return "SHOWMSG:Mercato chiuso"; }, 0);
         }},
    };
    return kinds[static_cast<std::size_t>(index)];
}

void BM_HandOver(benchmark::State& state) {
    const Kind& kind = KindAt(state.range(0));
    state.SetLabel(kind.name);
    Scene scene;
    std::uint64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string bytes = kind.prepare(scene, n++);
        state.ResumeTiming();
        scene.Dispatch(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kReceiveBufferSize);
}
BENCHMARK(BM_HandOver)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

}  // namespace
