// KeyHash: the hash of the codes and names that the program looks up in its hash tables (the
// keyed lists' index, the quote list's rows). SipHash-1-3 under a key drawn at random once per
// run: a server never learns the key, so it can't choose codes that fall on one slot, and a
// lookup stays constant time whatever it sends. Touches nothing but the key it draws.
#pragma once

#include <cstdint>
#include <string_view>

// The 128-bit key of a SipHash.
struct SipKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

// SipHash-2-4 of text under key, as published (the reference vectors check it). Never fails.
std::uint64_t SipHash24(const SipKey& key, std::string_view text);

// The run's hash of text, A to Z taken as a to z first (texts equal without regard to case hash
// alike), and of text exactly as it is. The key is drawn from the system's random source at the
// first call; should the source fail, from the clocks and the program's addresses, which still
// differ from run to run. Never fails.
std::uint64_t KeyHashNoCase(std::string_view text);
std::uint64_t KeyHash(std::string_view text);
