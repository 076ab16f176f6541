// Bitmap sections, palettes, memory contexts and block copies in plain memory.
#include "platform/DibSection.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace platform {

namespace {

// A channel of a mask: where it starts and how many bits it has (contiguous masks only).
struct Channel {
    // Count of zero bits below the channel, so shifting a masked pixel right by it brings the
    // channel down to bit 0.
    int shift = 0;
    int bits = 0;
    // Largest raw value the channel can hold, such as 31 for five bits. It stays 0 for an absent
    // channel, which Expand and Reduce test before they divide by it.
    std::uint32_t max = 0;
};

// Splits a mask into position and width: 0x03E0 gives shift 5, bits 5 and max 31. The bit count
// equals the width only for an unbroken run of ones, which is why Create refuses other masks.
Channel ChannelOf(std::uint32_t mask) {
    Channel c;
    // A zero mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so it
    // must leave before the shift below.
    if (mask == 0) {
        return c;
    }
    c.shift = std::countr_zero(mask);
    c.bits = std::popcount(mask);
    c.max = mask >> c.shift;
    return c;
}

bool IsContiguous(std::uint32_t mask) {
    if (mask == 0) {
        return false;
    }
    const std::uint32_t m = mask >> std::countr_zero(mask);
    // A run of ones starting at bit 0 shares no bit with its successor: 0x1F & 0x20 is 0, while
    // 0x5 & 0x6 leaves 4, so 0x5 is refused. A full 32-bit mask wraps to 0 when incremented and
    // still passes.
    return (m & (m + 1)) == 0;
}

// Scales one channel of a raw pixel to 0..255. A channel without a mask reads as 0.
std::uint8_t Expand(std::uint32_t raw, std::uint32_t mask) {
    const Channel c = ChannelOf(mask);
    if (c.max == 0) {
        return 0;
    }
    const std::uint32_t v = (raw & mask) >> c.shift;
    // Wide channels keep their top eight bits: a 10-bit 1023 becomes 255.
    if (c.bits >= 8) {
        return static_cast<std::uint8_t>(v >> (c.bits - 8));
    }
    // Adding half the divisor rounds to nearest, and full scale maps to full scale. In a 5-bit
    // channel 16 gives (4080 + 15) / 31 = 132, and 31 gives 255.
    return static_cast<std::uint8_t>((v * 255 + c.max / 2) / c.max);
}

// The inverse of Expand: scales an 8-bit value to the channel's width and moves it into place, so
// the three results can simply be ORed together.
std::uint32_t Reduce(std::uint8_t value, std::uint32_t mask) {
    const Channel c = ChannelOf(mask);
    if (c.max == 0) {
        return 0;
    }
    std::uint32_t v;
    if (c.bits >= 8) {
        v = static_cast<std::uint32_t>(value) << (c.bits - 8);
    } else {
        // The 127 rounds to nearest. For five bits 132 gives (4092 + 127) / 255 = 16, the value
        // that Expand turns into 132.
        v = (static_cast<std::uint32_t>(value) * c.max + 127) / 255;
    }
    return (v << c.shift) & mask;
}

// Bit 15 belongs to no channel here, so it is ignored on reading and written as 0.
constexpr ChannelMasks kMasks555{0x7C00, 0x03E0, 0x001F};
constexpr ChannelMasks kMasks888{0xFF0000, 0x00FF00, 0x0000FF};

}  // namespace

std::size_t DibStride(int width, int bitCount) {
    if (width <= 0 || bitCount <= 0) {
        return 0;
    }
    const auto bitsPerRow = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount);
    // Rounds the bits up to whole 32-bit words, then counts bytes: 3 pixels of 24 bits are 72
    // bits, hence 3 words or 12 bytes.
    return (bitsPerRow + 31) / 32 * 4;
}

