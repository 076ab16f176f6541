// DIB sections, palettes, memory contexts and block copies: pixel layout at every depth in both
// row orders, what a section refuses, colour conversion and clipping of copies, and copies onto a
// paint context arriving as 32-bit pixels.
#include "platform/DibSection.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/PaintBackend.h"

namespace {

using namespace platform;

// Only four fields are set here; planes and sizeImage keep the defaults of the struct, so a test
// that needs another plane count changes the result afterwards. A negative height asks for
// top-down rows, a positive one for bottom-up.
BitmapInfoHeader HeaderOf(int width, int height, int bits, std::uint32_t compression = kBiRgb) {
    BitmapInfoHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = static_cast<std::uint16_t>(bits);
    h.compression = compression;
    return h;
}

// Entries are stored blue, green, red, reserved, so {0, 0, 255, 0} at index 1 is red. Index 0 must
// stay black: the tests expect a fresh indexed section, filled with zeros, to read back as colour
// 0.
const std::vector<RgbQuad> kTable{{0, 0, 0, 0},   {0, 0, 255, 0},     {0, 255, 0, 0},
                                  {255, 0, 0, 0}, {128, 128, 128, 0}, {255, 255, 255, 0}};

TEST(DibSection, PixelsRoundTripAndSitWhereTheFormatPutsThem) {
    struct Case {
        int bits;
        std::uint32_t compression;
        ChannelMasks masks;
        int height;
        std::size_t byte;      // where pixel (1, 0) lands in the data
        std::uint32_t stored;  // what that byte holds after setting pixel (1, 0) to red
    };
    const Colour red = MakeColour(255, 0, 0);
    // Offsets are written as row start + pixel start + byte within the pixel. At 24 bits three
    // pixels need 9 bytes, padded to a stride of 12, so red of pixel (1, 0) in the second stored
    // row is at 12 + 3 + 2 = 17. At the indexed depths the stored value is index 1 shifted into
    // place: at 2 bits, pixel 1 occupies bits 5 and 4, giving 0x10.
    const Case cases[] = {
        // 3 × 2 bottom-up: logical row 0 is the second stored row.
        {1, kBiRgb, {}, 2, 4, 0x40},  // the leftmost pixel in the high bit
        {2, kBiRgb, {}, 2, 4, 0x10},
        {4, kBiRgb, {}, 2, 4, 0x01},  // low nibble: the second pixel
        {8, kBiRgb, {}, 2, 5, 0x01},
        {8, kBiRgb, {}, -2, 1, 0x01},          // top-down: row 0 first
        {16, kBiRgb, {}, 2, 8 + 2 + 1, 0x7C},  // 5-5-5, little-endian: high byte 0x7C
        {16, kBiBitfields, {0xF800, 0x07E0, 0x001F}, 2, 8 + 2 + 1, 0xF8},
        {24, kBiRgb, {}, 2, 12 + 3 + 2, 0xFF},  // blue, green, red: red is the third byte
        {32, kBiRgb, {}, -2, 4 + 2, 0xFF},
        {32, kBiBitfields, {0xFF, 0xFF00, 0xFF0000}, 2, 12 + 4, 0xFF},  // red in the low byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, height " << c.height);
        auto dib = DibSection::Create(HeaderOf(3, c.height, c.bits, c.compression), kTable,
                                      kDibRgbColours, c.masks);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dib->Stride(), DibStride(3, c.bits));
        // The factor 2 is the absolute height, so top-down cases with height -2 must give the same
        // positive size.
        EXPECT_EQ(dib->Bits().size(), dib->Stride() * 2);
        EXPECT_EQ(dib->Header().sizeImage, dib->Stride() * 2);
        EXPECT_TRUE(dib->SetPixel(1, 0, red));
        EXPECT_EQ(dib->PixelAt(1, 0), red);
        EXPECT_EQ(dib->Bits()[c.byte], c.stored);
        EXPECT_EQ(dib->PixelAt(0, 0), 0u);  // neighbours untouched
        EXPECT_EQ(dib->PixelAt(2, 0), 0u);
        EXPECT_EQ(dib->PixelAt(1, 1), 0u);
        // Coordinates outside the section are refused on each side tried: reads give
        // kInvalidColour, distinct from black, and writes return false.
        EXPECT_EQ(dib->PixelAt(3, 0), kInvalidColour);
        EXPECT_EQ(dib->PixelAt(0, -1), kInvalidColour);
        EXPECT_FALSE(dib->SetPixel(0, 2, red));
    }
}

