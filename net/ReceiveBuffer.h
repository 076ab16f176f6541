// ReceiveBuffer: the bytes a connection has received from the data server and not framed yet.
// The receive thread appends into it without the lock (data + fill, at most capacity - fill
// bytes, then fill grows); the UI thread frames it (FrameFeedLines) with the lock held.
#pragma once

#include "platform/Lock.h"

// Size of a connection's buffer, and so the longest feed line (with its CR) that can be framed.
inline constexpr int kReceiveBufferSize = 60000;

class ReceiveBuffer {
public:
    // Allocates size zero-filled bytes with fill 0. When the allocation fails, or size is not
    // positive, the buffer has no storage: data is null and capacity 0, so that nothing can be
    // received into it and framing finds nothing. A secret buffer (the tunnel's: a response's
    // head names the session id, and it stands in the buffer until it is taken out) has pages of
    // its own, locked and left out of core dumps (platform::LockSecretMemory; a lock the system
    // refuses leaves them dump-excluded ordinary memory), wiped when the buffer goes.
    explicit ReceiveBuffer(int size, bool secret = false);
    virtual ~ReceiveBuffer();

    ReceiveBuffer(const ReceiveBuffer&) = delete;
    ReceiveBuffer& operator=(const ReceiveBuffer&) = delete;

    // Enters the buffer's lock; the owning thread may enter again (a nested loop on the UI
    // thread can frame while an outer pass is dispatching). Never fails.
    void Lock();
    // Leaves the lock once.
    void Unlock();

    // Forgets every byte held (fill 0) and the framing state (an oversized line being dropped, an
    // LF still expected); the storage is not touched. Receive loops call it when a connection
    // starts or ends.
    void Clear();

    char* data;
    int capacity;
    int fill;

    // Framing's own state, kept beside the bytes so that it survives between passes and so that a
    // nested pass continues where the outer one is:
    // - framed: bytes at the front already framed in the pass in progress (0 between passes);
    // - dropping: the buffer filled up without a complete line and was discarded; the rest of
    //   that line, up to and including its CR, is still to be dropped as it arrives;
    // - pendingLf: the last line framed ended with the last byte held, a CR, so an LF arriving
    //   next still belongs to that line's end.
    int framed;
    bool dropping;
    bool pendingLf;

private:
    platform::Lock lock_;
    // The storage's size as allocated (whole pages for a secret buffer), and whether it is locked.
    unsigned storage_ = 0;
    bool secret_ = false;
};
