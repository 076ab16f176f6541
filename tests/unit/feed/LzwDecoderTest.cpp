// The compressed-frame path: unescaping, the LZW code stream (literals, strings, widening, reset,
// end), the limits that fail a frame, and whole frame lines as the dispatcher unpacks them.
#include "feed/LzwDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "feed/FrameFeedLines.h"
#include "tests/unit/feed/LzwTestEncoder.h"

using namespace std::string_literals;

namespace {

// Joins texts by appending (GCC 12 at -O3 warns falsely about "literal" + std::string).
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) {
        joined.append(part);
    }
    return joined;
}

// Names each parameterised case after its name field.
struct CaseName {
    std::string operator()(const auto& test) const { return test.param.name; }
};

using CodeList = std::vector<std::pair<std::uint32_t, int>>;

// Writes codes at the width the stream itself sets: 9 at the start, one more after each widen
// code (at most 32), 9 again after a reset code.
CodeList Codes(const std::vector<std::uint32_t>& codes) {
    CodeList list;
    int width = 9;
    for (std::uint32_t code : codes) {
        list.emplace_back(code, width);
        if (code == lzwtest::kWiden && width < 32) {
            ++width;
        } else if (code == lzwtest::kReset) {
            width = 9;
        }
    }
    return list;
}

CodeList Concat(std::initializer_list<CodeList> parts) {
    CodeList list;
    for (const CodeList& part : parts) {
        list.insert(list.end(), part.begin(), part.end());
    }
    return list;
}

CodeList Repeat(std::uint32_t code, int count, int width = 9) {
    return CodeList(static_cast<size_t>(count), {code, width});
}

struct Decoded {
    bool ok;
    std::string text;
};

// Decodes into an area of the given capacity, without clearing the dictionary first.
Decoded DecodeKeepingDictionary(const std::vector<std::uint8_t>& input, int capacity) {
    std::vector<char> output(static_cast<size_t>(capacity) + 1);
    int length = capacity;
    const bool ok =
        FrameDecoder.Decode(input.data(), static_cast<int>(input.size()), output.data(), &length);
    EXPECT_GE(length, 0);
    EXPECT_LT(length, std::max(capacity, 1));
    return {ok, ok ? std::string(output.data(), static_cast<size_t>(length)) : ""};
}

Decoded DecodeFresh(const std::vector<std::uint8_t>& input, int capacity = kFrameAreaSize) {
    FrameDecoder.Clear();
    return DecodeKeepingDictionary(input, capacity);
}

struct CodeCase {
    const char* name;
    CodeList codes;
    bool ok;
    std::string text;
    int capacity = kFrameAreaSize;
};