TEST(DibSection, LowDepthsTakeTheNearestTableColour) {
    // Nine pixels at 1 bit spill into a second byte, so pixel 8 checks the step from one byte to
    // the next. Of the six colours passed in, only the first two fit this depth.
    auto dib = DibSection::Create(HeaderOf(9, 1, 1), kTable);  // 1 bit: black and red
    ASSERT_NE(dib, nullptr);
    ASSERT_EQ(dib->ColourTable().size(), 2u);
    // (200, 30, 30) is in neither entry. By squared distance it is 4825 from red and 41800 from
    // black, so index 1 is stored and pure red reads back.
    EXPECT_TRUE(dib->SetPixel(0, 0, MakeColour(200, 30, 30)));
    EXPECT_TRUE(dib->SetPixel(8, 0, MakeColour(200, 30, 30)));
    EXPECT_EQ(dib->Bits()[0], 0x80);  // the leftmost pixel is the high bit
    EXPECT_EQ(dib->Bits()[1], 0x80);
    EXPECT_EQ(dib->PixelAt(0, 0), MakeColour(255, 0, 0));
    EXPECT_EQ(dib->NearestIndex(MakeColour(10, 10, 10)), 0u);

    auto grey = DibSection::Create(HeaderOf(1, 1, 8), kTable);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->ColourTable().size(), 256u);  // the rest is black
    // Index 4 is the grey (128, 128, 128), off by only 8, 2 and 3 in the three channels.
    EXPECT_EQ(grey->NearestIndex(MakeColour(120, 130, 125)), 4u);
    // The first argument is the start index and the result is the number of entries set: from 255
    // only one of the six fits, and from 256 none does.
    EXPECT_EQ(grey->SetColourTable(255, kTable), 1u);
    EXPECT_EQ(grey->SetColourTable(256, kTable), 0u);
}

TEST(DibSection, RefusesWhatItCannotHold) {
    struct Case {
        const char* name;
        BitmapInfoHeader header;
        ChannelMasks masks;
        // The default lets the rows leave the usage out; only the "palette usage" row passes
        // another value.
        std::uint32_t usage = kDibRgbColours;
    };
    BitmapInfoHeader planes = HeaderOf(1, 1, 8);
    planes.planes = 2;
    // Each row is meant to break one rule while the rest of the header stays plausible. In "too
    // many bytes" both sides are at the limit rather than over it, so the refusal has to come from
    // their product. The mask 0xF00F has two separate runs of bits, and 0xF0000 starts at bit 16,
    // just above a 16-bit pixel.
    const Case cases[] = {
        {"3 bits", HeaderOf(1, 1, 3), {}},
        {"width 0", HeaderOf(0, 1, 8), {}},
        {"height 0", HeaderOf(1, 0, 8), {}},
        {"too wide", HeaderOf(kMaxDibSide + 1, 1, 8), {}},
        {"too tall top-down", HeaderOf(1, -kMaxDibSide - 1, 8), {}},
        {"too many bytes", HeaderOf(kMaxDibSide, kMaxDibSide, 32), {}},
        {"masks on 24 bits", HeaderOf(1, 1, 24, kBiBitfields), {0xFF, 0xFF00, 0xFF0000}},
        {"masks on 8 bits", HeaderOf(1, 1, 8, kBiBitfields), {0xF, 0xF0, 0xF00}},
        {"split mask", HeaderOf(1, 1, 16, kBiBitfields), {0xF00F, 0x00F0, 0x0F00}},
        {"empty mask", HeaderOf(1, 1, 16, kBiBitfields), {0, 0x00F0, 0x0F00}},
        {"mask beyond 16 bits", HeaderOf(1, 1, 16, kBiBitfields), {0xF0000, 0xF0, 0xF}},
        {"run-length", HeaderOf(1, 1, 8, kBiRle8), {}},
        {"palette usage", HeaderOf(1, 1, 8), {}, 1},
        {"two planes", planes, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DibSection::Create(c.header, kTable, c.usage, c.masks), nullptr) << c.name;
    }
}

