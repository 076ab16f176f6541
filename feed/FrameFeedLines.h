// FrameFeedLines: cuts the complete feed lines out of a ReceiveBuffer and hands each one, in
// order, to a sink (the feed dispatcher). Feed lines end with CR, optionally followed by one LF;
// a line that begins with "#" carries two binary header bytes after the "#" in which CR may occur.
// UI thread only.
#pragma once

#include "net/ReceiveBuffer.h"

// The line being dispatched, followed by a zero byte. Valid only during the sink's call; the sink
// may write into it (the dispatcher splits lines in place).
extern char FeedLineBuffer[kReceiveBufferSize];

// Receiver of framed lines: called with a line in FeedLineBuffer and its length (at least 1, the
// CR and any LF not included). A plain function pointer and its context, so that no call
// allocates.
struct FeedLineSink {
    void (*function)(void* context, char* line, int length) = nullptr;
    void* context = nullptr;

    void operator()(char* line, int length) const {
        if (function != nullptr) {
            function(context, line, length);
        }
    }
};

// Makes a sink that calls receiver(line, length); the receiver must outlive the sink.
template <typename Receiver>
FeedLineSink MakeFeedLineSink(Receiver& receiver) {
    return FeedLineSink{[](void* context, char* line, int length) {
                            (*static_cast<Receiver*>(context))(line, length);
                        },
                        &receiver};
}

// Frames every complete line of the buffer under its lock and calls dispatch for each non-empty
// one, with the lock held. Afterwards the buffer holds only the incomplete rest, at the front of
// its storage, with fill its length. A null buffer, or one without storage, frames nothing.
// One LF directly after a line's CR is part of the line's end, also when it arrives with the
// next receive; a further LF is an ordinary byte of the next line.
//
// A buffer that is full without a complete line cannot make progress (the receive loop can add
// nothing), so its bytes are discarded and the rest of that oversized line is dropped, up to and
// including its CR (and an LF directly after it), as it arrives; the line after it is framed
// normally. Nothing of the oversized line is dispatched.
void FrameFeedLines(ReceiveBuffer* buffer, FeedLineSink dispatch);
