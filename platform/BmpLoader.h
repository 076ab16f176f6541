// The platform's image loader: a BMP file held in memory becomes a DIB section (platform/
// DibSection.h) of the file's own depth, colour table and row order, and bitmap resources are
// found by id in a resource module. Files come from anywhere, so every size and offset is checked
// against the bytes there are and the section's limits before anything is read or allocated.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/DibSection.h"

namespace platform {

// Reads a BMP file: the file header ("BM"), a core (12-byte) or information header (40 bytes or
// one of its longer versions), the colour table, and pixels of 1, 2, 4, 8, 16, 24 or 32 bits,
// plain, with channel masks (16 and 32 bits) or run-length coded (8 and 4 bits, bottom-up).
// Returns nullptr for anything else, a file cut short, or a picture beyond the section limits;
// a run-length picture whose codes run past its rows keeps what fits and leaves the rest 0.
std::unique_ptr<DibSection> ReadBmpFile(std::span<const std::uint8_t> file);

// A resource module, as a program instance holds one: the BMP file of a bitmap id, empty when
// the module has no bitmap of that id.
using ResourceInstance = std::span<const std::uint8_t> (*)(std::uint32_t id);

// Loads bitmap id of the module at its natural size and in its own colours. Returns nullptr for a
// null module, an id it doesn't hold, or a file ReadBmpFile refuses.
std::unique_ptr<DibSection> LoadBitmapResource(ResourceInstance instance, std::uint32_t id);

}  // namespace platform