const CodeCase kCodeCases[] = {
    {"EndCodeFirst", Codes({256}), true, ""},
    {"Literal", Codes({65, 256}), true, "A"},
    {"DefinedString", Codes({65, 66, 259, 256}), true, "ABAB"},
    {"CodeBeingDefinedIsUsedAtOnce", Codes({65, 259, 256}), true, "AAA"},
    {"WidenCode", Codes({65, 257, 66, 256}), true, "AB"},
    {"ResetCode", Codes({65, 258, 66, 256}), true, "AB"},
    {"ResetRestartsCodesAt259", Codes({65, 66, 258, 67, 68, 259, 256}), true, "ABCDCD"},
    {"ResetRestoresWidth9", Codes({65, 257, 66, 258, 67, 256}), true, "ABC"},
    {"MissingEndCode", Codes({65, 66, 259}), false, ""},
    {"WidenTo32Bits",
     Concat({Codes({65}),
             [] {
                 CodeList widen;
                 for (int width = 9; width < 32; ++width) {
                     widen.emplace_back(257u, width);
                 }
                 widen.emplace_back(256u, 32);
                 return widen;
             }()}),
     true, "A"},
    {"WidenBeyond32Bits",
     Concat({Codes({65}),
             [] {
                 CodeList widen;
                 for (int width = 9; width < 32; ++width) {
                     widen.emplace_back(257u, width);
                 }
                 widen.emplace_back(257u, 32);
                 widen.emplace_back(256u, 32);
                 return widen;
             }()}),
     false, ""},
    {"CodeBeyondDictionary",
     Concat({Codes({65, 257, 257, 257, 257, 257, 257, 257}), {{35072u, 16}, {256u, 16}}}), false,
     ""},
    {"LastDictionaryCodeNotAssignedYet",
     Concat({Codes({65, 257, 257, 257, 257, 257, 257, 257}), {{35071u, 16}, {256u, 16}}}), true,
     "AAA"},
    // Malformed streams behave as with a zero-filled dictionary of prefix and suffix codes.
    {"LiteralAboveByteValueGivesItsLowByte", Codes({300, 256}), true, ","},
    {"UnassignedEntryUnfoldsAsZeros", Codes({300, 259, 256}), true, ",\0\0,"s},
    {"EntriesFromBeforeResetStayUntilReassigned", Codes({65, 66, 258, 259, 259, 256}), true,
     "AB\x03"
     "AB\x03"},
    {"CyclicPrefixChainFails", Codes({65, 260, 65, 260, 256}), false, ""},
    // The text stays one byte shorter than the capacity, for the caller's zero byte.
    {"LiteralNeedsRoomForTerminator", Codes({65, 256}), false, "", 1},
    {"LiteralWithRoomForTerminator", Codes({65, 256}), true, "A", 2},
    {"StringNeedsRoomForTerminator", Codes({65, 66, 259, 256}), false, "", 4},
    {"StringWithRoomForTerminator", Codes({65, 66, 259, 256}), true, "ABAB", 5},
    // The last strings before the end of the area, where no whole chunk fits after them.
    {"ByteCodeAtTheEndOfTheArea", Codes({65, 66, 256}), true, "AB", 3},
    {"CodeBeingDefinedAtTheEndOfTheArea", Codes({65, 259, 256}), true, "AAA", 4},
    {"CodeBeingDefinedBeyondTheArea", Codes({65, 259, 256}), false, "", 3},
    {"LongStringAtTheEndOfTheArea", Codes({65, 259, 260, 261, 262, 263, 256}), true,
     std::string(21, 'A'), 22},
};

class LzwCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LzwCodeTest, DecodesOrFails) {
    const CodeCase& code = GetParam();
    const Decoded decoded = DecodeFresh(lzwtest::PackCodes(code.codes), code.capacity);
    EXPECT_EQ(decoded.ok, code.ok);
    EXPECT_EQ(decoded.text, code.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, LzwCodeTest, ::testing::ValuesIn(kCodeCases), CaseName());

TEST(LzwDecoderTest, EndCodeMustBeComplete) {
    // 001000001 (65), 100000000 (256), then zero bits to the end of the third byte.
    EXPECT_EQ(DecodeFresh({0x20, 0xC0, 0x00}).text, "A");
    EXPECT_FALSE(DecodeFresh({0x20, 0xC0}).ok);
    EXPECT_FALSE(DecodeFresh({}).ok);
}

// Codes of every width from 9 to 32 bits, each width starting at another bit of a byte: strings,
// the code being defined and bytes, read from the middle of the input and from its last bytes.
TEST(LzwDecoderTest, CodesOfEveryWidth) {
    for (std::uint32_t width = 9; width <= 32; ++width) {
        std::vector<std::uint32_t> codes = {65};
        codes.insert(codes.end(), width - 9, lzwtest::kWiden);
        for (std::uint32_t code : {66, 259, 260, 261, 263, 67, 68, 69, 70, 71, 256}) {
            codes.push_back(code);
        }
        EXPECT_EQ(DecodeFresh(lzwtest::PackCodes(Codes(codes))).text, "ABABBAABBABBACDEFG")
            << width << " bits";
    }
}

TEST(LzwDecoderTest, DictionaryHoldsCodesUpTo35071) {
    const int assignable = kDictionaryEntries - kFirstFreeCode;
    for (int strings : {assignable, assignable + 1}) {
        const auto input =
            lzwtest::PackCodes(Concat({Codes({65}), Repeat(65, strings), Codes({256})}));
        const Decoded decoded = DecodeFresh(input, 40000);
        EXPECT_EQ(decoded.ok, strings == assignable) << strings << " strings";
        if (decoded.ok) {
            EXPECT_EQ(decoded.text, std::string(static_cast<size_t>(strings) + 1, 'A'));
        }
    }
}

// Clear must empty every entry written since the last Clear, also those above a reset's
// restart; without it the entries of the previous frame remain.
TEST(LzwDecoderTest, ClearEmptiesTheEntriesOfEarlierFrames) {
    // 41 strings assign codes 259 to 299 (each "AA"), then a reset reassigns 259 only.
    const auto earlier =
        lzwtest::PackCodes(Concat({Codes({65}), Repeat(65, 41), Codes({258, 66, 66, 256})}));
    // Literal 290 outputs its low byte 0x22; code 259, not assigned yet, then unfolds 290.
    const auto probe = lzwtest::PackCodes(Codes({290, 259, 256}));

    ASSERT_TRUE(DecodeFresh(earlier).ok);
    const Decoded kept = DecodeKeepingDictionary(probe, kFrameAreaSize);
    EXPECT_EQ(kept.text,
              "\x22"
              "AA\x22");

    ASSERT_TRUE(DecodeFresh(earlier).ok);
    EXPECT_EQ(DecodeFresh(probe).text, "\x22\0\0\x22"s);
}

struct EscapeCase {
    const char* name;
    std::string line;
    int length;  // -1 when invalid
    std::string payload;
};

const EscapeCase kEscapeCases[] = {
    {"PlainBytes", "@ab", 2, "ab"},
    {"BackslashOneIsCr", "@a\\1b", 3, "a\rb"},
    {"TwoBackslashesAreOne", "@\\\\", 1, "\\"},
    {"ZeroAndLfAreOrdinary", "@\0\n"s, 2, "\0\n"s},
    {"HashHeaderIsNotUnescaped", "#\\x\\1z", 2, "\rz"},
    {"HashWithHeaderOnly", "#ab", 0, ""},
    {"AtAlone", "@", 0, ""},
    {"OtherByteAfterBackslash", "@a\\xb", -1, ""},
    {"BackslashAtTheEnd", "@ab\\", -1, ""},
    {"HashWithoutFullHeader", "#a", -1, ""},
    {"NoFrame", "a11ABC", -1, ""},
};

class UnescapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(UnescapeTest, RemovesEscaping) {
    const EscapeCase& escape = GetParam();
    const int length = UnescapeFrame(escape.line.data(), static_cast<int>(escape.line.size()));
    EXPECT_EQ(length, escape.length);
    if (length >= 0) {
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(FramePayload), static_cast<size_t>(length)),
            escape.payload);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnescapeTest, ::testing::ValuesIn(kEscapeCases), CaseName());