std::unique_ptr<DibSection> DibSection::Create(const BitmapInfoHeader& header,
                                               std::span<const RgbQuad> colours,
                                               std::uint32_t usage, ChannelMasks masks) {
    // The side limits come before any arithmetic. They make the later negation of a top-down
    // height free of overflow and keep stride times height at 1 GiB or less, which a 32-bit size
    // can still hold.
    if (usage != kDibRgbColours || header.planes != 1 || header.width <= 0 ||
        header.width > kMaxDibSide || header.height == 0 || header.height < -kMaxDibSide ||
        header.height > kMaxDibSide) {
        return nullptr;
    }
    const int bits = header.bitCount;
    // The constructor is private, so std::make_unique can't be used. Every early return below
    // frees the half-built section through this pointer.
    std::unique_ptr<DibSection> dib(new DibSection);
    switch (bits) {
        case 1:
        case 2:
        case 4:
        case 8:
            if (header.compression != kBiRgb) {
                return nullptr;
            }
            // The table gets its full 2^bits entries however few the caller passed, because
            // ReadRow32 looks pixels up without a bounds check and any stored bit pattern must
            // find an entry.
            dib->colours_.assign(std::size_t{1} << bits, RgbQuad{});
            std::copy_n(colours.begin(), std::min(colours.size(), dib->colours_.size()),
                        dib->colours_.begin());
            break;
        case 24:
            if (header.compression != kBiRgb) {
                return nullptr;
            }
            break;
        case 16:
        case 32:
            // For plain pixels the masks argument is ignored and the standard layout is stored, so
            // later code handles both kinds through masks_ alone.
            if (header.compression == kBiRgb) {
                dib->masks_ = bits == 16 ? kMasks555 : kMasks888;
            } else if (header.compression == kBiBitfields) {
                // A mask must lie within the pixel: in a 16-bit section 0x1F0000 is contiguous but
                // refers to bits that are not stored.
                const std::uint32_t limit = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
                if (!IsContiguous(masks.red) || !IsContiguous(masks.green) ||
                    !IsContiguous(masks.blue) || masks.red > limit || masks.green > limit ||
                    masks.blue > limit) {
                    return nullptr;
                }
                dib->masks_ = masks;
            } else {
                return nullptr;
            }
            break;
        default:
            return nullptr;
    }
    dib->header_ = header;
    dib->height_ = header.height < 0 ? -header.height : header.height;
    dib->stride_ = DibStride(header.width, bits);
    const std::size_t total = dib->stride_ * static_cast<std::size_t>(dib->height_);
    // Tested before the allocation. 4096 x 4096 at 32 bits is exactly the limit and passes; one
    // more row fails.
    if (total > kMaxDibBytes) {
        return nullptr;
    }
    dib->bits_.assign(total, 0);
    dib->header_.sizeImage = static_cast<std::uint32_t>(total);
    // Above 8 bits the table is empty, so the count becomes 0. At 8 bits a header asking for 300
    // is cut to 256.
    dib->header_.clrUsed =
        static_cast<std::uint32_t>(std::min<std::size_t>(header.clrUsed, dib->colours_.size()));
    return dib;
}

// Pixels store indexes, so new entries recolour what is already drawn without touching the pixel
// memory. With 16 entries, eight colours from entry 10 on set only six.
std::size_t DibSection::SetColourTable(std::size_t first, std::span<const RgbQuad> colours) {
    // Keeps the subtraction below from wrapping round, and also covers sections without a table.
    if (first >= colours_.size()) {
        return 0;
    }
    const std::size_t n = std::min(colours.size(), colours_.size() - first);
    std::copy_n(colours.begin(), n, colours_.begin() + static_cast<std::ptrdiff_t>(first));
    return n;
}

// Turns a logical row into its place in memory: in a bottom-up section of height 4, row 0 is
// stored as row 3. y must already be in range, as nothing is checked here.
std::uint8_t* DibSection::RowAt(int y) {
    const int stored = TopDown() ? y : height_ - 1 - y;
    return bits_.data() + static_cast<std::size_t>(stored) * stride_;
}

const std::uint8_t* DibSection::RowAt(int y) const {
    const int stored = TopDown() ? y : height_ - 1 - y;
    return bits_.data() + static_cast<std::size_t>(stored) * stride_;
}

