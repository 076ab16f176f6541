// ReceiveBuffer: storage, lock and reset of a connection's received bytes.
#include "net/ReceiveBuffer.h"

#include <new>

ReceiveBuffer::ReceiveBuffer(int size)
    : data(nullptr), capacity(0), fill(0), framed(0), dropping(false), pendingLf(false) {
    if (size <= 0) {
        return;
    }
    data = new (std::nothrow) char[static_cast<unsigned>(size)]();
    // Without storage capacity stays 0, so the receive loop's fill >= capacity test (0 >= 0)
    // counts as full and never writes through null.
    if (data != nullptr) {
        capacity = size;
    }
}

ReceiveBuffer::~ReceiveBuffer() {
    delete[] data;
}

void ReceiveBuffer::Lock() {
    lock_.Enter();
}

void ReceiveBuffer::Unlock() {
    lock_.Leave();
}

void ReceiveBuffer::Clear() {
    fill = 0;
    framed = 0;
    // Left set, this would discard the next connection's first line up to its CR.
    dropping = false;
    pendingLf = false;
}
