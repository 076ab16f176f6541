// LzwDecoder: unescaping and variable-width LZW decoding of compressed feed frames.
//
// The dictionary holds prefix code and suffix byte per entry, and a string is unfolded from them
// as the wire format defines. Most strings of a well-formed stream are, besides, the copy of text
// already output: the string of an entry is the previous string followed by the first byte of
// the next, and both lie side by side in the output. Each entry therefore also remembers where
// its string was output, and is then copied from there in a few word moves. That place is only
// recorded when it is certain to hold the entry's string for as long as the entry stays assigned:
// its prefix's place was certain too and the prefix was assigned before it. Streams that break
// the rules (literals above 255, codes far beyond the next free one, entries left from before a
// reset) take the unfolding instead, and decode exactly as with the zero-filled dictionary.
#include "feed/LzwDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

unsigned char FramePayload[kFrameAreaSize];
char FrameText[kFrameAreaSize];
LzwDecoder FrameDecoder;

namespace {

constexpr unsigned char kBackslash = '\\';
constexpr int kFrameHeaderEnd = 3;  // "#" and its two header bytes
constexpr int kMinCompressedLine = 4;
constexpr int kChunk = 16;

// Reads codes most significant bit first, a code continuing into the next byte as needed. Each
// code is cut out of the 64-bit word that begins at its first byte: with eight bytes left from
// there, one unaligned load, else the bytes up to the input's end. A code of up to 32 bits, at
// any bit of that byte, lies within the word. A read fails exactly when fewer bits than the
// code's width are left in the input.
class BitReader {
public:
    BitReader(const unsigned char* input, int size)
        : input_(input), bitEnd_(std::int64_t{size} * 8), fastEnd_((std::int64_t{size} - 8) * 8) {}

    bool Read(int width, std::uint32_t* code) {
        std::uint64_t word = 0;
        if (bit_ <= fastEnd_) {
            std::memcpy(&word, input_ + (bit_ >> 3), sizeof word);
            if constexpr (std::endian::native == std::endian::little) {
                word = __builtin_bswap64(word);
            }
        } else {
            if (bitEnd_ - bit_ < width) {
                return false;
            }
            for (std::int64_t at = bit_ >> 3, shift = 56; at < bitEnd_ >> 3; ++at, shift -= 8) {
                word |= std::uint64_t{input_[at]} << shift;
            }
        }
        *code = static_cast<std::uint32_t>((word << (bit_ & 7)) >> (64 - width));
        bit_ += width;
        return true;
    }

private:
    const unsigned char* input_;
    std::int64_t bitEnd_;   // the input's length in bits
    std::int64_t fastEnd_;  // the last bit from whose byte on eight bytes are left
    std::int64_t bit_ = 0;  // the next code's first bit
};

// a when pick holds, else b, without a branch: in a stream the choice comes at random.
constexpr std::uint32_t Pick(bool pick, std::uint32_t a, std::uint32_t b) {
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(pick);
    return (a & mask) | (b & ~mask);
}

// Copies length bytes from from to to, where from < to and the bytes in [to, from + length), if
// any, are set by the caller afterwards. With room for a chunk beyond the string, it copies whole
// chunks: the bytes past the string are overwritten by the strings that follow.
inline void CopyEarlier(char* to, const char* from, int length, int room) {
    if (room - length >= kChunk) {
        for (int i = 0; i < length; i += kChunk) {
            char chunk[kChunk];
            std::memcpy(chunk, from + i, kChunk);
            std::memcpy(to + i, chunk, kChunk);
        }
    } else {
        std::memmove(to, from, static_cast<size_t>(length));
    }
}

// An entry's place in the output (-1 when not certain) and its string's length, in one word.
constexpr std::uint64_t StringPlace(int place, int length) {
    return (std::uint64_t{static_cast<std::uint32_t>(length)} << 32) |
           static_cast<std::uint32_t>(place);
}
constexpr int PlaceOf(std::uint64_t entry) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(entry));
}
constexpr int LengthOf(std::uint64_t entry) {
    return static_cast<int>(entry >> 32);
}

}  // namespace

