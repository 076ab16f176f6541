// LzwDecoder: unescaping and variable-width LZW decoding of compressed feed frames.
//
// The dictionary holds prefix code and suffix byte per entry, and a string is unfolded from them
// as the wire format defines. Most strings of a well-formed stream are, besides, the copy of text
// already output: the string of an entry is the previous string followed by the first byte of
// the next, and both lie side by side in the output. Each entry therefore also remembers where
// its string was output, its length and its first byte, and is then copied from there in a few
// word moves. That place is only recorded when it is certain to hold the entry's string for as
// long as the entry stays assigned: its prefix's place was certain too and the prefix was
// assigned before it. Streams that break the rules (literals above 255, codes far beyond the next
// free one, entries left from before a reset) take the unfolding instead, and decode exactly as
// with the zero-filled dictionary. The common path takes no branch that the text sends either
// way at random: a byte code is copied like a string, and the code being defined is found
// through its entry.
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

// Reads codes most significant bit first, a code continuing into the next byte as needed, at the
// width it is set to. Each code is cut out of the 64-bit word that begins at its first byte: with
// eight bytes left from there, one unaligned load, else the bytes up to the input's end. A code
// of up to 32 bits, at any bit of that byte, lies within the word. A read fails exactly when
// fewer bits than the width are left in the input.
class BitReader {
public:
    BitReader(const unsigned char* input, int size)
        : input_(input), bitEnd_(std::int64_t{size} * 8), fastEnd_((std::int64_t{size} - 8) * 8) {}

    int Width() const { return width_; }
    void SetWidth(int width) {
        width_ = width;
        shift_ = 64 - width;
    }

    bool Read(std::uint32_t* code) {
        std::uint64_t word = 0;
        if (bit_ <= fastEnd_) {
            std::memcpy(&word, input_ + (bit_ >> 3), sizeof word);
            if constexpr (std::endian::native == std::endian::little) {
                word = __builtin_bswap64(word);
            }
        } else {
            if (bitEnd_ - bit_ < width_) {
                return false;
            }
            for (std::int64_t at = bit_ >> 3, shift = 56; at < bitEnd_ >> 3; ++at, shift -= 8) {
                word |= std::uint64_t{input_[at]} << shift;
            }
        }
        *code = static_cast<std::uint32_t>((word << (bit_ & 7)) >> shift_);
        bit_ += width_;
        return true;
    }

private:
    const unsigned char* input_;
    std::int64_t bitEnd_;   // the input's length in bits
    std::int64_t fastEnd_;  // the last bit from whose byte on eight bytes are left
    std::int64_t bit_ = 0;  // the next code's first bit
    int width_ = kInitialCodeWidth;
    int shift_ = 64 - kInitialCodeWidth;
};

// Copies length (at least 1) bytes from from to to, where from < to and the bytes in
// [to, from + length), if any, are set by the caller afterwards, in whole chunks: the caller
// leaves room for a chunk beyond the string, and the bytes past it are overwritten by the strings
// that follow.
inline void CopyInChunks(char* to, const char* from, int length) {
    int i = 0;
    do {
        char chunk[kChunk];
        std::memcpy(chunk, from + i, kChunk);
        std::memcpy(to + i, chunk, kChunk);
        i += kChunk;
    } while (i < length);
}

// What the copy knows of an entry's string, in one word: its place in the output (-1 when not
// certain) in bits 0 to 31, its first byte in bits 32 to 39 and its length from bit 40 up.
// Lengths fit: a string with a certain place is at most one byte longer than a string output
// before it since the last reset, an unfolded one at most kDecodeStackSize bytes long.
static_assert(kDictionaryEntries < (1 << 23) && kDecodeStackSize < (1 << 23));
constexpr int kFirstShift = 32;
constexpr int kLengthShift = 40;
constexpr std::uint64_t StringPlace(std::int64_t place, int length, std::uint8_t first) {
    return (std::uint64_t{static_cast<std::uint32_t>(length)} << kLengthShift) |
           (std::uint64_t{first} << kFirstShift) | static_cast<std::uint32_t>(place);
}
// The string of entry followed by one more byte, at place.
constexpr std::uint64_t Extended(std::uint64_t entry, std::int64_t place) {
    return (((entry >> kFirstShift) + (1u << (kLengthShift - kFirstShift))) << kFirstShift) |
           static_cast<std::uint32_t>(place);
}
constexpr int PlaceOf(std::uint64_t entry) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(entry));
}
constexpr int LengthOf(std::uint64_t entry) {
    return static_cast<int>(entry >> kLengthShift);
}
constexpr std::uint8_t FirstOf(std::uint64_t entry) {
    return static_cast<std::uint8_t>(entry >> kFirstShift);
}

}  // namespace