TEST(Palette, VersionEntriesAndTheStockOne) {
    const std::vector<PaletteEntry> entries(3, PaletteEntry{1, 2, 3, 0});
    EXPECT_NE(Palette::Create(kPaletteVersion, entries), nullptr);
    EXPECT_EQ(Palette::Create(0x200, entries), nullptr);
    EXPECT_EQ(Palette::Create(kPaletteVersion, {}), nullptr);
    // 257 entries are one more than an 8-bit index can address.
    EXPECT_EQ(Palette::Create(kPaletteVersion, std::vector<PaletteEntry>(257)), nullptr);

    const Palette* stock = DefaultPalette();
    ASSERT_NE(stock, nullptr);
    ASSERT_EQ(stock->Entries().size(), 20u);
    EXPECT_EQ(stock->Entries().front(), (PaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(stock->Entries().back(), (PaletteEntry{255, 255, 255, 0}));

    MemoryContext dc;
    EXPECT_EQ(dc.SelectedPalette(), stock);
    auto own = Palette::Create(kPaletteVersion, entries);
    // Selecting returns the palette that was selected before, and null brings the stock palette
    // back. The context gets a plain pointer while own keeps ownership, and own is destroyed
    // before dc, so the stock palette is selected again before the test ends.
    EXPECT_EQ(dc.SelectPalette(own.get(), false), stock);
    EXPECT_EQ(dc.RealizePalette(), 0u);  // a memory context is no palette device
    EXPECT_EQ(dc.SelectPalette(nullptr, false), own.get());
    EXPECT_EQ(dc.SelectedPalette(), stock);
}

TEST(MemoryContext, CopiesConvertColoursAndClipToBothSections) {
    // The two sections differ in depth, row order and size, so one copy has to convert colours,
    // reverse rows and clip. The source is 24-bit bottom-up, the target 4-bit top-down with 4
    // columns and 2 rows.
    auto source = DibSection::Create(HeaderOf(3, 3, 24), {});
    auto target = DibSection::Create(HeaderOf(4, -2, 4), kTable);
    ASSERT_TRUE(source && target);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Red on the diagonal makes a shifted or flipped copy visible. Both colours are
            // slightly off the table's, so the target must match them to pure red and pure blue.
            source->SetPixel(x, y, x == y ? MakeColour(250, 5, 5) : MakeColour(5, 5, 250));
        }
    }
    MemoryContext from;
    MemoryContext to;
    EXPECT_FALSE(BitBlt(to, {0, 0}, {1, 1}, from, {0, 0}));  // nothing selected
    EXPECT_EQ(from.SelectBitmap(source.get()), nullptr);
    to.SelectBitmap(target.get());
    EXPECT_EQ(from.GetPixel(0, 0), MakeColour(250, 5, 5));
    // An empty size fails even with both bitmaps selected, unlike the copy at the end of this
    // test, which has a size but lands outside the target and succeeds.
    EXPECT_FALSE(BitBlt(to, {0, 0}, {0, 1}, from, {0, 0}));

    // From (-1, 1): the column outside the source is dropped; the target keeps 2 rows and 4
    // columns.
    ASSERT_TRUE(BitBlt(to, {1, 0}, {5, 5}, from, {-1, 1}));
    const Colour red = MakeColour(255, 0, 0);
    const Colour blue = MakeColour(0, 0, 255);
    // Source (x, y) lands on target (x + 2, y - 1). Source row 1 is blue, red, blue: the first two
    // fill columns 2 and 3, and the third would be column 4, outside. Column 1 matches source
    // column -1 and stays black, as does column 0.
    const std::vector<Colour> want{0, 0, blue, red, 0, 0, blue, blue};  // rows 0 and 1
    std::vector<Colour> got;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            got.push_back(to.GetPixel(x, y));
        }
    }
    EXPECT_EQ(got, want);
    EXPECT_TRUE(BitBlt(to, {9, 9}, {2, 2}, from, {0, 0}));  // lands outside: copies nothing
}