TEST(UnescapeTest, PayloadMustFitItsArea) {
    const std::string fits = Join({"@", std::string(kFrameAreaSize, 'x')});
    EXPECT_EQ(UnescapeFrame(fits.data(), static_cast<int>(fits.size())), kFrameAreaSize);
    const std::string escaped = Join({"@", std::string(2 * kFrameAreaSize, '\\')});
    EXPECT_EQ(UnescapeFrame(escaped.data(), static_cast<int>(escaped.size())), kFrameAreaSize);
    const std::string tooLong = Join({fits, "x"});
    EXPECT_EQ(UnescapeFrame(tooLong.data(), static_cast<int>(tooLong.size())), -1);
}

// Unpacks a frame line: its text, or "<dropped>" when the frame is dropped.
std::string Unpack(const std::string& line) {
    int length = -1;
    const char* text = UnpackFrameLine(line.data(), static_cast<int>(line.size()), &length);
    if (text == nullptr) {
        EXPECT_EQ(length, 0);
        return "<dropped>";
    }
    EXPECT_EQ(text, FrameText);
    EXPECT_EQ(text[length], '\0');
    return std::string(text, static_cast<size_t>(length));
}

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(UnpackFrameLineTest, HashLineLengthLimits) {
    // 65 and the end code, then zero bytes that follow the end code and are never read.
    const std::string stream = Bytes(lzwtest::PackCodes(Codes({65, 256})));
    auto line = [&](size_t length) {
        std::string text = Join({"#xy", stream});
        text.resize(length, '\0');
        return text;
    };
    EXPECT_EQ(Unpack("#xy"), "<dropped>");
    EXPECT_EQ(Unpack(Join({"#xy", Bytes(lzwtest::PackCodes(Codes({256})))})), "");
    EXPECT_EQ(Unpack(line(kMaxCompressedLine)), "A");
    EXPECT_EQ(Unpack(line(kMaxCompressedLine + 1)), "<dropped>");
}