void LzwDecoder::Clear() {
    // Entries below kFirstFreeCode are never written, so they stay zero for ever. The places of
    // strings need no clearing: they are read only for entries assigned in the frame.
    if (writtenEnd_ > kFirstFreeCode) {
        std::fill(dictionary_ + kFirstFreeCode, dictionary_ + writtenEnd_, 0u);
    }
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
    if (!bytePlacesSet_) {
        for (int code = 0; code <= 255; ++code) {
            stringPlaces_[code] = StringPlace(0, 1, static_cast<std::uint8_t>(code));
        }
        for (int code = kEndCode; code < kFirstFreeCode; ++code) {
            stringPlaces_[code] = StringPlace(-1, 0, 0);
        }
        bytePlacesSet_ = true;
    }
    // Kept in locals: every byte written through output may alias the members. The tables are
    // reached through this, one register for both.
    const std::uint8_t* const stackEnd = decodeStack_ + kDecodeStackSize;
    std::uint32_t nextCode = kFirstFreeCode;
    std::int32_t writtenEnd = writtenEnd_;

    char* at = output;  // the end of the text so far
    char* const limit = output + capacity;
    bool ended = false;
    bool stopped = false;
    while (!stopped) {
        // The literal step, at the start and after each reset.
        writtenEnd = std::max(writtenEnd, static_cast<std::int32_t>(nextCode));
        nextCode = kFirstFreeCode;
        reader.SetWidth(kInitialCodeWidth);
        std::uint32_t code = 0;
        if (!reader.Read(&code)) {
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
        std::uint64_t pending =
            StringPlace(code <= 255 ? at - output : -1, 2, static_cast<std::uint8_t>(code));
        ++at;

        for (;;) {
            if (!reader.Read(&code)) {
                stopped = true;
                break;
            }
            // Set before the look-up, so that the code being defined (the previous string followed
            // by its own first byte) is found like any other; a full dictionary has a slot for it
            // beyond its end.
            stringPlaces_[nextCode] = pending;

            const int room = static_cast<int>(limit - at);
            int length = 0;
            std::uint8_t stringFirst = 0;
            // The entries of the end, widen and reset codes have no certain place, so that these
            // codes leave the common path only here.
            const std::uint64_t entry =
                code <= nextCode ? stringPlaces_[code] : StringPlace(-1, 0, 0);
            if (PlaceOf(entry) >= 0) {
                if (nextCode >= static_cast<std::uint32_t>(kDictionaryEntries)) {
                    stopped = true;  // no entry left for the string this code makes
                    break;
                }
                // Byte codes, entries whose string lies in the output, and the code being
                // defined when the previous string does. A byte code copies a byte of no meaning
                // from the start of the output, then its own byte.
                length = LengthOf(entry);
                const char* const from = output + PlaceOf(entry);
                if (room - length >= kChunk) {
                    CopyInChunks(at, from, length);
                } else if (length < room) {
                    std::memmove(at, from, static_cast<size_t>(length));
                } else {
                    stopped = true;
                    break;
                }
                stringFirst = FirstOf(entry);
                at[0] = static_cast<char>(stringFirst);
                if (code == nextCode) {
                    at[length - 1] = static_cast<char>(stringFirst);
                }
                pending = Extended(entry, at - output);
            } else if (code - std::uint32_t{kEndCode} <= std::uint32_t{kResetCode - kEndCode}) {
                if (code == kWidenCode) {
                    if (reader.Width() >= kMaxCodeWidth) {
                        stopped = true;
                        break;
                    }
                    reader.SetWidth(reader.Width() + 1);
                    continue;
                }
                ended = code == kEndCode;
                stopped = ended;
                break;  // the end, or a reset: a literal next
            } else if (nextCode >= static_cast<std::uint32_t>(kDictionaryEntries) ||
                       code >= static_cast<std::uint32_t>(kDictionaryEntries)) {
                stopped = true;
                break;
            } else {
                // A code not assigned yet stands for the previous code's string followed by the
                // first byte output for that code.
                const bool assigned = code < nextCode;
                length =
                    UnfoldOnStack(assigned ? code : previous, assigned ? -1 : FirstOf(pending));
                if (length < 0 || length >= room) {
                    stopped = true;  // a cyclic or too long chain of prefixes, or no room
                    break;
                }
                stringFirst = stackEnd[-length];
                std::memcpy(at, stackEnd - length, static_cast<size_t>(length));
                pending = StringPlace(-1, length + 1, stringFirst);
            }

            at += length;
            dictionary_[nextCode] = (previous << 8) | stringFirst;
            ++nextCode;
            previous = code;
        }
    }
    nextCode_ = static_cast<std::int32_t>(nextCode);
    codeWidth_ = reader.Width();
    writtenEnd_ = std::max(writtenEnd, static_cast<std::int32_t>(nextCode));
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
