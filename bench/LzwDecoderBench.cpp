// Unpacking compressed frames of about 2 KB and 30 KB of feed text (unescape, dictionary clear,
// decode), against zlib's inflate of the same text.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "feed/LzwDecoder.h"
#include "tests/unit/feed/LzwTestEncoder.h"

namespace {

// What a compressed line unpacks to: quote lines' records and market-table items.
std::string FeedText(size_t size) {
    // The seed is the size, so each size gives the same text on every run and results can be
    // compared. The generator's sequence is fixed by the C++ standard, and the plain remainder
    // below keeps it independent of the library's distributions.
    std::mt19937 engine(static_cast<unsigned>(size));
    auto random = [&engine](unsigned range) { return static_cast<unsigned>(engine() % range); };
    static const char kRecords[] = "rstudcpqfhgi";
    static const char kFolds[] = "@ABCDEFGHIKLMNP";
    static const char* const kNames[] = {"ALFA",    "BETA",       "GAMMA SPA",   "DELTA HOLDING",
                                         "EPSILON", "ZETA BANCA", "ETA ENERGIA", "TETA"};
    std::string text;
    while (text.size() < size) {
        // About one turn in four adds a table item such as "512B=BETA|"; the others add a quote
        // such as "a42Cr731D", with one to six records after the code.
        if (random(4) == 0) {
            text += std::to_string(100 + random(900));
            text += "ABC"[random(3)];
            text += '=';
            text += kNames[random(8)];
            text += '|';
            continue;
        }
        text += 'a';
        text += std::to_string(10 + random(90));
        text += "ABC"[random(3)];
        for (unsigned i = 0, n = 1 + random(6); i < n; ++i) {
            text += kRecords[random(12)];
            text += std::to_string(random(100000));
            text += kFolds[random(15)];
        }
    }
    // The last item usually runs past the size; the cut makes the length exact and may end the
    // text inside a record.
    text.resize(size);
    return text;
}

// One text in both packed forms, so that the two decoders are measured on the same content.
struct Frame {
    std::string text;
    std::string line;                 // "@" frame line
    std::vector<unsigned char> zlib;  // the same text for inflate
};

const Frame& FrameOf(size_t size) {
    // One slot for sizes below 10000 and one for the rest, each built on first use and then kept.
    // 2048 and 30000 get a slot each; a further size in the same range would be handed the text
    // already there.
    static Frame small, large;
    Frame& frame = size < 10000 ? small : large;
    if (frame.text.empty()) {
        frame.text = FeedText(size);
        frame.line = lzwtest::AtFrame(frame.text, 4096);
        // Room for the worst case first; compress2 then writes the real length back, and the
        // second resize cuts the buffer to it.
        uLongf length = compressBound(static_cast<uLong>(frame.text.size()));
        frame.zlib.resize(length);
        compress2(frame.zlib.data(), &length, reinterpret_cast<const Bytef*>(frame.text.data()),
                  static_cast<uLong>(frame.text.size()), Z_DEFAULT_COMPRESSION);
        frame.zlib.resize(length);
    }
    return frame;
}

void Report(benchmark::State& state, const Frame& frame, size_t compressed) {
    // Counts unpacked bytes, not compressed ones, so the throughput of both decoders has the same
    // measure.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.text.size()));
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["compressed"] = static_cast<double>(compressed);
}

void BM_UnpackFrameLine(benchmark::State& state) {
    // Fetched before the loop, so that building the text and packing it are not timed.
    const Frame& frame = FrameOf(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        int length = 0;
        char* text =
            UnpackFrameLine(frame.line.data(), static_cast<int>(frame.line.size()), &length);
        // The length is checked too, so a decode that stops early can't pass for a fast one.
        if (text == nullptr || static_cast<size_t>(length) != frame.text.size()) {
            state.SkipWithError("frame did not unpack");
            break;
        }
        benchmark::DoNotOptimize(text);
    }
    Report(state, frame, frame.line.size());
}
BENCHMARK(BM_UnpackFrameLine)->Arg(2048)->Arg(30000);

// One stream reused with inflateReset, the cheapest way to inflate many small messages.
void BM_ZlibInflate(benchmark::State& state) {
    const Frame& frame = FrameOf(static_cast<size_t>(state.range(0)));
    std::vector<unsigned char> output(frame.text.size() + 1);
    z_stream stream{};
    inflateInit(&stream);
    for (auto _ : state) {
        inflateReset(&stream);
        // inflate moves these pointers and counts as it works, so every pass sets them again. The
        // cast only satisfies the field's type; inflate doesn't write to its input.
        stream.next_in = const_cast<Bytef*>(frame.zlib.data());
        stream.avail_in = static_cast<uInt>(frame.zlib.size());
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        // Z_FINISH asks for the whole stream in one call, which needs an output buffer that holds
        // all the text; any other result means the frame was not fully inflated.
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    // Reached after a failed pass as well, since the loop is left by break, so the stream's memory
    // is released either way.
    inflateEnd(&stream);
    Report(state, frame, frame.zlib.size());
}
BENCHMARK(BM_ZlibInflate)->Arg(2048)->Arg(30000);

}  // namespace
