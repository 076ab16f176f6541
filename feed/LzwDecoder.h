// LzwDecoder and the compressed-frame path: a feed line that begins with "#" or "@" carries an
// escaped, LZW-compressed text that takes the line's place. The decoder and its areas are single,
// process-wide objects, used by the UI thread only, and allocate nothing.
//
// Frame lines, without their CR:
//   "#" frame: "#", two header bytes (any value, CR included; not interpreted), escaped payload.
//   "@" frame: "@", escaped payload.
// Escaping keeps CR out of the payload: backslash + "1" stands for CR, two backslashes for one;
// any other byte after a backslash, or none, makes the frame invalid.
// Codes are packed most significant bit first, 9 bits wide at the start of a frame: 0-255 are
// bytes, kEndCode ends the frame, kWidenCode widens the codes by one bit, kResetCode restarts the
// dictionary (width 9, next code kFirstFreeCode, a literal next), and codes from kFirstFreeCode up
// name dictionary strings in the order they were assigned.
#pragma once

#include <cstdint>

inline constexpr int kEndCode = 256;
inline constexpr int kWidenCode = 257;
inline constexpr int kResetCode = 258;
inline constexpr int kFirstFreeCode = 259;
inline constexpr int kInitialCodeWidth = 9;
inline constexpr int kMaxCodeWidth = 32;
inline constexpr int kDictionaryEntries = 35072;
inline constexpr int kDecodeStackSize = 35024;
// Longest "#" line, with "#" and its header, that is decoded; "@" lines have no such limit.
inline constexpr int kMaxCompressedLine = 20000;
// Size of the unescaped payload area and of FrameText.
inline constexpr int kFrameAreaSize = 32768;

// The unescaped payload of the last UnescapeFrame.
extern unsigned char FramePayload[kFrameAreaSize];
// The unpacked text of the last UnpackFrameLine, followed by a zero byte.
extern char FrameText[kFrameAreaSize];

class LzwDecoder {
public:
    // Empties the dictionary: every entry reads as prefix 0, suffix 0 again, as after
    // zero-filling it. Costs only the entries written since the last Clear.
    void Clear();

    // Decodes one frame's codes from input into output. *outputLength is the output's capacity on
    // entry and the number of bytes produced on return; the text is kept at least one byte
    // shorter than the capacity, so that the caller can end it with a zero byte. Returns true when
    // the end code was reached. Returns false when the input runs out before the end code, the
    // text would not fit, a code names an entry beyond the dictionary, the dictionary is full, the
    // codes would grow beyond kMaxCodeWidth bits or a string is longer than kDecodeStackSize
    // (a cyclic or too long chain of prefixes); the bytes produced are then not to be used.
    // Nothing is read or written outside input and output. Dictionary entries left from earlier
    // frames are not cleared here: call Clear first.
    bool Decode(const unsigned char* input, int inputLength, char* output, int* outputLength);

private:
    // Unfolds the string of code start, followed by the byte last unless it is negative, onto
    // the decode stack so that it ends at the stack's end. Returns its length, or -1 when it is
    // longer than the stack (a cyclic or too long chain of prefixes).
    int UnfoldOnStack(std::uint32_t start, int last);

    // Each entry holds its prefix code (below kDictionaryEntries) in bits 8 and up and its suffix
    // byte in bits 0 to 7; an unassigned entry is 0, that is prefix 0 and suffix 0.
    std::uint32_t dictionary_[kDictionaryEntries] = {};
    // For the copy of each entry's string: where the output of the frame holds it (when that is
    // certain), its first byte and its length (see LzwDecoder.cpp); set when the entry is
    // assigned. The byte codes are strings of one byte, their own, at place 0: a copy from there
    // is overwritten by their byte. One slot more for the entry a full dictionary cannot take.
    std::uint64_t stringPlaces_[kDictionaryEntries + 1] = {};
    // Filled from its end down while a string is unfolded.
    std::uint8_t decodeStack_[kDecodeStackSize] = {};
    // As the last Decode left them; 0 before the first. Every member starts as zero, so the
    // process-wide decoder takes no room in the program file.
    std::int32_t nextCode_ = 0;
    std::int32_t codeWidth_ = 0;
    // One past the highest entry written since the last Clear (0 or kFirstFreeCode when none):
    // the entries Clear must zero.
    std::int32_t writtenEnd_ = 0;
    // Whether the places of the byte codes and of the end, widen and reset codes are set; done by
    // the first Decode.
    bool bytePlacesSet_ = false;
};

// The decoder of the frame path.
extern LzwDecoder FrameDecoder;

// Removes the escaping of a frame line's payload (from byte 3 of a "#" line, from byte 1 of an
// "@" line, to the line's end) into FramePayload. Returns the payload's length, or -1 when the
// line is no frame (no "#" or "@", or a "#" line without its header), an escape is invalid, or the
// payload would exceed kFrameAreaSize bytes.
int UnescapeFrame(const char* line, int length);

// The dispatcher's whole use of a frame line: a "#" line must hold 4 to kMaxCompressedLine bytes;
// the payload is unescaped, the dictionary cleared and the codes decoded into FrameText (capacity
// kFrameAreaSize), which is ended with a zero byte. Returns FrameText, which the caller may write
// into until the next frame, with *textLength the text's length. Returns null, with *textLength
// 0, when the line is no frame or the frame is dropped: a "#" line of the wrong length, an invalid
// escape or a failed decode. Nothing of a dropped frame is left for use.
char* UnpackFrameLine(const char* line, int length, int* textLength);