LzwDecoder::LzwDecoder() {
    for (int code = 0; code <= 255; ++code) {
        stringPlaces_[code] = StringPlace(0, 1);
    }
}

void LzwDecoder::Clear() {
    // Entries below kFirstFreeCode are never written, so they stay zero for ever. The places of
    // strings need no clearing: they are read only for entries assigned in the frame.
    std::fill(dictionary_ + kFirstFreeCode, dictionary_ + writtenEnd_, 0u);
    writtenEnd_ = kFirstFreeCode;
}

int LzwDecoder::UnfoldOnStack(std::uint32_t start, int last) {
    std::uint8_t* const bottom = decodeStack_;
    std::uint8_t* top = decodeStack_ + kDecodeStackSize;
    if (last >= 0) {
        *--top = static_cast<std::uint8_t>(last);
    }
    std::uint32_t unfold = start;
    for (;;) {
        if (top == bottom) {
            return -1;
        }
        if (unfold <= 255) {
            *--top = static_cast<std::uint8_t>(unfold);
            return static_cast<int>(decodeStack_ + kDecodeStackSize - top);
        }
        const std::uint32_t entry = dictionary_[unfold];
        *--top = static_cast<std::uint8_t>(entry);
        unfold = entry >> 8;
    }
}

bool LzwDecoder::Decode(const unsigned char* input, int inputLength, char* output,
                        int* outputLength) {
    if (outputLength == nullptr) {
        return false;
    }
    const int capacity = output == nullptr ? 0 : std::max(*outputLength, 0);
    *outputLength = 0;
    BitReader reader(input, input == nullptr ? 0 : std::max(inputLength, 0));
    // Kept in locals: every byte written through output may alias the members. The tables are
    // reached through this, one register for both.
    const std::uint8_t* const stackEnd = decodeStack_ + kDecodeStackSize;
    std::int32_t nextCode = kFirstFreeCode;
    std::int32_t codeWidth = kInitialCodeWidth;
    std::int32_t writtenEnd = writtenEnd_;

    char* at = output;  // the end of the text so far
    char* const limit = output + capacity;
    bool ended = false;
    bool stopped = false;
    while (!stopped) {
        // The literal step, at the start and after each reset.
        writtenEnd = std::max(writtenEnd, nextCode);
        nextCode = kFirstFreeCode;
        codeWidth = kInitialCodeWidth;
        std::uint32_t code = 0;
        if (!reader.Read(codeWidth, &code)) {
            break;
        }
        if (code == kEndCode) {
            ended = true;
            break;
        }
        if (limit - at <= 1) {
            break;
        }
        // A well-formed stream has a byte here; of anything else only the low byte is output,
        // while the code itself stays the prefix of the next entry.
        *at = static_cast<char>(code);
        // The code read before the current one, and the entry the next string code assigns: the
        // output for the previous code followed by one more byte. The output for a code always
        // ends at at, but is its string only when its place is certain.
        std::uint32_t previous = code;
        std::uint64_t pending = StringPlace(code <= 255 ? static_cast<int>(at - output) : -1, 2);
        ++at;

        for (;;) {
            if (!reader.Read(codeWidth, &code)) {
                stopped = true;
                break;
            }
            if (code - std::uint32_t{kEndCode} <= std::uint32_t{kResetCode - kEndCode}) {
                if (code == kWidenCode) {
                    if (codeWidth >= kMaxCodeWidth) {
                        stopped = true;
                        break;
                    }
                    ++codeWidth;
                    continue;
                }
                ended = code == kEndCode;
                stopped = ended;
                break;  // the end, or a reset: a literal next
            }
            if (nextCode >= kDictionaryEntries) {
                stopped = true;  // no entry left for the string this code makes
                break;
            }
            // Set before the look-up, so that the code being defined (the previous string followed
            // by its own first byte) is found like any other.
            stringPlaces_[nextCode] = pending;

            const int room = static_cast<int>(limit - at);
            int length = 0;
            std::uint8_t stringFirst = 0;
            const std::uint64_t entry = code <= static_cast<std::uint32_t>(nextCode)
                                            ? stringPlaces_[code]
                                            : StringPlace(-1, 0);
            if (PlaceOf(entry) >= 0) {
                // Byte codes, entries whose string lies in the output, and the code being
                // defined when the previous string does.
                length = LengthOf(entry);
                if (length >= room) {
                    stopped = true;
                    break;
                }
                // A byte code copies a byte of no meaning from the start of the output, and then
                // its own byte: picked without a branch, for bytes and strings come mixed.
                const char* const from = output + PlaceOf(entry);
                stringFirst = static_cast<std::uint8_t>(
                    Pick(code <= 255, code, static_cast<std::uint8_t>(*from)));
                CopyEarlier(at, from, length, room);
                at[0] = static_cast<char>(stringFirst);
                if (code == static_cast<std::uint32_t>(nextCode)) {
                    at[length - 1] = static_cast<char>(stringFirst);
                }
                pending = StringPlace(static_cast<int>(at - output), length + 1);
            } else if (code >= static_cast<std::uint32_t>(kDictionaryEntries)) {
                stopped = true;
                break;
            } else {
                // A code not assigned yet stands for the previous code's string followed by the
                // first byte output for that code.
                const bool assigned = code < static_cast<std::uint32_t>(nextCode);
                const int previousLength = LengthOf(pending) - 1;
                length =
                    UnfoldOnStack(assigned ? code : previous,
                                  assigned ? -1 : static_cast<std::uint8_t>(at[-previousLength]));
                if (length < 0 || length >= room) {
                    stopped = true;  // a cyclic or too long chain of prefixes, or no room
                    break;
                }
                stringFirst = stackEnd[-length];
                std::memcpy(at, stackEnd - length, static_cast<size_t>(length));
                pending = StringPlace(-1, length + 1);
            }

            at += length;
            dictionary_[nextCode] = (previous << 8) | stringFirst;
            ++nextCode;
            previous = code;
        }
    }
    nextCode_ = nextCode;
    codeWidth_ = codeWidth;
    writtenEnd_ = std::max(writtenEnd, nextCode);
    *outputLength = static_cast<int>(at - output);
    return ended;
}

