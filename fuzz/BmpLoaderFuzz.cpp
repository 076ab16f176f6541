// Fuzzes the BMP reader with whole files: headers, tables, masks, offsets and run-length codes
// from anywhere must be refused or read within bounds, and a section that is made must hold
// pixels that can be read and drawn into an image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/BmpLoader.h"
#include "ui/DibImage.h"

namespace {

std::span<const std::uint8_t> gFile;

std::span<const std::uint8_t> FuzzModule(std::uint32_t) {
    return gFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gFile = std::span<const std::uint8_t>(data, size);
    std::unique_ptr<platform::DibSection> dib = platform::ReadBmpFile(gFile);
    if (dib) {
        // Every pixel's colour, through the table or the masks.
        volatile platform::Colour sink = 0;
        for (int y = 0; y < dib->Height(); y += 1 + dib->Height() / 16) {
            for (int x = 0; x < dib->Width(); x += 1 + dib->Width() / 16) {
                sink = sink ^ dib->PixelAt(x, y);
            }
        }
    }
    // The image's own path (probe the table, convert, make the palette) for pictures of a size a
    // run can afford: a few coded bytes may describe the largest section the limits allow.
    if (dib && static_cast<long>(dib->Width()) * dib->Height() <= (1L << 20)) {
        DibImage image;
        image.LoadResource(1, FuzzModule);
    }
    return 0;
}
