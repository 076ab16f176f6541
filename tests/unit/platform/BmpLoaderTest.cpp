// The BMP reader: files written by another program (ImageMagick's convert) at every depth and
// header kind it writes, in both row orders, read back pixel for pixel; malformed files refused
// or read within bounds; the resource loader by id.
#include "platform/BmpLoader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace fs = std::filesystem;

// The full path is used both for the check in SetUp and for the command, so PATH plays no part in
// finding the program.
constexpr const char* kConvert = "/usr/bin/convert";

using Bytes = std::vector<std::uint8_t>;

// A picture of 7 × 5 (odd, so rows are padded) with `colours` distinct colours, row by row.
std::vector<Colour> Picture(int colours) {
    std::vector<Colour> pixels;
    for (int i = 0; i < 35; ++i) {
        // For 8 colours, pixel 1 gets k = 3 and pixel 7, the first of the second row, gets (21 +
        // 1) % 8 = 6.
        const int k = (i * 3 + i / 7) % colours;  // neighbours differ, rows shift
        // The channels move in different ways, so mixed-up channels or table entries show: k = 2
        // gives 34, 240, 32 and k = 3 gives 41, 235, 197.
        pixels.push_back(MakeColour(static_cast<std::uint8_t>(20 + k * 7),
                                    static_cast<std::uint8_t>(250 - k * 5),
                                    static_cast<std::uint8_t>(k % 2 == 0 ? 30 + k : 200 - k)));
    }
    return pixels;
}

// A file that cannot be opened gives an empty vector, not an error; callers have to check for
// that.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes little-endian and replaces four bytes that must already exist. A two-byte field at that
// place is overwritten together with its neighbour.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                      (b[at + 3] << 24));
}

// The same picture stored top-down: rows reversed and the height negated. convert writes
// bottom-up only.
Bytes TopDown(Bytes file) {
    // The header size at offset 14 tells the kinds apart. Below 40 the fields read next lie
    // elsewhere, so such a file gives an empty result.
    const auto headerSize = Get32(file, 14);
    if (headerSize < 40) {
        return {};
    }
    const auto height = static_cast<std::int32_t>(Get32(file, 22));
    const std::size_t offset = Get32(file, 10);
    // Holds only when the rows run to the end of the file, uncompressed and with a positive
    // height. At 24 bits, 7 pixels take 21 bytes, padded to 24; five rows are 120 bytes, and 120 /
    // 5 gives 24 again.
    const std::size_t stride = (file.size() - offset) / static_cast<std::size_t>(height);
    Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    for (std::int32_t row = height - 1; row >= 0; --row) {
        const auto at =
            static_cast<std::ptrdiff_t>(offset + static_cast<std::size_t>(row) * stride);
        out.insert(out.end(), file.begin() + at,
                   file.begin() + at + static_cast<std::ptrdiff_t>(stride));
    }
    // A height of 5 becomes -5, stored as 0xFFFFFFFB; the sign alone marks the row order.
    Put32(out, 22, static_cast<std::uint32_t>(-height));
    return out;
}

class ConvertedBmp : public ::testing::Test {
protected:
    // When the test is skipped, dir stays empty, and TearDown relies on that to know there is
    // nothing to remove.
    void SetUp() override {
        if (access(kConvert, X_OK) != 0) {
            GTEST_SKIP() << kConvert << " is missing: no BMP files of another program to read";
        }
        std::string pattern = (fs::temp_directory_path() / "lirnato-bmp-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and pattern holds the real name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (!dir.empty()) {
            fs::remove_all(dir);
        }
    }

    // Writes the picture as a binary PPM and has convert turn it into a BMP with the options.
    Bytes Convert(const std::vector<Colour>& pixels, const std::string& options,
                  const std::string& format) {
        const fs::path source = dir / "in.ppm";
        const fs::path target = dir / "out.bmp";
        {
            // The inner block closes the stream, so the whole picture is on disk before convert
            // reads it.
            std::ofstream out(source, std::ios::binary);
            // The size is fixed in the header, so the picture must have exactly 35 pixels, three
            // bytes each.
            out << "P6\n7 5\n255\n";
            for (Colour c : pixels) {
                out.put(static_cast<char>(RedOf(c)));
                out.put(static_cast<char>(GreenOf(c)));
                out.put(static_cast<char>(BlueOf(c)));
            }
        }
        // Without this, a failed convert would leave the previous case's picture to be read as
        // this one's.
        fs::remove(target);
        // The format goes before the target as a prefix, such as BMP3:, and selects the kind of
        // header whatever the file's extension says.
        const std::string command = std::string(kConvert) + " '" + source.string() + "' " +
                                    options + " " + format + ":'" + target.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadFile(target);
    }

