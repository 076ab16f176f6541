// Fuzzes the unpacking of compressed frame lines against a plain model of the wire format: a
// zero-filled dictionary of prefix codes and suffix bytes, unfolded through a stack, codes read
// bit by bit. The first input byte chooses the frame's kind ("#" when bit 0 is set, else "@")
// and whether the rest is the line's escaped payload as it stands (bit 1) or a raw code stream
// to be escaped first; its upper bits choose a smaller output capacity for a direct decode.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "feed/LzwDecoder.h"

namespace {

struct ModelDecoder {
    struct Entry {
        int32_t prefix;
        uint8_t suffix;
    };
    Entry dictionary[kDictionaryEntries];
    std::vector<uint8_t> stack;
    const uint8_t* input = nullptr;
    int inputSize = 0;
    int position = 0;
    int currentByte = 0;
    unsigned mask = 0x80;
    int width = kInitialCodeWidth;

    bool Read(uint64_t* code) {
        uint64_t result = 0;
        for (int bit = 0; bit < width; ++bit) {
            if (mask == 0x80) {
                if (position >= inputSize) {
                    return false;
                }
                currentByte = input[position++];
            }
            result = (result << 1) | ((currentByte & static_cast<int>(mask)) != 0 ? 1 : 0);
            mask >>= 1;
            if (mask == 0) {
                mask = 0x80;
            }
        }
        *code = result;
        return true;
    }

    bool Decode(const uint8_t* bytes, int size, int capacity, std::string* text) {
        std::memset(dictionary, 0, sizeof dictionary);
        input = bytes;
        inputSize = size;
        position = 0;
        mask = 0x80;
        text->clear();
        for (;;) {  // literal step
            int64_t next = kFirstFreeCode;
            width = kInitialCodeWidth;
            uint64_t p = 0;
            if (!Read(&p)) {
                return false;
            }
            if (p == kEndCode) {
                return true;
            }
            if (static_cast<int64_t>(text->size()) >= capacity - 1) {
                return false;
            }
            uint8_t c = static_cast<uint8_t>(p);
            text->push_back(static_cast<char>(c));
            for (;;) {
                uint64_t d = 0;
                if (!Read(&d)) {
                    return false;
                }
                if (d == kEndCode) {
                    return true;
                }
                if (d == kResetCode) {
                    break;
                }
                if (d == kWidenCode) {
                    if (width >= kMaxCodeWidth) {
                        return false;
                    }
                    ++width;
                    continue;
                }
                if (d >= static_cast<uint64_t>(kDictionaryEntries)) {
                    return false;
                }
                stack.clear();
                uint64_t unfold = d;
                if (static_cast<int64_t>(d) >= next) {
                    stack.push_back(c);
                    unfold = p;
                }
                while (unfold > 255) {
                    if (stack.size() >= static_cast<size_t>(kDecodeStackSize)) {
                        return false;
                    }
                    stack.push_back(dictionary[unfold].suffix);
                    unfold = static_cast<uint64_t>(dictionary[unfold].prefix);
                }
                if (stack.size() >= static_cast<size_t>(kDecodeStackSize)) {
                    return false;
                }
                stack.push_back(static_cast<uint8_t>(unfold));
                if (static_cast<int64_t>(text->size() + stack.size()) >= capacity) {
                    return false;
                }
                const uint8_t first = stack.back();
                text->append(stack.rbegin(), stack.rend());
                if (next >= kDictionaryEntries) {
                    return false;
                }
                dictionary[static_cast<size_t>(next++)] = Entry{static_cast<int32_t>(p), first};
                p = d;
                c = first;
            }
        }
    }
};

std::string Escape(const uint8_t* bytes, size_t size) {
    std::string escaped;
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\r') {
            escaped += "\\1";
        } else if (bytes[i] == '\\') {
            escaped += "\\\\";
        } else {
            escaped += static_cast<char>(bytes[i]);
        }
    }
    return escaped;
}

// The payload as the frame rules give it, or false for a line that is dropped before decoding.
bool ModelPayload(const std::string& line, std::string* payload) {
    const bool hash = line[0] == '#';
    if (hash && (line.size() < 4 || line.size() > static_cast<size_t>(kMaxCompressedLine))) {
        return false;
    }
    payload->clear();
    for (size_t i = hash ? 3 : 1; i < line.size(); ++i) {
        char byte = line[i];
        if (byte == '\\') {
            if (++i >= line.size() || (line[i] != '1' && line[i] != '\\')) {
                return false;
            }
            byte = line[i] == '1' ? '\r' : '\\';
        }
        payload->push_back(byte);
    }
    return payload->size() <= static_cast<size_t>(kFrameAreaSize);
}

ModelDecoder model;
std::vector<char> output(40000);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    std::string line(1, (data[0] & 1) != 0 ? '#' : '@');
    if ((data[0] & 1) != 0) {
        line += "hh";  // the header, never interpreted
    }
    if ((data[0] & 2) != 0) {
        line.append(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        line += Escape(data + 1, size - 1);
    }

    std::string payload, expected;
    const bool expectOk = ModelPayload(line, &payload) &&
                          model.Decode(reinterpret_cast<const uint8_t*>(payload.data()),
                                       static_cast<int>(payload.size()), kFrameAreaSize, &expected);
    int length = -1;
    const char* text = UnpackFrameLine(line.data(), static_cast<int>(line.size()), &length);
    if ((text != nullptr) != expectOk) {
        std::abort();
    }
    if (text != nullptr && (text != FrameText || text[length] != '\0' ||
                            std::string(text, static_cast<size_t>(length)) != expected)) {
        std::abort();
    }

    // The raw stream once more, into a smaller (or larger) area, after a Clear.
    const int capacity = 1 + (data[0] >> 2) * 634;  // at most the 40000 bytes of output
    FrameDecoder.Clear();
    int produced = capacity;
    const bool ok =
        FrameDecoder.Decode(data + 1, static_cast<int>(size - 1), output.data(), &produced);
    const bool modelOk = model.Decode(data + 1, static_cast<int>(size - 1), capacity, &expected);
    if (ok != modelOk || produced < 0 || produced >= capacity ||
        (ok && std::string(output.data(), static_cast<size_t>(produced)) != expected)) {
        std::abort();
    }
    return 0;
}
