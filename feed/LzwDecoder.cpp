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
#include <cstring>

unsigned char FramePayload[kFrameAreaSize];
char FrameText[kFrameAreaSize];
LzwDecoder FrameDecoder;

namespace {

constexpr unsigned char kBackslash = '\\';
constexpr int kFrameHeaderEnd = 3;  // "#" and its two header bytes
constexpr int kMinCompressedLine = 4;
constexpr int kChunk = 16;

// Reads codes most significant bit first, a code continuing into the next byte as needed. Bytes
// are taken into a reserve of bits only when a code needs them, so a read fails exactly when
// fewer bits than the code's width are left in the input.
class BitReader {
public:
    BitReader(const unsigned char* input, int size) : input_(input), size_(size) {}

    bool Read(int width, std::uint32_t* code) {
        while (count_ < width) {
            if (position_ >= size_) {
                return false;
            }
            reserve_ = (reserve_ << 8) | input_[position_++];
            count_ += 8;
        }
        count_ -= width;
        *code =
            static_cast<std::uint32_t>((reserve_ >> count_) & ((std::uint64_t{1} << width) - 1));
        return true;
    }

private:
    const unsigned char* input_;
    int size_;
    int position_ = 0;
    std::uint64_t reserve_ = 0;  // the low count_ bits are unread
    int count_ = 0;
};

// Copies length bytes of earlier output from from to to (from + length <= to). With room for a
// chunk beyond the string, it copies whole chunks: the bytes past the string are overwritten by
// the strings that follow.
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

}  // namespace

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
    // Kept in locals: every byte written through output may alias the members.
    std::uint32_t* const dictionary = dictionary_;
    StringPlace* const places = stringPlaces_;
    const std::uint8_t* const stackEnd = decodeStack_ + kDecodeStackSize;
    std::int32_t nextCode = kFirstFreeCode;
    std::int32_t codeWidth = kInitialCodeWidth;
    std::int32_t writtenEnd = writtenEnd_;

    int produced = 0;
    bool ended = false;
    bool literalNext = true;
    // The code read before the current one, the first byte and length of what was output for it,
    // and where that was, when the output is certain to be its string (else -1).
    std::uint32_t previous = 0;
    std::uint8_t first = 0;
    int previousLength = 0;
    int previousPlace = -1;
    for (;;) {
        std::uint32_t code = 0;
        if (literalNext) {
            nextCode = kFirstFreeCode;
            codeWidth = kInitialCodeWidth;
            if (!reader.Read(codeWidth, &code)) {
                break;
            }
            if (code == kEndCode) {
                ended = true;
                break;
            }
            if (produced >= capacity - 1) {
                break;
            }
            // A well-formed stream has a byte here; of anything else only the low byte is output,
            // while the code itself stays the prefix of the next entry.
            first = static_cast<std::uint8_t>(code);
            previous = code;
            previousLength = 1;
            previousPlace = code <= 255 ? produced : -1;
            output[produced++] = static_cast<char>(first);
            literalNext = false;
            continue;
        }

        if (!reader.Read(codeWidth, &code)) {
            break;
        }
        if (code == kEndCode) {
            ended = true;
            break;
        }
        if (code == kResetCode) {
            literalNext = true;
            continue;
        }
        if (code == kWidenCode) {
            if (codeWidth >= kMaxCodeWidth) {
                break;
            }
            ++codeWidth;
            continue;
        }
        if (code >= static_cast<std::uint32_t>(kDictionaryEntries)) {
            break;
        }

        // A code not assigned yet stands for the previous code's string followed by the first
        // byte output for that code.
        const bool assigned = code < static_cast<std::uint32_t>(nextCode);
        char* const at = output + produced;
        const int room = capacity - produced;
        int length = 0;
        int place = -1;  // where this code's string will be certain to lie
        std::uint8_t stringFirst = 0;
        if (assigned && code <= 255) {
            if (room <= 1) {
                break;
            }
            stringFirst = static_cast<std::uint8_t>(code);
            *at = static_cast<char>(stringFirst);
            length = 1;
            place = produced;
        } else if (assigned && places[code].place >= 0) {
            length = places[code].length;
            if (length >= room) {
                break;
            }
            const char* from = output + places[code].place;
            stringFirst = static_cast<std::uint8_t>(*from);
            CopyEarlier(at, from, length, room);
            place = produced;
        } else if (!assigned && previousPlace >= 0) {
            length = previousLength + 1;
            if (length >= room) {
                break;
            }
            stringFirst = first;  // the previous output is its string, which begins with first
            CopyEarlier(at, output + previousPlace, previousLength, room);
            at[previousLength] = static_cast<char>(first);
            // The string of the code is the entry assigned below only when it is the next free
            // code; a code beyond it names an entry that is not assigned yet.
            place = code == static_cast<std::uint32_t>(nextCode) ? produced : -1;
        } else {
            length = UnfoldOnStack(assigned ? code : previous, assigned ? -1 : first);
            if (length < 0 || length >= room) {
                break;  // a cyclic or too long chain of prefixes, or no room
            }
            stringFirst = stackEnd[-length];
            std::memcpy(at, stackEnd - length, static_cast<size_t>(length));
        }

        if (nextCode >= kDictionaryEntries) {
            break;
        }
        produced += length;
        dictionary[nextCode] = (previous << 8) | stringFirst;
        // The new entry's string is the previous output followed by this string's first byte.
        places[nextCode] = StringPlace{previousPlace, previousLength + 1};
        ++nextCode;
        writtenEnd = std::max(writtenEnd, nextCode);
        previous = code;
        first = stringFirst;
        previousLength = length;
        previousPlace = place;
    }
    nextCode_ = nextCode;
    codeWidth_ = codeWidth;
    writtenEnd_ = writtenEnd;
    *outputLength = produced;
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
