// FrameFeedLines: framing of received feed bytes into lines, one cursor per pass.
//
// The cursor (ReceiveBuffer::framed) lives in the buffer rather than in a local, and every value is
// read back from the buffer after each dispatch: a dispatch may run a nested loop in which
// the same buffer is framed again or cleared, and the outer pass must then neither dispatch a line
// twice nor move bytes that are gone. The unframed rest moves to the front once, at the end of the
// pass, instead of after every line.
#include "feed/FrameFeedLines.h"

#include <cstring>

char FeedLineBuffer[kReceiveBufferSize];

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
// A "#" line holds two header bytes after the "#" that may be CR; its CR is looked for after them.
constexpr int kFrameHeaderEnd = 3;

int Clamp(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

// Index of the first CR in data[from, end), or -1.
int FindCr(const char* data, int from, int end) {
    if (from >= end) {
        return -1;
    }
    const void* found = std::memchr(data + from, kCr, static_cast<size_t>(end - from));
    return found == nullptr ? -1 : static_cast<int>(static_cast<const char*>(found) - data);
}

// One LF directly after a CR belongs to the line ending; a second LF is the next line's byte.
int SkipLf(const char* data, int position, int fill) {
    return position < fill && data[position] == kLf ? position + 1 : position;
}

}  // namespace

void FrameFeedLines(ReceiveBuffer* buffer, FeedLineSink dispatch) {
    if (buffer == nullptr) {
        return;
    }
    buffer->Lock();
    for (;;) {
        char* data = buffer->data;
        const int fill = Clamp(buffer->fill, 0, buffer->capacity);
        const int position = Clamp(buffer->framed, 0, fill);
        if (data == nullptr || position >= fill) {
            break;
        }
        if (buffer->pendingLf) {
            // The transport may split CR LF between two receives; the LF must not become the
            // first byte of the next line (the dispatcher would ignore that line).
            buffer->pendingLf = false;
            if (data[position] == kLf) {
                buffer->framed = position + 1;
                continue;
            }
        }
        if (buffer->dropping) {
            const int cr = FindCr(data, position, fill);
            if (cr < 0) {
                buffer->framed = fill;
                break;
            }
            buffer->framed = SkipLf(data, cr + 1, fill);
            buffer->pendingLf = buffer->framed == fill && data[fill - 1] == kCr;
            buffer->dropping = false;
            continue;
        }
        int from = position;
        if (data[position] == '#') {
            if (fill - position < kFrameHeaderEnd) {
                break;
            }
            from = position + kFrameHeaderEnd;
        }
        const int cr = FindCr(data, from, fill);
        if (cr < 0) {
            break;
        }
        const int length = cr - position;
        buffer->framed = SkipLf(data, cr + 1, fill);
        buffer->pendingLf = buffer->framed == fill && data[fill - 1] == kCr;
        // Only a buffer larger than kReceiveBufferSize could hold a line that does not fit.
        if (length > 0 && length < kReceiveBufferSize) {
            std::memcpy(FeedLineBuffer, data + position, static_cast<size_t>(length));
            FeedLineBuffer[length] = '\0';
            dispatch(FeedLineBuffer, length);
        }
    }

    const int fill = Clamp(buffer->fill, 0, buffer->capacity);
    const int position = Clamp(buffer->framed, 0, fill);
    const int rest = fill - position;
    if (position > 0 && rest > 0) {
        std::memmove(buffer->data, buffer->data + position, static_cast<size_t>(rest));
    }
    buffer->fill = rest;
    buffer->framed = 0;
    if (rest > 0 && rest == buffer->capacity) {
        // Full without a complete line: the receive loop could add nothing and the connection
        // would stall for ever. Give up this line.
        buffer->fill = 0;
        buffer->dropping = true;
    }
    buffer->Unlock();
}
