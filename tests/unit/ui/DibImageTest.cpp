// Bitmap images: the program's six bitmaps load with their sizes, depths and colours (and the
// embedded bytes are the committed BMP files); the colour table, palette and row order as the
// image holds them; a missing or damaged resource leaves the image empty and draws nothing.
#include "ui/DibImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/PaintBackend.h"

namespace {

using namespace platform;

using Bytes = std::vector<std::uint8_t>;

// A surface that keeps every blit's place, size and pixels (top-down rows).
struct BlitRecord {
    Point origin;
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};
// The fixture hands a surface to PaintContext as a unique_ptr, so the context owns it and a test
// can't reach it afterwards. Results therefore go into a vector that the surface only points to
// and that must outlive it. Text and fills are dropped, so only blits leave a record.
class KeepingSurface final : public PaintSurface {
public:
    explicit KeepingSurface(std::vector<BlitRecord>* blits) : blits_(blits) {}
    void DrawText(Point, std::u16string_view, Colour, const Colour*, const Rect*) override {}
    Size MeasureText(std::u16string_view) const override { return {}; }
    void Fill(const Rect&, Colour) override {}
    void Blit(Point origin, const ImageView& image) override {
        // Starts as a plain copy, which is already right for a top-down image. For a bottom-up one
        // every row is then overwritten from its mirror: with height 2 and width 3, y = 0 copies
        // from offset (2 - 1 - 0) * 3 = 3. Reading from image.pixels rather than from rows keeps
        // the swap from reading rows it has already replaced. The offsets assume rows packed at
        // width pixels, without padding.
        std::vector<std::uint32_t> rows(image.pixels.begin(), image.pixels.end());
        if (image.bottomUp) {
            for (int y = 0; y < image.height; ++y) {
                std::copy_n(image.pixels.begin() + (image.height - 1 - y) * image.width,
                            image.width, rows.begin() + y * image.width);
            }
        }
        blits_->push_back({origin, image.width, image.height, std::move(rows)});
    }

private:
    std::vector<BlitRecord>* blits_;
};

// Gives the 0x00RRGGBB form that the blitted pixels are compared in: MakeColour(40, 160, 64)
// becomes 0x28A040. Taking the channels through RedOf, GreenOf and BlueOf keeps it independent of
// how Colour orders its bytes.
constexpr std::uint32_t Word(Colour c) {
    return (std::uint32_t{RedOf(c)} << 16) | (std::uint32_t{GreenOf(c)} << 8) | BlueOf(c);
}

class DibImageTest : public ::testing::Test {
protected:
    // The program's images are globals, so one loaded here would otherwise still be loaded in the
    // next test.
    void TearDown() override { ReleaseProgramImages(); }

