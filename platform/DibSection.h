// The small drawing layer under the program's bitmaps: device-independent bitmap sections of 1, 2,
// 4, 8, 16, 24 and 32 bits per pixel with their colour tables, logical palettes, memory contexts
// that hold a section while it is copied, and block copies between memory contexts and onto a
// window's paint context (platform/Paint.h). Plain memory only: no back-end is involved until a
// copy reaches a PaintContext, which then blits 32-bit pixels.
//
// Coordinates are logical: (0, 0) is the top-left pixel whatever the row order in memory.
// UI thread only, as all drawing; the objects themselves hold no locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/Paint.h"

namespace platform {

// One colour-table entry as a bitmap stores it.
struct RgbQuad {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
    friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};

constexpr Colour ColourOf(RgbQuad q) {
    return MakeColour(q.red, q.green, q.blue);
}
constexpr RgbQuad QuadOf(Colour c) {
    return RgbQuad{BlueOf(c), GreenOf(c), RedOf(c), 0};
}

// Compression values of a bitmap header.
inline constexpr std::uint32_t kBiRgb = 0;        // plain pixels
inline constexpr std::uint32_t kBiRle8 = 1;       // run-length coded, 8 bits per pixel
inline constexpr std::uint32_t kBiRle4 = 2;       // run-length coded, 4 bits per pixel
inline constexpr std::uint32_t kBiBitfields = 3;  // 16 or 32 bits with three channel masks

// Colour usage of a section's table: only the table's own colours are supported.
inline constexpr std::uint32_t kDibRgbColours = 0;

// The bitmap information header, field by field as stored (40 bytes on file).
struct BitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive: rows stored bottom-up; negative: top-down
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
    friend bool operator==(const BitmapInfoHeader&, const BitmapInfoHeader&) = default;
};

// Limits on what a section may be, so that no header can ask for unbounded memory.
inline constexpr int kMaxDibSide = 16384;
inline constexpr std::size_t kMaxDibBytes = 64u << 20;

// Bytes per row: rows are padded to whole 32-bit words.
std::size_t DibStride(int width, int bitCount);

// The three channel masks of a bit-field section, red, green, blue.
struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    friend bool operator==(const ChannelMasks&, const ChannelMasks&) = default;
};

// A device-independent bitmap section: the header it was made from, its colour table (bitmaps of
// at most 8 bits per pixel) and pixel memory that it owns, rows in the header's order.
class DibSection {
public:
    // Makes a zero-filled section. Supported: 1, 2, 4, 8 bits with a colour table of up to 2^bits
    // entries (colours beyond them are black), 16 and 32 bits plain (5-5-5 / 8-8-8) or with masks,
    // 24 bits plain; planes 1; usage kDibRgbColours. Returns nullptr for anything else, a width
    // or height of 0 or beyond kMaxDibSide, or pixels beyond kMaxDibBytes. The header's
    // sizeImage is filled in from what the section is, and clrUsed (0: all 2^bits entries) is
    // kept to the table's size; the table itself always has 2^bits entries.
    static std::unique_ptr<DibSection> Create(const BitmapInfoHeader& header,
                                              std::span<const RgbQuad> colours,
                                              std::uint32_t usage = kDibRgbColours,
                                              ChannelMasks masks = {});

    const BitmapInfoHeader& Header() const { return header_; }
    int Width() const { return header_.width; }
    int Height() const { return height_; }  // always positive
    bool TopDown() const { return header_.height < 0; }
    int BitCount() const { return header_.bitCount; }
    std::size_t Stride() const { return stride_; }
    const ChannelMasks& Masks() const { return masks_; }

    // The colour table (empty above 8 bits per pixel).
    std::span<const RgbQuad> ColourTable() const { return colours_; }
    // Replaces entries from first on; returns how many were set (none past the table's end).
    std::size_t SetColourTable(std::size_t first, std::span<const RgbQuad> colours);