// Returns the pixel as stored: a table index at 8 bits or fewer, otherwise the bytes joined with
// the lowest first. ReadRow32 turns that into a colour. x is not checked.
std::uint32_t DibSection::RawAt(const std::uint8_t* row, int x) const {
    const auto ux = static_cast<std::size_t>(x);
    switch (header_.bitCount) {
        case 1:
        case 2:
        case 4: {
            const int bits = header_.bitCount;
            const std::size_t bit = ux * static_cast<std::size_t>(bits);
            // The leftmost pixel is in the byte's high bits.
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            // At 4 bits, x = 3 starts at bit 12: byte 1, shift 0, so the low half of that byte.
            return (row[bit / 8] >> shift) & ((1u << bits) - 1);
        }
        case 8:
            return row[ux];
        case 16:
            return static_cast<std::uint32_t>(row[2 * ux] | (row[2 * ux + 1] << 8));
        case 24:
            return static_cast<std::uint32_t>(row[3 * ux] | (row[3 * ux + 1] << 8) |
                                              (row[3 * ux + 2] << 16));
        default:
            // Each byte is widened to unsigned before shifting, since a top byte of 0x80 or more
            // would otherwise reach the sign bit of an int.
            return static_cast<std::uint32_t>(row[4 * ux]) |
                   (static_cast<std::uint32_t>(row[4 * ux + 1]) << 8) |
                   (static_cast<std::uint32_t>(row[4 * ux + 2]) << 16) |
                   (static_cast<std::uint32_t>(row[4 * ux + 3]) << 24);
    }
}

// The write side of RawAt, with the same layout for each depth. Bits of value that don't fit the
// pixel are dropped, and the caller checks x.
void DibSection::PutRaw(std::uint8_t* row, int x, std::uint32_t value) {
    const auto ux = static_cast<std::size_t>(x);
    switch (header_.bitCount) {
        case 1:
        case 2:
        case 4: {
            const int bits = header_.bitCount;
            const std::size_t bit = ux * static_cast<std::size_t>(bits);
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            const auto mask = static_cast<std::uint8_t>(((1u << bits) - 1) << shift);
            std::uint8_t& b = row[bit / 8];
            // Neighbours share the byte, so only this pixel's bits change: writing 0xA at x = 0 of
            // a 4-bit row turns 0x12 into 0xA2.
            b = static_cast<std::uint8_t>((b & ~mask) | ((value << shift) & mask));
            break;
        }
        case 8:
            row[ux] = static_cast<std::uint8_t>(value);
            break;
        case 16:
            row[2 * ux] = static_cast<std::uint8_t>(value);
            row[2 * ux + 1] = static_cast<std::uint8_t>(value >> 8);
            break;
        case 24:
            row[3 * ux] = static_cast<std::uint8_t>(value);
            row[3 * ux + 1] = static_cast<std::uint8_t>(value >> 8);
            row[3 * ux + 2] = static_cast<std::uint8_t>(value >> 16);
            break;
        default:
            for (std::size_t i = 0; i < 4; ++i) {
                row[4 * ux + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
            break;
    }
}

Colour DibSection::PixelAt(int x, int y) const {
    // ReadRow32 trusts its range, so the check has to happen here.
    if (x < 0 || y < 0 || x >= Width() || y >= height_) {
        return kInvalidColour;
    }
    std::uint32_t word;
    ReadRow32(x, y, 1, &word);
    return MakeColour(static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                      static_cast<std::uint8_t>(word));
}

bool DibSection::SetPixel(int x, int y, Colour colour) {
    // A colour with anything in its top eight bits is not a plain red, green and blue value and is
    // refused before it can be matched or packed.
    if (x < 0 || y < 0 || x >= Width() || y >= height_ || (colour & 0xFF000000u) != 0) {
        return false;
    }
    std::uint32_t raw;
    switch (header_.bitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
            // This searches the table on every call; code that sets many pixels does better to
            // remember the index and use SetIndex, as BitBlt does.
            raw = NearestIndex(colour);
            break;
        case 24:
            // Blue goes in the lowest byte, because 24-bit pixels are stored blue, green, red.
            raw = static_cast<std::uint32_t>(BlueOf(colour)) |
                  (static_cast<std::uint32_t>(GreenOf(colour)) << 8) |
                  (static_cast<std::uint32_t>(RedOf(colour)) << 16);
            break;
        default:
            raw = Reduce(RedOf(colour), masks_.red) | Reduce(GreenOf(colour), masks_.green) |
                  Reduce(BlueOf(colour), masks_.blue);
            break;
    }
    PutRaw(RowAt(y), x, raw);
    return true;
}

bool DibSection::SetIndex(int x, int y, std::uint32_t index) {
    // The table has exactly 2^bits entries, so an index that passes also fits the pixel. Above 8
    // bits the table is empty and every index is refused.
    if (x < 0 || y < 0 || x >= Width() || y >= height_ || index >= colours_.size()) {
        return false;
    }
    PutRaw(RowAt(y), x, index);
    return true;
}

std::uint32_t DibSection::NearestIndex(Colour colour) const {
    std::uint32_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        const RgbQuad& q = colours_[i];
        const int dr = int{q.red} - int{RedOf(colour)};
        const int dg = int{q.green} - int{GreenOf(colour)};
        const int db = int{q.blue} - int{BlueOf(colour)};
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison lets the lowest index win a tie. With black and white entries,
        // grey 128 is 49152 from black and 48387 from white, so white is chosen. The largest
        // distance, 195075, fits an int easily.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<std::uint32_t>(i);
            if (d == 0) {
                break;
            }
        }
    }
    return best;
}