    fs::path dir;
};

struct ConvertCase {
    const char* name;
    int colours;
    const char* options;
    // The prefix for the target name in Convert; bitCount below is the depth the loaded picture
    // must report.
    const char* format;
    int bitCount;
    int tolerance;  // per channel: 16-bit channels keep 5 or 6 bits, cut or rounded
};

TEST_F(ConvertedBmp, EveryDepthReadsBackThePictureInBothRowOrders) {
    const ConvertCase cases[] = {
        {"1 bit", 2, "-type Palette -colors 2", "BMP3", 1, 0},
        {"4 bits", 8, "-type Palette", "BMP3", 4, 0},
        {"8 bits", 35, "-type Palette", "BMP3", 8, 0},
        {"8 bits run-length", 35, "-type Palette -compress RLE", "BMP3", 8, 0},
        {"4 bits core header", 8, "-type Palette", "BMP2", 4, 0},
        {"16 bits 5-6-5", 35, "-define bmp:subtype=RGB565", "BMP", 16, 8},
        {"16 bits 5-5-5", 35, "-define bmp:subtype=RGB555", "BMP", 16, 8},
        {"24 bits", 35, "-type TrueColor", "BMP3", 24, 0},
        {"24 bits fifth header", 35, "-type TrueColor", "BMP", 24, 0},
        {"24 bits core header", 35, "-type TrueColor", "BMP2", 24, 0},
        {"32 bits with masks", 35, "-type TrueColorAlpha", "BMP", 32, 0},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Colour> picture = Picture(c.colours);
        const Bytes file = Convert(picture, c.options, c.format);
        ASSERT_FALSE(file.empty());
        std::vector<Bytes> variants{file};
        // Run-length pictures and core headers have no top-down form.
        if (Get32(file, 14) >= 40 && Get32(file, 30) != kBiRle8) {
            // The reversed copy must read back as the same picture, so one set of expected pixels
            // serves both row orders.
            variants.push_back(TopDown(file));
        }
        for (const Bytes& bytes : variants) {
            std::unique_ptr<DibSection> dib = ReadBmpFile(bytes);
            ASSERT_NE(dib, nullptr);
            EXPECT_EQ(dib->BitCount(), c.bitCount);
            EXPECT_EQ(dib->Width(), 7);
            EXPECT_EQ(dib->Height(), 5);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 7; ++x) {
                    const Colour want = picture[static_cast<std::size_t>(y * 7 + x)];
                    const Colour got = dib->PixelAt(x, y);
                    // PixelAt counts y from the top in either row order. The tolerance of 8 covers
                    // channels of 5 bits: 47 cut to 5 bits is 5, which scales back to about 41.
                    ASSERT_NEAR(RedOf(got), RedOf(want), c.tolerance) << x << "," << y;
                    ASSERT_NEAR(GreenOf(got), GreenOf(want), c.tolerance) << x << "," << y;
                    ASSERT_NEAR(BlueOf(got), BlueOf(want), c.tolerance) << x << "," << y;
                }
            }
        }
    }
}

// A hand-made file: 40-byte header, the given depth and compression, a table of tableEntries.
Bytes MakeFile(int width, int height, int bits, std::uint32_t compression, int tableEntries,
               const Bytes& data) {
    // 14 bytes of file header and 40 of picture header, then four bytes per table entry. Nothing
    // is checked here, so callers can build impossible files.
    Bytes f(54 + static_cast<std::size_t>(tableEntries) * 4, 0);
    f[0] = 'B';
    f[1] = 'M';
    // Taken before the pixel data is appended, the size is the pixel offset: with 4 entries it is
    // 54 + 16 = 70. The total file size is written last for the same reason.
    Put32(f, 10, static_cast<std::uint32_t>(f.size()));
    Put32(f, 14, 40);
    Put32(f, 18, static_cast<std::uint32_t>(width));
    Put32(f, 22, static_cast<std::uint32_t>(height));
    f[26] = 1;
    f[28] = static_cast<std::uint8_t>(bits);
    Put32(f, 30, compression);
    Put32(f, 46, static_cast<std::uint32_t>(tableEntries));
    for (int i = 0; i < tableEntries; ++i) {
        const auto at = 54 + static_cast<std::size_t>(i) * 4;
        // Entries are stored blue, green, red, so entry 3 is blue 30, green 3, red 0. With masks
        // as the compression, three entries reserve the space for the masks instead.
        f[at] = static_cast<std::uint8_t>(i * 10);  // blue = 10 × index
        f[at + 1] = static_cast<std::uint8_t>(i);
    }
    f.insert(f.end(), data.begin(), data.end());
    Put32(f, 2, static_cast<std::uint32_t>(f.size()));
    return f;
}