    PaintContext Context() {
        return PaintContext(std::make_unique<KeepingSurface>(&blits), Rect{0, 0, 240, 320});
    }
    std::vector<BlitRecord> blits;
};

TEST_F(DibImageTest, TheProgramsBitmapsLoadWithTheirSizesDepthsAndPictures) {
    ASSERT_TRUE(LoadProgramImages());
    struct Case {
        const char* name;
        // A reference, so each case looks at the global image itself and not at a copy.
        const DibImage& image;
        int width, height, bits, colourCount;
    };
    const Case cases[] = {
        {"splash", SplashImage, 232, 225, 4, 16},
        {"logo", LogoImage, 79, 12, 8, 256},
        {"up", UpImage, 9, 8, 24, 0},
        {"down", DownImage, 9, 8, 32, 0},
        {"stable", StableImage, 9, 8, 4, 16},
        {"blank", BlankImage, 9, 8, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.image.IsEmpty());
        EXPECT_EQ(c.image.Width(), c.width);
        EXPECT_EQ(c.image.Height(), c.height);  // positive: held bottom-up
        EXPECT_EQ(c.image.Header().bitCount, c.bits);
        EXPECT_EQ(c.image.Header().size, 40u);
        EXPECT_EQ(c.image.Header().compression, kBiRgb);
        // Rows are padded to 4 bytes: the 24-bit arrow needs 9 * 3 = 27 bytes a row, stored as 28,
        // so 28 * 8 = 224 in all.
        EXPECT_EQ(c.image.Header().sizeImage, DibStride(c.width, c.bits) * c.height);
        EXPECT_EQ(c.image.ColourCount(), c.colourCount);
        EXPECT_EQ(c.image.ColourUsage(), kDibRgbColours);
        // Holds for the 24-bit and 32-bit images too, which have no colour table of their own.
        ASSERT_NE(c.image.ImagePalette(), nullptr);
    }
    // The pictures themselves: the ids are not mixed up.
    const Colour white = MakeColour(255, 255, 255);
    // PixelAt counts y from the top of the picture although the rows are held bottom-up, so y = 1
    // here is near the upper edge.
    EXPECT_EQ(UpImage.PixelAt(4, 1), MakeColour(40, 160, 64));  // tip of the green arrow
    EXPECT_EQ(UpImage.PixelAt(0, 1), white);
    EXPECT_EQ(DownImage.PixelAt(4, 6), MakeColour(208, 48, 48));  // tip of the red arrow
    EXPECT_EQ(DownImage.PixelAt(0, 6), white);
    EXPECT_EQ(StableImage.PixelAt(1, 2), MakeColour(144, 144, 144));  // the "=" bars
    EXPECT_EQ(StableImage.PixelAt(1, 3), white);
    EXPECT_EQ(StableImage.PixelAt(7, 5), MakeColour(144, 144, 144));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(BlankImage.PixelAt(x, y), white) << x << "," << y;
        }
    }
    EXPECT_EQ(SplashImage.PixelAt(0, 0), MakeColour(30, 58, 110));  // the name's band
    EXPECT_EQ(SplashImage.PixelAt(0, 224), white);
    EXPECT_EQ(LogoImage.PixelAt(78, 0), white);  // the status strip's white
}

