// Fuzzes the framing of received bytes into feed lines: arbitrary bytes arrive in arbitrary
// pieces into buffers of several sizes, and every pass must dispatch what a plain model of the
// framing rules dispatches and leave the same bytes. Input: a capacity byte (0 for the
// connection's size), then pieces, each a length byte and that many bytes; length 0 restarts the
// buffer as a new receive loop does.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "feed/FrameFeedLines.h"

namespace {

// The rules written the plain way: remove each line, its CR and one LF from the front.
struct ModelFramer {
    explicit ModelFramer(int size) : capacity(size) {}

    void Clear() {
        held.clear();
        dropping = false;
        pendingLf = false;
    }

    size_t Receive(const uint8_t* bytes, size_t size) {
        const size_t taken = std::min(size, static_cast<size_t>(capacity) - held.size());
        held.append(reinterpret_cast<const char*>(bytes), taken);
        return taken;
    }

    // Removes the CR at position cr and everything before it, then one LF directly after it.
    void RemoveThrough(size_t cr) {
        held.erase(0, cr + 1);
        if (!held.empty() && held[0] == '\n') {
            held.erase(0, 1);
        } else if (held.empty()) {
            pendingLf = true;
        }
    }

    void Frame(std::vector<std::string>* lines) {
        while (!held.empty()) {
            if (pendingLf) {
                pendingLf = false;
                if (held[0] == '\n') {
                    held.erase(0, 1);
                    continue;
                }
            }
            if (dropping) {
                const size_t cr = held.find('\r');
                if (cr == std::string::npos) {
                    held.clear();
                    break;
                }
                dropping = false;
                RemoveThrough(cr);
                continue;
            }
            size_t from = 0;
            if (held[0] == '#') {
                if (held.size() < 3) {
                    break;
                }
                from = 3;
            }
            const size_t cr = held.find('\r', from);
            if (cr == std::string::npos) {
                break;
            }
            std::string line = held.substr(0, cr);
            RemoveThrough(cr);
            if (!line.empty()) {
                lines->push_back(line);
            }
        }
        if (capacity > 0 && held.size() == static_cast<size_t>(capacity)) {
            held.clear();
            dropping = true;
        }
    }

    int capacity;
    std::string held;
    bool dropping = false;
    bool pendingLf = false;
};

struct Checker {
    int capacity;
    std::vector<std::string> lines;

    void operator()(char* line, int length) {
        if (line != FeedLineBuffer || length <= 0 || length >= capacity || line[length] != '\0') {
            std::abort();
        }
        lines.emplace_back(line, static_cast<size_t>(length));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int capacity = data[0] == 0 ? kReceiveBufferSize : data[0];
    ReceiveBuffer buffer(capacity);
    ModelFramer model(buffer.capacity);
    Checker checker{buffer.capacity, {}};
    std::vector<std::string> expected;
    size_t position = 1;
    while (position < size) {
        const size_t length = data[position++];
        if (length == 0) {
            buffer.Clear();
            model.Clear();
            continue;
        }
        const size_t piece = std::min(length, size - position);
        // Received as the loop does: into data + fill, at most capacity - fill bytes.
        const size_t room = static_cast<size_t>(buffer.capacity - buffer.fill);
        const size_t taken = std::min(room, piece);
        std::memcpy(buffer.data + buffer.fill, data + position, taken);
        buffer.fill += static_cast<int>(taken);
        if (model.Receive(data + position, piece) != taken) {
            std::abort();
        }
        position += piece;

        checker.lines.clear();
        expected.clear();
        FrameFeedLines(&buffer, MakeFeedLineSink(checker));
        model.Frame(&expected);
        if (checker.lines != expected) {
            std::abort();
        }
        if (buffer.fill < 0 || buffer.fill >= buffer.capacity || buffer.framed != 0 ||
            model.held != std::string(buffer.data, static_cast<size_t>(buffer.fill)) ||
            model.dropping != buffer.dropping || model.pendingLf != buffer.pendingLf) {
            std::abort();
        }
    }
    return 0;
}