TEST(BmpLoader, MalformedFilesAreRefused) {
    const Bytes good = MakeFile(2, 2, 8, kBiRgb, 4, Bytes(8, 1));
    // The unchanged file must load; otherwise the refusals of the cases derived from it would
    // prove nothing.
    ASSERT_NE(ReadBmpFile(good), nullptr);

    // Replaces four bytes in a copy. The planes and the depth share one such group, so the
    // two-planes case writes 0x00080002 to keep the depth at 8.
    auto with = [&](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        Put32(b, at, v);
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
    };
    // Several cases carry enough data that only the named fault is left: 16385 pixels of 8 bits
    // are padded to 16388 bytes, and the masks on 24 bits are really there. The good file is 78
    // bytes long with its table from 54 to 70, so a cut at 30 falls in the header and one at 60 in
    // the table.
    const Case cases[] = {
        {"empty", {}},
        {"no magic", with(0, 0x0000'4D41)},
        {"cut in the header", Bytes(good.begin(), good.begin() + 30)},
        {"cut in the table", Bytes(good.begin(), good.begin() + 60)},
        {"cut in the pixels", Bytes(good.begin(), good.end() - 1)},
        {"header size 20", with(14, 20)},
        {"header longer than the file", with(14, 124)},
        {"width 0", with(18, 0)},
        {"negative width", with(18, 0xFFFFFFFF)},
        {"height 0", with(22, 0)},
        {"most negative height", with(22, 0x8000'0000)},
        {"huge picture", MakeFile(16384, 16384, 32, kBiRgb, 0, {})},
        {"beyond the side limit", MakeFile(16385, 1, 8, kBiRgb, 0, Bytes(16388, 0))},
        {"3 bits", MakeFile(2, 2, 3, kBiRgb, 0, Bytes(8, 0))},
        {"masks on 24 bits", MakeFile(1, 1, 24, kBiBitfields, 3, Bytes(4, 0))},
        {"masks cut short", MakeFile(1, 1, 16, kBiBitfields, 0, Bytes(4, 0))},
        {"run-length on 24 bits", MakeFile(1, 1, 24, kBiRle8, 0, Bytes(4, 0))},
        {"compressed otherwise", MakeFile(1, 1, 24, 4, 0, Bytes(4, 0))},
        {"pixel offset past the end", with(10, 100000)},
        {"two planes", with(26, 0x0008'0002)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadBmpFile(c.file), nullptr) << c.name;
    }
}

TEST(BmpLoader, TablesMasksAndOffsetsAsTheFileSays) {
    // clrUsed 2 of an 8-bit picture: the rest of the table is black, the pixels find theirs.
    const Bytes small = MakeFile(3, 1, 8, kBiRgb, 2, Bytes{1, 0, 9, 0});
    std::unique_ptr<DibSection> dib = ReadBmpFile(small);
    ASSERT_NE(dib, nullptr);
    // Index 1 finds the entry with blue 10 and green 1. Index 0 is black in the table itself,
    // while index 9 is black because the file has no such entry.
    EXPECT_EQ(dib->PixelAt(0, 0), MakeColour(0, 1, 10));
    EXPECT_EQ(dib->PixelAt(1, 0), MakeColour(0, 0, 0));
    EXPECT_EQ(dib->PixelAt(2, 0), MakeColour(0, 0, 0));  // index 9: outside the file's table
    // The header keeps the file's count, even though pixels may point past it.
    EXPECT_EQ(dib->Header().clrUsed, 2u);

    // A 40-byte header with masks after it: 4-4-4 in 16 bits.
    Bytes masks = MakeFile(1, 1, 16, kBiBitfields, 3, Bytes{0x21, 0x0F, 0, 0});
    // The masks take the place of the three table entries. The bytes 0x21, 0x0F form the pixel
    // 0x0F21: red F, green 2 and blue 1, and each four-bit value is widened by repeating it, so 2
    // becomes 0x22.
    Put32(masks, 54, 0x0F00);
    Put32(masks, 58, 0x00F0);
    Put32(masks, 62, 0x000F);
    dib = ReadBmpFile(masks);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->PixelAt(0, 0), MakeColour(0xFF, 0x22, 0x11));

    // A pixel offset of 0 means right after the table.
    Bytes zero = small;
    Put32(zero, 10, 0);
    dib = ReadBmpFile(zero);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->PixelAt(0, 0), MakeColour(0, 1, 10));
}

TEST(BmpLoader, RunLengthCodesStayInsideThePicture) {
    // 4 × 2, 8 bits: runs longer than the row, a delta past the picture, a cut absolute run.
    struct Case {
        const char* name;
        Bytes codes;
        std::vector<std::uint8_t> indices;  // stored order, bottom row first
    };
    // A pair is a count and an index; a leading 0 makes it a code: 0 ends the line, 1 the picture,
    // 2 moves by the next two bytes, and 3 or more announces that many single indices, padded to
    // an even length. So 9, 1 fills the four pixels of its row and does not spill into the next,
    // and an announced run of five with two bytes left is dropped whole. Pixels not reached stay
    // 0.
    const Case cases[] = {
        {"runs and end of line", {2, 1, 2, 2, 0, 0, 4, 3, 0, 1}, {1, 1, 2, 2, 3, 3, 3, 3}},
        {"run past the row's end", {9, 1, 0, 1}, {1, 1, 1, 1, 0, 0, 0, 0}},
        {"absolute run, padded", {0, 3, 1, 2, 3, 0, 1, 2, 0, 1}, {1, 2, 3, 2, 0, 0, 0, 0}},
        {"delta past the picture", {0, 2, 200, 200, 1, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"absolute run cut short", {1, 3, 0, 5, 1, 2}, {3, 0, 0, 0, 0, 0, 0, 0}},
        {"no end code", {1, 2}, {2, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DibSection> dib = ReadBmpFile(MakeFile(4, 2, 8, kBiRle8, 4, c.codes));
        ASSERT_NE(dib, nullptr) << c.name;
        // Rows of four 8-bit pixels need no padding, so the bits are exactly the eight indices
        // compared here.
        const std::span<const std::uint8_t> bits = std::as_const(*dib).Bits();
        EXPECT_EQ(std::vector<std::uint8_t>(bits.begin(), bits.end()), c.indices) << c.name;
    }
    // Four bits: nibbles alternate within a run.
    std::unique_ptr<DibSection> dib = ReadBmpFile(MakeFile(5, 1, 4, kBiRle4, 4, {5, 0x12, 0, 1}));
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->Bits()[0], 0x12);
    EXPECT_EQ(dib->Bits()[1], 0x12);
    // The run of five gives 1, 2, 1, 2, 1. The last pixel takes the high half of the third byte,
    // and the low half stays 0.
    EXPECT_EQ(dib->Bits()[2], 0x10);
}

TEST(BmpLoader, ResourcesAreFoundByIdInTheModule) {
    // Static, so that the lambda below can use it without a capture, and so that the spans it
    // hands out stay valid.
    static Bytes file;
    file = MakeFile(1, 1, 24, kBiRgb, 0, Bytes{1, 2, 3, 0});
    const ResourceInstance module = [](std::uint32_t id) -> std::span<const std::uint8_t> {
        return id == 7 ? std::span<const std::uint8_t>(file) : std::span<const std::uint8_t>();
    };
    std::unique_ptr<DibSection> dib = LoadBitmapResource(module, 7);
    ASSERT_NE(dib, nullptr);
    // The pixel bytes 1, 2, 3 are blue, green and red; the fourth only pads the row to four bytes.
    EXPECT_EQ(dib->PixelAt(0, 0), MakeColour(3, 2, 1));
    // The module answers an unknown id with an empty span, which loads as no picture; a null
    // module gives the same result.
    EXPECT_EQ(LoadBitmapResource(module, 8), nullptr);
    EXPECT_EQ(LoadBitmapResource(nullptr, 7), nullptr);
}

}  // namespace