TEST_F(DibImageTest, EmbeddedBytesAreTheCommittedFiles) {
    // tests/data is beside resources/ in the source tree.
    const std::filesystem::path dir =
        std::filesystem::path(LIRNATO_TEST_DATA_DIR).parent_path().parent_path() / "resources" /
        "bitmaps";
    const std::pair<std::uint32_t, const char*> files[] = {
        {IDB_SPLASH, "splash.bmp"},
        {IDB_LOGO, "logo.bmp"},
        {IDB_TREND_DOWN, "trend-down.bmp"},
        {IDB_TREND_UP, "trend-up.bmp"},
        {IDB_TREND_STABLE, "trend-stable.bmp"},
        {IDB_TREND_BLANK, "trend-blank.bmp"},
    };
    for (const auto& [id, name] : files) {
        // Binary mode, so that no byte is translated as a line end on the way in.
        std::ifstream in(dir / name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        const Bytes file{std::istreambuf_iterator<char>(in), {}};
        const std::span<const std::uint8_t> embedded = FindBitmapResource(id);
        // The span is copied into a vector because spans have no ==; the comparison covers the
        // length as well as each byte.
        EXPECT_EQ(Bytes(embedded.begin(), embedded.end()), file) << name;
    }
    EXPECT_TRUE(FindBitmapResource(112).empty());
}

TEST_F(DibImageTest, ColourTableAndPaletteComeFromTheBitmap) {
    ASSERT_TRUE(StableImage.LoadResource(IDB_TREND_STABLE));
    // The file's two colours, then black: the image's table has all 16 of its depth.
    EXPECT_EQ(StableImage.Colours()[0], (RgbQuad{255, 255, 255, 0}));
    EXPECT_EQ(StableImage.Colours()[1], (RgbQuad{144, 144, 144, 0}));
    EXPECT_EQ(StableImage.Colours()[2], (RgbQuad{}));
    const Palette* palette = StableImage.ImagePalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->Entries().size(), 16u);
    EXPECT_EQ(palette->Entries()[1], (PaletteEntry{144, 144, 144, 0}));
    EXPECT_EQ(palette->Entries()[15], (PaletteEntry{0, 0, 0, 0}));

    // More than 8 bits: no table, and the palette is the 256-colour default one.
    ASSERT_TRUE(UpImage.LoadResource(IDB_TREND_UP));
    EXPECT_EQ(UpImage.ColourCount(), 0);
    EXPECT_EQ(UpImage.Colours()[0], (RgbQuad{}));
    ASSERT_EQ(UpImage.ImagePalette()->Entries().size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
        const RgbQuad& q = DefaultColourTable[i];
        // Copied field by field because the two types order their channels differently: RgbQuad
        // starts with blue, PaletteEntry with red.
        ASSERT_EQ(UpImage.ImagePalette()->Entries()[i], (PaletteEntry{q.red, q.green, q.blue, 0}));
    }
    EXPECT_EQ(DefaultColourTable.front(), (RgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(DefaultColourTable[7], (RgbQuad{0xC0, 0xC0, 0xC0, 0}));
    EXPECT_EQ(DefaultColourTable[246], (RgbQuad{0xF0, 0xFB, 0xFF, 0}));
    EXPECT_EQ(DefaultColourTable.back(), (RgbQuad{255, 255, 255, 0}));
}

// A module with hand-made files: a 2-bit picture stored top-down, and a damaged one.
Bytes TwoBitTopDown() {
    // File header 14, info header 40, four table entries of 4 bytes, then two rows of 4 bytes: 78
    // in all. Fields not set below stay zero, among them the count of colours used, which for 2
    // bits means the full 4.
    Bytes f(14 + 40 + 16 + 8, 0);
    f[0] = 'B';
    f[1] = 'M';
    // Offset of the pixels, 70. Fields are little-endian, so the low byte is enough for small
    // values.
    f[10] = 14 + 40 + 16;
    f[14] = 40;
    f[18] = 3;     // width 3
    // The bytes FE FF FF FF are -2 as a signed 32-bit number; a negative height marks the rows as
    // stored top-down.
    f[22] = 0xFE;  // height -2
    f[23] = f[24] = f[25] = 0xFF;
    f[26] = 1;
    f[28] = 2;
    // Entries are blue, green, red, reserved: index 0 is black, 1 red, 2 green, 3 blue.
    const std::uint8_t table[16] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    std::copy(std::begin(table), std::end(table), f.begin() + 54);
    // Row 0 (first stored): red, green, blue; row 1: blue, black, red.
    const std::uint8_t rows[8] = {0b01101100, 0, 0, 0, 0b11000100, 0, 0, 0};
    std::copy(std::begin(rows), std::end(rows), f.begin() + 70);
    return f;
}

std::span<const std::uint8_t> TestModule(std::uint32_t id) {
    // Static, because the returned spans point into these vectors and must stay valid after the
    // call. The damaged file is cut from the good one: 75 bytes, with 5 of the 8 pixel bytes left.
    static const Bytes twoBit = TwoBitTopDown();
    static const Bytes damaged(twoBit.begin(), twoBit.end() - 3);
    if (id == 1) {
        return twoBit;
    }
    if (id == 2) {
        return damaged;
    }
    return {};
}

TEST_F(DibImageTest, ATopDownBitmapIsHeldBottomUpWithItsPicture) {
    DibImage image;
    ASSERT_TRUE(image.LoadResource(1, TestModule));
    EXPECT_EQ(image.Height(), 2);
    EXPECT_FALSE(image.Section()->TopDown());
    EXPECT_EQ(image.ColourCount(), 4);
    const Colour red = MakeColour(255, 0, 0), green = MakeColour(0, 255, 0),
                 blue = MakeColour(0, 0, 255);
    EXPECT_EQ(image.PixelAt(0, 0), red);
    EXPECT_EQ(image.PixelAt(1, 0), green);
    EXPECT_EQ(image.PixelAt(2, 0), blue);
    EXPECT_EQ(image.PixelAt(0, 1), blue);
    EXPECT_EQ(image.PixelAt(1, 1), 0u);
    EXPECT_EQ(image.PixelAt(2, 1), red);
    // Held bottom-up: the top row is stored last.
    EXPECT_EQ(image.Section()->Bits()[4], 0b01101100);

    PaintContext dc = Context();
    EXPECT_TRUE(image.DrawAt(dc, {5, 6}, false));
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].origin, (Point{5, 6}));
    EXPECT_EQ(blits[0].width, 3);
    EXPECT_EQ(blits[0].height, 2);
    EXPECT_EQ(blits[0].pixels, (std::vector<std::uint32_t>{Word(red), Word(green), Word(blue),
                                                           Word(blue), 0, Word(red)}));
}