// Brings every depth to one common form, which PixelAt and both block copies build on. The top
// byte of each word is 0, and BitBlt's colour cache depends on that.
void DibSection::ReadRow32(int x, int y, int count, std::uint32_t* out) const {
    const std::uint8_t* row = RowAt(y);
    const int bits = header_.bitCount;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t raw = RawAt(row, x + i);
        std::uint32_t word;
        if (bits <= 8) {
            const RgbQuad& q = colours_[raw];
            word = (std::uint32_t{q.red} << 16) | (std::uint32_t{q.green} << 8) | q.blue;
        } else if (bits == 24) {
            // The stored byte order already yields 0x00RRGGBB, so no conversion is needed.
            word = raw & 0xFFFFFF;
        } else {
            word = (std::uint32_t{Expand(raw, masks_.red)} << 16) |
                   (std::uint32_t{Expand(raw, masks_.green)} << 8) | Expand(raw, masks_.blue);
        }
        out[i] = word;
    }
}

std::unique_ptr<Palette> Palette::Create(std::uint16_t version,
                                         std::span<const PaletteEntry> entries) {
    if (version != kPaletteVersion || entries.empty() || entries.size() > 256) {
        return nullptr;
    }
    std::unique_ptr<Palette> palette(new Palette);
    // The entries are copied, so the caller's array may go away afterwards.
    palette->entries_.assign(entries.begin(), entries.end());
    return palette;
}

const Palette* DefaultPalette() {
    // Built on the first call and kept until the program ends. Every caller gets the same pointer
    // and must not delete it.
    static const std::unique_ptr<Palette> stock = [] {
        static constexpr std::array<PaletteEntry, 20> kStatic{{
            {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0},
            {0x80, 0x80, 0x00, 0}, {0x00, 0x00, 0x80, 0}, {0x80, 0x00, 0x80, 0},
            {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0}, {0xC0, 0xDC, 0xC0, 0},
            {0xA6, 0xCA, 0xF0, 0}, {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0},
            {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0}, {0x00, 0xFF, 0x00, 0},
            {0xFF, 0xFF, 0x00, 0}, {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0},
            {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0},
        }};
        return Palette::Create(kPaletteVersion, kStatic);
    }();
    return stock.get();
}

DibSection* MemoryContext::SelectBitmap(DibSection* bitmap) {
    return std::exchange(bitmap_, bitmap);
}

const Palette* MemoryContext::SelectPalette(const Palette* palette, bool) {
    // Null is replaced by the stock palette, so palette_ is never null and the returned pointer
    // can be handed straight back to restore it. The flag is ignored.
    return std::exchange(palette_, palette != nullptr ? palette : DefaultPalette());
}

Colour MemoryContext::GetPixel(int x, int y) const {
    return bitmap_ != nullptr ? bitmap_->PixelAt(x, y) : kInvalidColour;
}

