// ReceiveBuffer: storage, lock and reset of a connection's received bytes.
#include "net/ReceiveBuffer.h"

#include <new>

#include "platform/DataProtection.h"

ReceiveBuffer::ReceiveBuffer(int size, bool secret)
    : data(nullptr), capacity(0), fill(0), framed(0), dropping(false), pendingLf(false) {
    if (size <= 0) {
        return;
    }
    constexpr std::size_t kPage = platform::kSecretAreaAlignment;
    const std::size_t bytes = static_cast<std::size_t>(size);
    if (secret) {
        // Whole pages, so that the lock and the dump exclusion cover every byte and nothing else.
        const std::size_t pages = (bytes + kPage - 1) / kPage * kPage;
        data = new (std::align_val_t{kPage}, std::nothrow) char[pages]();
        if (data != nullptr) {
            storage_ = static_cast<unsigned>(pages);
            secret_ = true;
            platform::LockSecretMemory(data, pages);  // refused: dump-excluded all the same
        }
    } else {
        data = new (std::nothrow) char[bytes]();
        storage_ = static_cast<unsigned>(bytes);
    }
    if (data != nullptr) {
        capacity = size;
    }
}

ReceiveBuffer::~ReceiveBuffer() {
    if (secret_) {
        platform::UnlockSecretMemory(data, storage_);  // wipes it first
        ::operator delete[](data, std::align_val_t{platform::kSecretAreaAlignment});
        return;
    }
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
