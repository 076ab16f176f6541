// The BMP reader and the resource loader. Little-endian fields are read one by one from the
// bytes, never through casts, and only after the range holding them has been checked.
#include "platform/BmpLoader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kLargestHeaderSize = 124;  // the fifth version of the header

// A view of the file's bytes, which it doesn't own. U16, U32 and S32 check nothing themselves, so
// a Has call covering the field must come before them.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool Has(std::size_t offset, std::size_t count) const {
        // Subtracting instead of adding offset and count keeps huge values from wrapping. With 10
        // bytes, offset 8 and count 4, the second test is 4 <= 2 and fails.
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
    }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(bytes_[at]) |
               (static_cast<std::uint32_t>(bytes_[at + 1]) << 8) |
               (static_cast<std::uint32_t>(bytes_[at + 2]) << 16) |
               (static_cast<std::uint32_t>(bytes_[at + 3]) << 24);
    }
    std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
};

// Writes index v at column x of stored row y of an 8- or 4-bit section, when it is inside.
void PutIndex(DibSection& dib, int x, int y, std::uint8_t v) {
    // DecodeRle relies on this clipping: its codes may carry x past the row's end, and those
    // pixels are dropped while decoding goes on.
    if (x < 0 || x >= dib.Width() || y < 0 || y >= dib.Height()) {
        return;
    }
    std::uint8_t* row = dib.Bits().data() + static_cast<std::size_t>(y) * dib.Stride();
    const auto ux = static_cast<std::size_t>(x);
    if (dib.BitCount() == 8) {
        row[ux] = v;
    } else if ((ux & 1) == 0) {
        // In a 4-bit row the even column is the high half of the byte and the odd column the low
        // half; the mask keeps the neighbour. Column 5 is the low half of byte 2.
        row[ux / 2] = static_cast<std::uint8_t>((row[ux / 2] & 0x0F) | (v << 4));
    } else {
        row[ux / 2] = static_cast<std::uint8_t>((row[ux / 2] & 0xF0) | (v & 0x0F));
    }
}

// Run-length codes of an 8- or 4-bit picture, rows bottom-up in stored order. Every step takes at
// least two bytes, so the loop ends with the data.
void DecodeRle(std::span<const std::uint8_t> data, DibSection& dib) {
    const bool four = dib.BitCount() == 4;
    int x = 0;
    int y = 0;
    std::size_t i = 0;
    // A code needs two bytes, so a single byte left over ends the loop. Reaching the section's
    // height ends it too, whatever data remains.
    while (i + 1 < data.size() && y < dib.Height()) {
        const std::uint8_t count = data[i];
        const std::uint8_t value = data[i + 1];
        i += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of value, high half first: count 3 with value
            // 0x5A writes 5, 10, 5.
            for (int k = 0; k < count; ++k, ++x) {
                const auto v =
                    four ? static_cast<std::uint8_t>(k % 2 == 0 ? value >> 4 : value & 15) : value;
                PutIndex(dib, x, y, v);
            }
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of picture
                return;
            case 2:  // move right and up
                // The two distances are a further pair of bytes that the loop condition hasn't
                // covered. Pixels jumped over keep what the section held.
                if (i + 1 >= data.size()) {
                    return;
                }
                x += data[i];
                y += data[i + 1];
                i += 2;
                break;
            default: {  // a run of single pixels, padded to a 16-bit boundary
                // Here value is 3 to 255, the number of pixels rather than bytes. Five 4-bit
                // pixels take (5 + 1) / 2 = 3 bytes, and the padding below makes that 4.
                const std::size_t bytes = four ? (value + 1u) / 2 : value;
                // The loop condition held before i moved by 2, so i is at most data.size() and the
                // subtraction can't wrap.
                if (bytes > data.size() - i) {
                    return;
                }
                for (int k = 0; k < value; ++k, ++x) {
                    const std::uint8_t b = data[i + static_cast<std::size_t>(four ? k / 2 : k)];
                    const auto v =
                        four ? static_cast<std::uint8_t>(k % 2 == 0 ? b >> 4 : b & 15) : b;
                    PutIndex(dib, x, y, v);
                }
                // If the data ends without the padding byte, i lands one past the end; the loop
                // condition then stops the decoding before anything is read.
                i += bytes + (bytes & 1);
                break;
            }
        }
    }
}

}  // namespace