    // The pixel memory, Stride() × Height() bytes, rows in memory order.
    std::span<std::uint8_t> Bits() { return bits_; }
    std::span<const std::uint8_t> Bits() const { return bits_; }

    // The colour of the pixel at logical (x, y); kInvalidColour outside the bitmap.
    Colour PixelAt(int x, int y) const;
    // Sets the pixel to the colour, or to the nearest colour of the table at 8 bits or fewer;
    // false outside the bitmap or for an invalid colour.
    bool SetPixel(int x, int y, Colour colour);

    // Sets the pixel to table index (at 8 bits or fewer); false outside the bitmap or the table.
    bool SetIndex(int x, int y, std::uint32_t index);

    // The table index nearest to the colour (exact match first, then least squared distance).
    std::uint32_t NearestIndex(Colour colour) const;

    // Row y (logical) as 32-bit 0x00RRGGBB words, count pixels from x on; the range is the
    // caller's to check.
    void ReadRow32(int x, int y, int count, std::uint32_t* out) const;

private:
    DibSection() = default;
    std::uint8_t* RowAt(int y);
    const std::uint8_t* RowAt(int y) const;
    std::uint32_t RawAt(const std::uint8_t* row, int x) const;
    void PutRaw(std::uint8_t* row, int x, std::uint32_t value);

    BitmapInfoHeader header_;
    int height_ = 0;
    std::size_t stride_ = 0;
    ChannelMasks masks_;
    std::vector<RgbQuad> colours_;
    std::vector<std::uint8_t> bits_;
};

// One entry of a logical palette.
struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

inline constexpr std::uint16_t kPaletteVersion = 0x300;

// A logical palette: the colours a picture wants a palette device to show.
class Palette {
public:
    // Returns nullptr for a version other than kPaletteVersion, no entries or more than 256.
    static std::unique_ptr<Palette> Create(std::uint16_t version,
                                           std::span<const PaletteEntry> entries);
    std::span<const PaletteEntry> Entries() const { return entries_; }

private:
    Palette() = default;
    std::vector<PaletteEntry> entries_;
};

// The stock palette every context starts with: the 20 static colours.
const Palette* DefaultPalette();

// A memory device context: holds one section at a time (none when new) and a palette (the default
// one when new). Selections return what was there before so that it can be put back; the context
// never owns what is selected, which must outlive the selection.
class MemoryContext {
public:
    MemoryContext() = default;
    MemoryContext(const MemoryContext&) = delete;
    MemoryContext& operator=(const MemoryContext&) = delete;

    DibSection* SelectBitmap(DibSection* bitmap);
    DibSection* Bitmap() const { return bitmap_; }

    // Returns the previous palette; a null palette selects the default one.
    const Palette* SelectPalette(const Palette* palette, bool forceBackground);
    const Palette* SelectedPalette() const { return palette_; }
    // Maps the selected palette into the device's: a memory context over a section is not a
    // palette device, so no entry is mapped and the result is 0.
    unsigned RealizePalette() { return 0; }

    // The colour at logical (x, y) of the selected section; kInvalidColour with none or outside.
    Colour GetPixel(int x, int y) const;

private:
    DibSection* bitmap_ = nullptr;
    const Palette* palette_ = DefaultPalette();
};

// Plain copy of size pixels from source's section at from to destination's section at to,
// converting colours (to the nearest table entry at 8 bits or fewer). The rectangle is clipped to
// both sections. Returns false when either context holds no section or the size is not positive.
bool BitBlt(MemoryContext& destination, Point to, Size size, const MemoryContext& source,
            Point from);

// The same onto a window's paint context, through its 32-bit blit; the source rectangle is
// clipped to the section. Returns false when the source holds no section, the size is not
// positive, nothing is left after clipping, or the paint context refuses the blit.
bool BitBlt(PaintContext& destination, Point to, Size size, const MemoryContext& source,
            Point from);

// Whether the paint context's device shows colours through a palette. The desktop's windows are
// true-colour, so this is false; the images keep their palettes for devices that would have one.
bool IsPaletteDevice(const PaintContext& context);

}  // namespace platform