TEST(UnpackFrameLineTest, AtLineDecodesItsWholePayload) {
    // The end code reaches into the line's last byte.
    EXPECT_EQ(Unpack("@\x20\xC0\x00"s), "A");
    // Bytes after the end code are never read, whatever they hold.
    EXPECT_EQ(Unpack("@\x20\xC0\x00\\x"s), "<dropped>");  // but they are unescaped
    EXPECT_EQ(Unpack("@\x20\xC0\x00zz"s), "A");
}

TEST(UnpackFrameLineTest, DroppedFrames) {
    EXPECT_EQ(Unpack("@\\q"), "<dropped>");  // escape
    EXPECT_EQ(Unpack(Join({"@", Bytes(lzwtest::PackCodes(Codes({65, 66})))})),
              "<dropped>");                    // no end
    EXPECT_EQ(Unpack("a11ABC"), "<dropped>");  // no frame
    EXPECT_EQ(Unpack(""), "<dropped>");
}

TEST(UnpackFrameLineTest, TextMustLeaveRoomForItsZeroByte) {
    const std::string longest(kFrameAreaSize - 1, 'a');
    EXPECT_EQ(Unpack(lzwtest::AtFrame(longest)), longest);
    EXPECT_EQ(Unpack(lzwtest::AtFrame(Join({longest, "a"}))), "<dropped>");
}

// Feed-like text: quote lines of records, joined as one unpacked line would hold them.
std::string FeedText(std::mt19937& engine, size_t size) {
    static const char* const kRecords[] = {"r", "s", "t", "u", "d", "c", "p", "q", "f", "h"};
    auto random = [&engine] { return static_cast<unsigned>(engine()); };
    std::string text;
    while (text.size() < size) {
        text += 'a';
        text += std::to_string(10 + random() % 90);
        text += "ABC"[random() % 3];
        for (unsigned i = 0, n = 1 + random() % 6; i < n; ++i) {
            text += kRecords[random() % 10];
            text += std::to_string(random() % 5000);
            text += "@ABCDEFGHIKLMNP"[random() % 15];
        }
        text += "|";
    }
    text.resize(size);
    return text;
}

TEST(UnpackFrameLineTest, RoundTripsEncodedText) {
    std::mt19937 random(7);
    std::string allBytes;
    for (int i = 0; i < 1024; ++i) {
        allBytes += static_cast<char>(i * 7 % 256);
    }
    const std::vector<std::string> texts = {FeedText(random, 2000), FeedText(random, 30000),
                                            allBytes, std::string(5000, 'z')};
    for (const std::string& text : texts) {
        for (std::uint32_t resetAt : {260u, 512u, 4096u, 35072u}) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes, reset at " +
                         std::to_string(resetAt));
            // A dictionary restarted after every code makes the stream longer than the text.
            const bool fits = lzwtest::Compress(text, resetAt).size() <= kFrameAreaSize;
            EXPECT_EQ(Unpack(lzwtest::AtFrame(text, resetAt)), fits ? text : "<dropped>");
            const std::string hashLine = lzwtest::HashFrame(text, '\r', '\\', resetAt);
            EXPECT_EQ(Unpack(hashLine), hashLine.size() <= static_cast<size_t>(kMaxCompressedLine)
                                            ? text
                                            : "<dropped>");
        }
    }
    // The escapes are exercised: the long text's stream holds CR and backslash bytes.
    const std::string line = lzwtest::AtFrame(texts[1], 35072);
    EXPECT_NE(line.find("\\1"), std::string::npos);
    EXPECT_NE(line.find("\\\\"), std::string::npos);
}

// A "#" frame whose header holds CR survives framing and unpacks.
TEST(UnpackFrameLineTest, FramedHashLineWithCrInItsHeader) {
    const std::string frame = lzwtest::HashFrame("INFO: Server A", '\r', '\r');
    ReceiveBuffer buffer(kReceiveBufferSize);
    const std::string received = frame + "\r\n";
    std::copy(received.begin(), received.end(), buffer.data);
    buffer.fill = static_cast<int>(received.size());
    std::vector<std::string> texts;
    auto unpack = [&](char* line, int length) {
        int textLength = 0;
        const char* text = UnpackFrameLine(line, length, &textLength);
        texts.emplace_back(text != nullptr ? std::string(text, static_cast<size_t>(textLength))
                                           : "<dropped>");
    };
    FrameFeedLines(&buffer, MakeFeedLineSink(unpack));
    EXPECT_EQ(texts, std::vector<std::string>{"INFO: Server A"});
}

}  // namespace