int UnescapeFrame(const char* line, int length) {
    if (line == nullptr || length < 1) {
        return -1;
    }
    int position = 0;
    if (line[0] == '#') {
        position = kFrameHeaderEnd;
    } else if (line[0] == '@') {
        position = 1;
    } else {
        return -1;
    }
    if (length < position) {
        return -1;
    }
    int produced = 0;
    while (position < length) {
        // Copy the run up to the next backslash, then the escaped byte.
        const void* found =
            std::memchr(line + position, kBackslash, static_cast<size_t>(length - position));
        const int runEnd =
            found == nullptr ? length : static_cast<int>(static_cast<const char*>(found) - line);
        const int run = runEnd - position;
        if (run > kFrameAreaSize - produced) {
            return -1;
        }
        std::memcpy(FramePayload + produced, line + position, static_cast<size_t>(run));
        produced += run;
        position = runEnd;
        if (position >= length) {
            break;
        }
        if (position + 1 >= length) {
            return -1;  // a backslash at the end
        }
        const char escaped = line[position + 1];
        if (escaped != '1' && escaped != '\\') {
            return -1;
        }
        if (produced >= kFrameAreaSize) {
            return -1;
        }
        FramePayload[produced++] = escaped == '1' ? '\r' : kBackslash;
        position += 2;
    }
    return produced;
}

char* UnpackFrameLine(const char* line, int length, int* textLength) {
    if (textLength != nullptr) {
        *textLength = 0;
    }
    if (line == nullptr || length < 1 || textLength == nullptr) {
        return nullptr;
    }
    if (line[0] == '#' && (length < kMinCompressedLine || length > kMaxCompressedLine)) {
        return nullptr;
    }
    const int payloadLength = UnescapeFrame(line, length);
    if (payloadLength < 0) {
        return nullptr;
    }
    FrameDecoder.Clear();
    int produced = kFrameAreaSize;
    if (!FrameDecoder.Decode(FramePayload, payloadLength, FrameText, &produced)) {
        FrameText[0] = '\0';
        return nullptr;
    }
    FrameText[produced] = '\0';
    *textLength = produced;
    return FrameText;
}
