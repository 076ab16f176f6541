// Bitmap images: loading a resource into a DIB section with colour table and palette, drawing it
// through a memory context, and the program's six images.
#include "ui/DibImage.h"

#include <algorithm>
#include <vector>

using platform::BitmapInfoHeader;
using platform::DibSection;
using platform::MemoryContext;
using platform::Palette;
using platform::PaletteEntry;
using platform::RgbQuad;

namespace {

// One running index n places 10 + 216 + 20 + 10 = 256 entries, so the four steps must keep their
// order and sizes. An extra entry would write past the array, and a missing one would shift the
// last ten colours away from the top end, where MakePalette looks for them.
constexpr std::array<RgbQuad, 256> MakeDefaultColourTable() {
    // Red, green, blue of the static colours at both ends.
    constexpr std::uint8_t kFirst[10][3] = {
        {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
        {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
        {0xC0, 0xDC, 0xC0}, {0xA6, 0xCA, 0xF0}};
    constexpr std::uint8_t kLast[10][3] = {
        {0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4}, {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00},
        {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF},
        {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
    std::array<RgbQuad, 256> table{};
    std::size_t n = 0;
    for (const auto& c : kFirst) {
        // The rows are written red first while RgbQuad takes blue first, so the indices run
        // backwards: {0x80, 0x00, 0x00} becomes blue 0, green 0, red 0x80.
        table[n++] = RgbQuad{c[2], c[1], c[0], 0};
    }
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                // Blue changes fastest, which gives index 10 + 36r + 6g + b. For r = 1, g = 2, b =
                // 3 that is entry 61 with red 51, green 102, blue 153; 5 * 51 = 255 reaches full
                // intensity exactly.
                table[n++] =
                    RgbQuad{static_cast<std::uint8_t>(b * 51), static_cast<std::uint8_t>(g * 51),
                            static_cast<std::uint8_t>(r * 51), 0};
            }
        }
    }
    for (int k = 1; k <= 20; ++k) {
        // Dividing by 21 rather than 20 keeps black and white out of the ramp, as the cube already
        // holds both: the greys run from 12 (k = 1) to 242 (k = 20).
        const auto v = static_cast<std::uint8_t>(k * 255 / 21);
        table[n++] = RgbQuad{v, v, v, 0};
    }
    for (const auto& c : kLast) {
        table[n++] = RgbQuad{c[2], c[1], c[0], 0};
    }
    return table;
}

PaletteEntry EntryOf(const RgbQuad& q) {
    return PaletteEntry{q.red, q.green, q.blue, 0};
}

}  // namespace

const std::array<RgbQuad, 256> DefaultColourTable = MakeDefaultColourTable();

int ColourCountFor(int bitsPerPixel, std::uint32_t compression) {
    switch (bitsPerPixel) {
        case 1:
            return 2;
        case 2:
            return 4;
        case 4:
            return 16;
        case 8:
            return 256;
        case 16:
        case 32:
            // With masks the three entries are the red, green and blue bit masks, not colours.
            // LoadResource passes kBiRgb, so its 16 and 32 bit images get 0 here, as 24 bit ones
            // do by the default case.
            return compression == platform::kBiBitfields ? 3 : 0;
        default:
            return 0;
    }
}

int ProbeColourTable(MemoryContext& context, int first, int wanted, RgbQuad* out) {
    DibSection* dib = context.Bitmap();
    if (dib == nullptr || dib->BitCount() > 8 || first < 0 || wanted <= 0 || out == nullptr) {
        return 0;
    }
    const int bits = dib->BitCount() * dib->Header().planes;
    const int full = 1 << bits;
    int count = dib->Header().clrUsed != 0 ? static_cast<int>(dib->Header().clrUsed) : full;
    // Indices past the depth's last one can't be stored in a pixel, so first shortens the run: at
    // 4 bits, first 10 and wanted 20 leave 16 - 10 = 6 entries at most.
    count = std::min({count, wanted, full - first});
    if (count <= 0) {
        return 0;
    }
    // The first byte of the data holds the first stored row's leftmost pixel: the bottom row of
    // a bottom-up section, the top row of a top-down one.
    std::uint8_t& firstByte = dib->Bits()[0];
    const std::uint8_t kept = firstByte;
    const int shift = 8 - bits;
    // The leftmost pixel sits in the high bits of the byte. At 4 bits the shift is 4 and the mask
    // 0xF0, so index 5 is written as 0x50 and the neighbour in the low half stays; at 8 bits the
    // pixel is the whole byte.
    const auto mask = static_cast<std::uint8_t>(((1u << bits) - 1) << shift);
    const int y = dib->TopDown() ? 0 : dib->Height() - 1;
    for (int i = 0; i < count; ++i) {
        firstByte = static_cast<std::uint8_t>((kept & ~mask) | ((first + i) << shift));
        const platform::Colour c = context.GetPixel(0, y);
        out[i] = RgbQuad{platform::BlueOf(c), platform::GreenOf(c), platform::RedOf(c), 0};
    }
    // The section's own pixels served as the scratch area, so without this the image would keep
    // the last probed index in that corner.
    firstByte = kept;
    return count;
}

DibImage::DibImage() = default;

DibImage::~DibImage() {
    Release();
}

bool DibImage::LoadResource(std::uint32_t id, platform::ResourceInstance instance) {
    // Released before the load is tried, so a failed load also loses the former image. It also
    // zeroes the colours, on which the table reading below relies.
    Release();
    std::unique_ptr<DibSection> loaded = platform::LoadBitmapResource(instance, id);
    if (!loaded) {
        return false;
    }
    const int width = loaded->Width();
    const int height = loaded->Height();  // its absolute value: held bottom-up
    const int bitCount = loaded->BitCount();

    // clrUsed stays 0 from this clearing, which in a DIB header means the full table for the
    // depth.
    header_ = BitmapInfoHeader{};
    header_.size = 40;
    header_.width = width;
    header_.height = height;
    header_.planes = 1;
    header_.bitCount = static_cast<std::uint16_t>(bitCount);
    header_.compression = platform::kBiRgb;
    header_.sizeImage = static_cast<std::uint32_t>(platform::DibStride(width, bitCount) *
                                                   static_cast<std::size_t>(height));
    colourCount_ = ColourCountFor(bitCount, header_.compression);

    if (colourCount_ != 0) {
        MemoryContext probe;
        probe.SelectBitmap(loaded.get());
        // A resource with fewer colours fills only the front of the table: with 200 used at 8
        // bits, entries 200 to 255 stay black from Release. The default table steps in only when
        // nothing at all was read.
        const int read = ProbeColourTable(probe, 0, colourCount_, colours_.data());
        probe.SelectBitmap(nullptr);
        if (read == 0) {
            std::copy_n(DefaultColourTable.begin(), std::min(colourCount_, 256), colours_.begin());
        }
    }

    image_ = DibSection::Create(
        header_, std::span<const RgbQuad>(colours_.data(), static_cast<std::size_t>(colourCount_)),
        colourUsage_);
    if (!image_) {
        // The header and the colour count are already set by now, so they are cleared again to
        // keep Width, Height and ColourCount in step with the empty image.
        Release();
        return false;
    }
    bits_ = image_->Bits().data();
    // Needs image_, whose table it probes, and must come before the copy, which selects the
    // palette into both contexts.
    MakePalette();

    MemoryContext from;
    MemoryContext to;
    DibSection* fromBefore = from.SelectBitmap(loaded.get());
    DibSection* toBefore = to.SelectBitmap(image_.get());
    const Palette* fromPalette = nullptr;
    const Palette* toPalette = nullptr;
    if (palette_) {
        fromPalette = from.SelectPalette(palette_.get(), false);
        toPalette = to.SelectPalette(palette_.get(), false);
        from.RealizePalette();
        to.RealizePalette();
    }
    platform::BitBlt(to, {0, 0}, {width, height}, from, {0, 0});
    // Both sections are taken out again before the contexts end, and loaded is freed on return;
    // from here on the image lives in image_ alone.
    from.SelectBitmap(fromBefore);
    to.SelectBitmap(toBefore);
    if (palette_) {
        from.SelectPalette(fromPalette, false);
        to.SelectPalette(toPalette, false);
    }
    return true;
}

void DibImage::MakePalette() {
    std::unique_ptr<Palette> made;
    if (colourCount_ != 0) {
        std::array<RgbQuad, 256> read{};
        MemoryContext context;
        context.SelectBitmap(image_.get());
        const int n = ProbeColourTable(context, 0, colourCount_, read.data());
        context.SelectBitmap(nullptr);
        if (n > 0) {
            // Sized by the full colour count, not by n, so palette indices match pixel values;
            // entries that couldn't be read stay black.
            std::vector<PaletteEntry> entries(static_cast<std::size_t>(colourCount_));
            for (int i = 0; i < n; ++i) {
                entries[static_cast<std::size_t>(i)] = EntryOf(read[static_cast<std::size_t>(i)]);
            }
            made = Palette::Create(platform::kPaletteVersion, entries);
        }
    }
    if (!made) {
        // The default palette: both ends of the default table, as many as the depth can show.
        std::vector<PaletteEntry> entries;
        // One from each end gives black and white for 2 colours; eight from each end give entries
        // 0 to 7 and 248 to 255 for 16. A count of 0, as for true colour, falls to 128 and so
        // takes the whole table.
        const std::size_t half = colourCount_ >= 1 && colourCount_ <= 2    ? 1
                                 : colourCount_ >= 3 && colourCount_ <= 16 ? 8
                                                                           : 128;
        for (std::size_t i = 0; i < half; ++i) {
            entries.push_back(EntryOf(DefaultColourTable[i]));
        }
        for (std::size_t i = 256 - half; i < 256; ++i) {
            entries.push_back(EntryOf(DefaultColourTable[i]));
        }
        made = Palette::Create(platform::kPaletteVersion, entries);
    }
    palette_.reset();
    // May leave palette_ empty if creation failed, which is why LoadResource and DrawAt test it
    // before selecting.
    palette_ = std::move(made);
}

void DibImage::ReleaseDrawContext() {
    if (!drawContext_) {
        return;
    }
    // The image's section and palette must leave the context before it is destroyed. A null
    // previousPalette_ means none was noted to put back, as on a target without a palette.
    drawContext_->SelectBitmap(previousBitmap_);
    if (previousPalette_ != nullptr) {
        drawContext_->SelectPalette(previousPalette_, false);
    }
    drawContext_.reset();
    previousBitmap_ = nullptr;
    previousPalette_ = nullptr;
}

bool DibImage::DrawAt(platform::PaintContext& target, platform::Point point, bool forceBackground) {
    if (!image_) {
        return false;
    }
    ReleaseDrawContext();
    drawContext_ = std::make_unique<MemoryContext>();
    previousBitmap_ = drawContext_->SelectBitmap(image_.get());
    // The desktop's windows are true-colour; a palette would be selected into a palette device
    // here (as a background palette with forceBackground) and realised before the copy.
    if (palette_ && platform::IsPaletteDevice(target)) {
        previousPalette_ = drawContext_->SelectPalette(palette_.get(), forceBackground);
        drawContext_->RealizePalette();
    }
    const bool copied =
        platform::BitBlt(target, point, {header_.width, header_.height}, *drawContext_, {0, 0});
    // The context lasts for one draw only, so image_ isn't left selected between calls.
    ReleaseDrawContext();
    return copied;
}

void DibImage::Release() {
    // Has to come first: a remaining drawing context would still have image_ and palette_ selected
    // while they are destroyed.
    ReleaseDrawContext();
    image_.reset();
    palette_.reset();
    header_ = BitmapInfoHeader{};
    colours_.fill(RgbQuad{});
    bits_ = nullptr;
    colourCount_ = 0;
    colourUsage_ = platform::kDibRgbColours;
}

platform::Colour DibImage::PixelAt(int x, int y) const {
    return image_ ? image_->PixelAt(x, y) : platform::kInvalidColour;
}

// These start empty, so DrawAt returns false on them until LoadProgramImages has run.
DibImage SplashImage;
DibImage LogoImage;
DibImage UpImage;
DibImage DownImage;
DibImage StableImage;
DibImage BlankImage;

bool LoadProgramImages() {
    bool all = true;
    // The call stands left of && so that it runs even after an earlier failure; with all first,
    // one missing bitmap would skip the rest.
    all = SplashImage.LoadResource(IDB_SPLASH) && all;
    all = LogoImage.LoadResource(IDB_LOGO) && all;
    all = UpImage.LoadResource(IDB_TREND_UP) && all;
    all = DownImage.LoadResource(IDB_TREND_DOWN) && all;
    all = StableImage.LoadResource(IDB_TREND_STABLE) && all;
    all = BlankImage.LoadResource(IDB_TREND_BLANK) && all;
    return all;
}

void ReleaseProgramImages() {
    // Leaves the objects themselves in place, empty, so LoadProgramImages can fill them again.
    SplashImage.Release();
    LogoImage.Release();
    UpImage.Release();
    DownImage.Release();
    StableImage.Release();
    BlankImage.Release();
}
