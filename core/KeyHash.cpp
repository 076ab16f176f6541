// KeyHash: SipHash over 8-byte words, with the case of A to Z folded as the words are read.
#include "core/KeyHash.h"

#include <chrono>
#include <cstddef>

#include "platform/RandomBytes.h"

namespace {

constexpr std::uint64_t Rotate(std::uint64_t x, int bits) {
    return (x << bits) | (x >> (64 - bits));
}

struct SipState {
    std::uint64_t v0;
    std::uint64_t v1;
    std::uint64_t v2;
    std::uint64_t v3;

    void Round() {
        v0 += v1;
        v1 = Rotate(v1, 13);
        v1 ^= v0;
        v0 = Rotate(v0, 32);
        v2 += v3;
        v3 = Rotate(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotate(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotate(v1, 17);
        v1 ^= v2;
        v2 = Rotate(v2, 32);
    }
};

unsigned char Fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

template <int kCompressionRounds, int kFinalRounds, bool kFoldCase>
std::uint64_t SipHash(const SipKey& key, std::string_view text) {
    SipState s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
               key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
    auto byteAt = [&text](std::size_t i) {
        const auto c = static_cast<unsigned char>(text[i]);
        return static_cast<std::uint64_t>(kFoldCase ? Fold(c) : c);
    };
    auto mix = [&s](std::uint64_t word) {
        s.v3 ^= word;
        for (int r = 0; r < kCompressionRounds; ++r) {
            s.Round();
        }
        s.v0 ^= word;
    };
    const std::size_t whole = text.size() & ~static_cast<std::size_t>(7);
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t word = 0;
        for (int b = 0; b < 8; ++b) {
            word |= byteAt(i + static_cast<std::size_t>(b)) << (8 * b);  // little-endian
        }
        mix(word);
    }
    std::uint64_t last = static_cast<std::uint64_t>(text.size() & 0xff) << 56;
    for (std::size_t i = whole; i < text.size(); ++i) {
        last |= byteAt(i) << (8 * (i - whole));
    }
    mix(last);
    s.v2 ^= 0xff;
    for (int r = 0; r < kFinalRounds; ++r) {
        s.Round();
    }
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

SipKey DrawKey() {
    SipKey key;
    if (!platform::FillRandomBytes(&key, sizeof key)) {
        // Still unknown to a server: the time to the nanosecond and where this run was loaded.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
        key.k0 = static_cast<std::uint64_t>(now) ^ reinterpret_cast<std::uintptr_t>(&key);
        key.k1 = static_cast<std::uint64_t>(wall) ^ reinterpret_cast<std::uintptr_t>(&DrawKey);
    }
    return key;
}

const SipKey& RunKey() {
    // Drawn once, at the first lookup (thread-safe initialisation); a constant from then on.
    static const SipKey key = DrawKey();
    return key;
}

}  // namespace

std::uint64_t SipHash24(const SipKey& key, std::string_view text) {
    return SipHash<2, 4, false>(key, text);
}

std::uint64_t KeyHashNoCase(std::string_view text) {
    return SipHash<1, 3, true>(RunKey(), text);
}

std::uint64_t KeyHash(std::string_view text) {
    return SipHash<1, 3, false>(RunKey(), text);
}