// A paint surface that keeps the blitted pixels.
class KeepingSurface final : public PaintSurface {
public:
    // The paint context takes ownership of the surface, so the results go to vectors owned by the
    // test. They must outlive the surface, which is why the test declares them before the context.
    explicit KeepingSurface(std::vector<ImageView>* blits, std::vector<std::uint32_t>* pixels)
        : blits_(blits), pixels_(pixels) {}
    void DrawText(Point, std::u16string_view, Colour, const Colour*, const Rect*) override {}
    Size MeasureText(std::u16string_view) const override { return {}; }
    void Fill(const Rect&, Colour) override {}
    void Blit(Point origin, const ImageView& image) override {
        blits_->push_back(image);
        // The view only refers to the caller's pixels, which need not outlive this call. They are
        // copied into pixels_ below, and the reference in the kept view is emptied so that it
        // cannot dangle.
        blits_->back().pixels = {};
        origins.push_back(origin);
        // Each blit replaces the pixels of the one before, while the views and origins accumulate.
        pixels_->assign(image.pixels.begin(), image.pixels.end());
    }
    // Shared by all instances and kept between tests, so a test has to clear it before it relies
    // on indexes.
    static inline std::vector<Point> origins;

private:
    std::vector<ImageView>* blits_;
    std::vector<std::uint32_t>* pixels_;
};

TEST(MemoryContext, CopyOntoAPaintContextIsOneBlockOfTopDownPixels) {
    std::vector<ImageView> blits;
    std::vector<std::uint32_t> pixels;
    KeepingSurface::origins.clear();
    PaintContext dc(std::make_unique<KeepingSurface>(&blits, &pixels), Rect{0, 0, 50, 50});
    EXPECT_FALSE(IsPaletteDevice(dc));

    auto dib = DibSection::Create(HeaderOf(3, 2, 8), kTable);  // bottom-up
    ASSERT_NE(dib, nullptr);
    dib->SetPixel(0, 0, MakeColour(0, 0, 255));
    dib->SetPixel(2, 1, MakeColour(255, 0, 0));
    MemoryContext mem;
    EXPECT_FALSE(BitBlt(dc, {0, 0}, {3, 2}, mem, {0, 0}));  // nothing selected
    mem.SelectBitmap(dib.get());
    ASSERT_TRUE(BitBlt(dc, {10, 20}, {3, 2}, mem, {0, 0}));
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].width, 3);
    EXPECT_EQ(blits[0].height, 2);
    EXPECT_FALSE(blits[0].bottomUp);
    EXPECT_EQ(KeepingSurface::origins[0], (Point{10, 20}));
    // Row 0 comes first although the section is bottom-up: (0, 0) is element 0 and (2, 1) is
    // element 1 * 3 + 2 = 5. Blue sits in the low byte and red in the third.
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0x0000FF, 0, 0, 0, 0, 0xFF0000}));

    // A source rectangle partly outside is clipped, the destination moved with it.
    ASSERT_TRUE(BitBlt(dc, {10, 20}, {3, 3}, mem, {1, -1}));
    // Source row -1 is dropped, so the destination moves from y 20 to 21 and two rows remain.
    // Columns 1 and 2 exist and column 3 does not, which leaves a width of 2 and x unchanged.
    EXPECT_EQ(KeepingSurface::origins[1], (Point{10, 21}));
    EXPECT_EQ(blits[1].width, 2);
    EXPECT_EQ(blits[1].height, 2);
    // A source rectangle wholly outside the bitmap is a failure, whereas a destination wholly
    // outside a memory context's bitmap counts as success.
    EXPECT_FALSE(BitBlt(dc, {0, 0}, {3, 3}, mem, {5, 5}));  // nothing left
}

}  // namespace
