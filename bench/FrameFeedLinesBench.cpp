// Framing a full receive buffer of feed lines, against the ceiling of scanning it for CR and
// moving it once, and against moving the unframed rest after every line.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "feed/FrameFeedLines.h"

namespace {

// Quote lines of 20 to 120 bytes ended by CR LF (some by CR alone), control lines, and one "#"
// frame in twenty, whose binary header may hold CR; filled up to kReceiveBufferSize with an
// incomplete line at the end, as a receive loop leaves it.
std::string FeedBytes() {
    std::mt19937 engine(42);
    auto random = [&engine](unsigned range) { return static_cast<unsigned>(engine() % range); };
    static const char kRecords[] = "rstudcpqfhgi";
    static const char kFolds[] = "@ABCDEFGHIKLMNP";
    std::string bytes;
    while (bytes.size() < static_cast<size_t>(kReceiveBufferSize)) {
        std::string line;
        const unsigned kind = random(20);
        const size_t length = 20 + random(101);
        if (kind == 0) {
            line += '#';
            line += static_cast<char>(random(2) == 0 ? '\r' : 'Q');
            line += static_cast<char>(random(256));
            while (line.size() < length) {
                char byte = static_cast<char>(random(256));
                line += byte == '\r' ? '\\' : byte;
            }
        } else if (kind == 1) {
            line += random(2) == 0 ? "REFRESH-BEGIN" : "?";
        } else {
            line += 'a';
            line += std::to_string(10 + random(90));
            line += "ABC"[random(3)];
            while (line.size() < length) {
                line += kRecords[random(12)];
                line += std::to_string(random(100000));
                line += kFolds[random(15)];
            }
            line.resize(length);
        }
        bytes += line;
        bytes += random(4) == 0 ? "\r" : "\r\n";
    }
    bytes.resize(static_cast<size_t>(kReceiveBufferSize));
    return bytes;
}

const std::string& Bytes() {
    static const std::string bytes = FeedBytes();
    return bytes;
}

struct Counter {
    long long lines = 0;
    long long bytes = 0;
    void operator()(char* line, int length) {
        ++lines;
        bytes += length;
        benchmark::DoNotOptimize(line);
    }
};

void Report(benchmark::State& state, long long lines) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kReceiveBufferSize);
    state.counters["lines"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

// Every pass starts by refilling the buffer, as the receive loop does; that copy is in all three.
void BM_FrameFeedLines(benchmark::State& state) {
    ReceiveBuffer buffer(kReceiveBufferSize);
    Counter counter;
    for (auto _ : state) {
        std::memcpy(buffer.data, Bytes().data(), Bytes().size());
        buffer.Clear();
        buffer.fill = kReceiveBufferSize;
        FrameFeedLines(&buffer, MakeFeedLineSink(counter));
        benchmark::DoNotOptimize(buffer.fill);
    }
    Report(state, counter.lines);
}
BENCHMARK(BM_FrameFeedLines);

// The least any framing does: find every CR with memchr and move the whole buffer once.
void BM_MemchrMemmoveCeiling(benchmark::State& state) {
    std::vector<char> data(static_cast<size_t>(kReceiveBufferSize));
    std::vector<char> moved(data.size());
    long long lines = 0;
    for (auto _ : state) {
        std::memcpy(data.data(), Bytes().data(), Bytes().size());
        const char* position = data.data();
        const char* end = data.data() + data.size();
        while (const void* cr = std::memchr(position, '\r', static_cast<size_t>(end - position))) {
            position = static_cast<const char*>(cr) + 1;
            ++lines;
        }
        std::memmove(moved.data(), data.data(), data.size());
        benchmark::DoNotOptimize(moved.data());
    }
    Report(state, lines);
}
BENCHMARK(BM_MemchrMemmoveCeiling);

// Framing that removes each line by moving the rest of the buffer to the front (quadratic).
void BM_MoveRestAfterEveryLine(benchmark::State& state) {
    std::vector<char> data(static_cast<size_t>(kReceiveBufferSize));
    std::vector<char> line(data.size());
    Counter counter;
    for (auto _ : state) {
        std::memcpy(data.data(), Bytes().data(), Bytes().size());
        int fill = kReceiveBufferSize;
        while (fill > 0) {
            const int from = data[0] == '#' ? 3 : 0;
            if (fill < from) {
                break;
            }
            const void* cr =
                std::memchr(data.data() + from, '\r', static_cast<size_t>(fill - from));
            if (cr == nullptr) {
                break;
            }
            const int n = static_cast<int>(static_cast<const char*>(cr) - data.data());
            std::memcpy(line.data(), data.data(), static_cast<size_t>(n));
            line[static_cast<size_t>(n)] = '\0';
            fill -= n + 1;
            std::memmove(data.data(), data.data() + n + 1, static_cast<size_t>(fill));
            if (fill > 0 && data[0] == '\n') {
                --fill;
                std::memmove(data.data(), data.data() + 1, static_cast<size_t>(fill));
            }
            if (n > 0) {
                counter(line.data(), n);
            }
        }
        benchmark::DoNotOptimize(fill);
    }
    Report(state, counter.lines);
}
BENCHMARK(BM_MoveRestAfterEveryLine);

}  // namespace