namespace {

// Clips a copy of size from `from` in a source of sourceSize to `to` in a destination of
// destinationSize (none for an unbounded destination); false when nothing is left.
bool ClipCopy(Point& to, Size& size, Point& from, Size sourceSize, const Size* destinationSize) {
    if (size.width <= 0 || size.height <= 0) {
        return false;
    }
    // Clips one axis and moves the other rectangle's start by the same amount, so pixels stay
    // paired. From -3 to 10 with length 8 becomes from 0 to 13 with length 5.
    auto clip = [](int& start, int& other, int& length, int limit) {
        if (start < 0) {
            other -= start;
            length += start;
            start = 0;
        }
        // A start at or past the limit makes the length zero or negative. Later steps can only
        // shrink it, so one test at the end is enough.
        length = std::min(length, limit - start);
    };
    clip(from.x, to.x, size.width, sourceSize.width);
    clip(from.y, to.y, size.height, sourceSize.height);
    if (destinationSize != nullptr) {
        // Clipping to the destination moves the source start forward but shortens the length
        // equally, so the range stays inside the source bounds set above.
        clip(to.x, from.x, size.width, destinationSize->width);
        clip(to.y, from.y, size.height, destinationSize->height);
    }
    return size.width > 0 && size.height > 0;
}

}  // namespace

bool BitBlt(MemoryContext& destination, Point to, Size size, const MemoryContext& source,
            Point from) {
    DibSection* target = destination.Bitmap();
    const DibSection* origin = source.Bitmap();
    if (target == nullptr || origin == nullptr || size.width <= 0 || size.height <= 0) {
        return false;
    }
    const Size targetSize{target->Width(), target->Height()};
    if (!ClipCopy(to, size, from, Size{origin->Width(), origin->Height()}, &targetSize)) {
        return true;  // a copy that lands outside copies nothing, as on the device
    }
    std::vector<std::uint32_t> row(static_cast<std::size_t>(size.width));
    // Pictures repeat colours: a small direct-mapped cache of colour to table index keeps the
    // nearest-colour search to once per colour.
    const bool indexed = target->BitCount() <= 8;
    // ReadRow32 leaves the top byte 0, so this filler can't equal a real pixel and an unused slot
    // never matches.
    std::vector<std::uint32_t> cachedWord(indexed ? 4096 : 0, 0xFFFFFFFF);
    std::vector<std::uint32_t> cachedIndex(cachedWord.size(), 0);
    for (int y = 0; y < size.height; ++y) {
        origin->ReadRow32(from.x, from.y + y, size.width, row.data());
        for (int x = 0; x < size.width; ++x) {
            const std::uint32_t w = row[static_cast<std::size_t>(x)];
            const Colour colour =
                MakeColour(static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 8),
                           static_cast<std::uint8_t>(w));
            if (!indexed) {
                target->SetPixel(to.x + x, to.y + y, colour);
                continue;
            }
            // Folds the upper 12 bits onto the lower 12 so that red counts too: 0x123456 gives
            // 0x456 ^ 0x123 = 0x575.
            const std::size_t slot = (w ^ (w >> 12)) & 4095;
            // The whole word is compared, so two colours sharing a slot only cost another search
            // and can't give a wrong index. The cache lasts for one call, during which the table
            // doesn't change.
            if (cachedWord[slot] != w) {
                cachedWord[slot] = w;
                cachedIndex[slot] = target->NearestIndex(colour);
            }
            target->SetIndex(to.x + x, to.y + y, cachedIndex[slot]);
        }
    }
    return true;
}

bool BitBlt(PaintContext& destination, Point to, Size size, const MemoryContext& source,
            Point from) {
    const DibSection* origin = source.Bitmap();
    if (origin == nullptr) {
        return false;
    }
    // With no destination size, only the source limits the copy, and the target point may stay
    // negative. Unlike the copy between memory contexts, an empty result counts as failure here.
    if (!ClipCopy(to, size, from, Size{origin->Width(), origin->Height()}, nullptr)) {
        return false;
    }
    // Allocated after clipping, so the size is positive and no larger than the section. Rows are
    // packed without padding, top row first whatever the section's own order.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) *
                                      static_cast<std::size_t>(size.height));
    for (int y = 0; y < size.height; ++y) {
        origin->ReadRow32(
            from.x, from.y + y, size.width,
            pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width));
    }
    return destination.Blit(to, ImageView{size.width, size.height, pixels, false});
}

bool IsPaletteDevice(const PaintContext&) {
    return false;
}

}  // namespace platform
