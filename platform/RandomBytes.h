// Random bytes from the operating system, for secrets the program draws for itself (the key of the
// keyed lists' hash). Implemented in platform/posix/RandomBytes.cpp.
#pragma once

#include <cstddef>

namespace platform {

// Fills the size bytes at data with random bytes from the system's source. Returns false when the
// source can't give them all (the bytes are then undefined); never blocks once the system's pool
// is ready.
bool FillRandomBytes(void* data, std::size_t size);

}  // namespace platform