TEST_F(DibImageTest, AMissingOrDamagedResourceLeavesTheImageEmpty) {
    DibImage image;
    PaintContext dc = Context();
    EXPECT_FALSE(image.DrawAt(dc, {0, 0}, false));  // never loaded

    ASSERT_TRUE(image.LoadResource(1, TestModule));
    for (std::uint32_t id : {2u, 3u}) {  // damaged, missing: the old picture goes too
        EXPECT_FALSE(image.LoadResource(id, TestModule));
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(image.Width(), 0);
        EXPECT_EQ(image.ColourCount(), 0);
        EXPECT_EQ(image.ImagePalette(), nullptr);
        EXPECT_EQ(image.PixelAt(0, 0), kInvalidColour);
        EXPECT_FALSE(image.DrawAt(dc, {0, 0}, false));
        // Loads the good picture again so that the next id, and the null finder after the loop,
        // also start from a full image.
        ASSERT_TRUE(image.LoadResource(1, TestModule));
    }
    // The id is one the program has, so the failure comes from the null finder alone.
    EXPECT_FALSE(image.LoadResource(IDB_SPLASH, nullptr));
    image.Release();
    // A second release of an already empty image must do no harm.
    image.Release();
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_TRUE(blits.empty());
}

TEST(ProbeColourTable, ReadsTheTableThroughThePixelsAndPutsTheByteBack) {
    BitmapInfoHeader h;
    h.width = 2;
    h.height = 2;
    h.bitCount = 4;
    // Fewer than the four entries passed in, so the probe's count can be told apart from both the
    // table's length and the depth's 16.
    h.clrUsed = 3;
    const std::vector<RgbQuad> table{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}};
    auto dib = DibSection::Create(h, table);
    ASSERT_NE(dib, nullptr);
    // A non-zero byte, pixels 2 and 5, so that a probe that left its own index or a zero behind
    // would show in the check below.
    dib->Bits()[0] = 0x25;
    MemoryContext dc;
    RgbQuad out[16] = {};
    EXPECT_EQ(ProbeColourTable(dc, 0, 16, out), 0);  // nothing selected
    dc.SelectBitmap(dib.get());
    EXPECT_EQ(ProbeColourTable(dc, 0, 16, out), 3);  // the colours used
    EXPECT_EQ(out[2], (RgbQuad{7, 8, 9, 0}));
    // Starting at index 1 still writes from out[0], replacing the entry the previous call put
    // there.
    EXPECT_EQ(ProbeColourTable(dc, 1, 1, out), 1);
    EXPECT_EQ(out[0], (RgbQuad{4, 5, 6, 0}));
    EXPECT_EQ(ProbeColourTable(dc, 16, 4, out), 0);  // past the depth's indices
    EXPECT_EQ(dib->Bits()[0], 0x25);

    h.bitCount = 24;
    h.clrUsed = 0;
    auto deep = DibSection::Create(h, {});
    dc.SelectBitmap(deep.get());
    EXPECT_EQ(ProbeColourTable(dc, 0, 16, out), 0);
}

}  // namespace