std::unique_ptr<DibSection> ReadBmpFile(std::span<const std::uint8_t> file) {
    const Reader in(file);
    // The 4 bytes beyond the file header are the size field of the next header, which is read
    // below before that header's own length is known.
    if (!in.Has(0, kFileHeaderSize + 4) || file[0] != 'B' || file[1] != 'M') {
        return nullptr;
    }
    const std::uint32_t pixelOffset = in.U32(10);
    const std::size_t at = kFileHeaderSize;
    const std::uint32_t headerSize = in.U32(at);
    // Accepts 12, or 40 to 124. The Has test covers the whole header, so the field reads below
    // need no checks of their own.
    if ((headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize) ||
        headerSize > kLargestHeaderSize || !in.Has(at, headerSize)) {
        return nullptr;
    }

    BitmapInfoHeader header;
    std::size_t tableEntrySize = 4;
    // The core header has 16-bit unsigned sizes, so its height is never negative, and its colour
    // table has 3-byte entries instead of 4.
    if (headerSize == kCoreHeaderSize) {
        header.width = in.U16(at + 4);
        header.height = in.U16(at + 6);
        header.planes = in.U16(at + 8);
        header.bitCount = in.U16(at + 10);
        tableEntrySize = 3;
    } else {
        header.width = in.S32(at + 4);
        header.height = in.S32(at + 8);
        header.planes = in.U16(at + 12);
        header.bitCount = in.U16(at + 14);
        header.compression = in.U32(at + 16);
        header.sizeImage = in.U32(at + 20);
        header.xPelsPerMeter = in.S32(at + 24);
        header.yPelsPerMeter = in.S32(at + 28);
        header.clrUsed = in.U32(at + 32);
        header.clrImportant = in.U32(at + 36);
    }
    std::size_t tableAt = at + headerSize;

    ChannelMasks masks;
    if (header.compression == kBiBitfields) {
        if (header.bitCount != 16 && header.bitCount != 32) {
            return nullptr;
        }
        // The masks end the longer headers; after the short one they precede the table.
        std::size_t masksAt = at + kInfoHeaderSize;
        // The masks are at offset 54 in both cases. After a 40-byte header they lie outside the
        // range checked so far, so they need their own check, and the table moves from 54 to 66.
        // Header sizes 41 to 51 are too short to contain them.
        if (headerSize == kInfoHeaderSize) {
            if (!in.Has(tableAt, 12)) {
                return nullptr;
            }
            tableAt += 12;
        } else if (headerSize < kInfoHeaderSize + 12) {
            return nullptr;
        }
        masks = {in.U32(masksAt), in.U32(masksAt + 4), in.U32(masksAt + 8)};
    }

    std::array<RgbQuad, 256> colours{};
    std::size_t colourCount = 0;
    std::size_t tableBytes = 0;
    if (header.bitCount >= 1 && header.bitCount <= 8) {
        const std::size_t full = std::size_t{1} << header.bitCount;
        // Capping at the depth's full count keeps the loop inside colours: a 4-bit file claiming
        // 300 colours gets 16. A clrUsed of 0 means the full table.
        colourCount = header.clrUsed != 0 ? std::min<std::size_t>(header.clrUsed, full) : full;
        tableBytes = colourCount * tableEntrySize;
        if (!in.Has(tableAt, tableBytes)) {
            return nullptr;
        }
        for (std::size_t k = 0; k < colourCount; ++k) {
            // Entries are stored blue, green, red. A fourth byte, when there is one, is skipped
            // and set to 0.
            const std::uint8_t* e = file.data() + tableAt + k * tableEntrySize;
            colours[k] = RgbQuad{e[0], e[1], e[2], 0};
        }
    }

    // Pixels start where the file header says; a writer that left it 0 means right after the
    // table.
    std::size_t dataAt = pixelOffset != 0 ? pixelOffset : tableAt + tableBytes;
    // An offset equal to the file size passes and gives empty data; subspan needs this check, as a
    // larger offset is undefined behaviour.
    if (dataAt > file.size()) {
        return nullptr;
    }
    std::span<const std::uint8_t> data = file.subspan(dataAt);

    // Compression and depth must agree. A mismatched pair, such as kBiRle8 with 4 bits, is not
    // decoded here and goes to DibSection::Create with its compression unchanged.
    const bool rle = (header.compression == kBiRle8 && header.bitCount == 8) ||
                     (header.compression == kBiRle4 && header.bitCount == 4);
    if (rle && header.height < 0) {
        return nullptr;  // run-length pictures are bottom-up only
    }
    BitmapInfoHeader sectionHeader = header;
    // The section gets the 40-byte form of the header whichever form the file had; the masks
    // travel separately.
    sectionHeader.size = kInfoHeaderSize;
    // The section will hold decoded pixels, so it is created as a plain picture.
    if (rle) {
        sectionHeader.compression = kBiRgb;
    }
    std::unique_ptr<DibSection> dib =
        DibSection::Create(sectionHeader, std::span<const RgbQuad>(colours.data(), colourCount),
                           kDibRgbColours, masks);
    if (!dib) {
        return nullptr;
    }
    if (rle) {
        // Cuts off bytes that follow the picture. A size of 0, or one larger than the data there
        // is, is ignored and the decoder gets everything.
        if (header.sizeImage != 0 && header.sizeImage < data.size()) {
            data = data.first(header.sizeImage);
        }
        DecodeRle(data, *dib);
        return dib;
    }
    std::span<std::uint8_t> bits = dib->Bits();
    // Plain pixels must fill the section completely; bytes beyond that are ignored. Rows are
    // copied in stored order without flipping, because the section was created with the file's
    // signed height.
    if (data.size() < bits.size()) {
        return nullptr;
    }
    std::memcpy(bits.data(), data.data(), bits.size());
    return dib;
}

std::unique_ptr<DibSection> LoadBitmapResource(ResourceInstance instance, std::uint32_t id) {
    if (instance == nullptr) {
        return nullptr;
    }
    // The module is itself the lookup function. An id it lacks gives an empty span, which becomes
    // nullptr here.
    const std::span<const std::uint8_t> file = instance(id);
    return file.empty() ? nullptr : ReadBmpFile(file);
}

}  // namespace platform
