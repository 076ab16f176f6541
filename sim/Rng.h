// A small seeded generator (splitmix64): the same seed gives the same market and the same walk on
// every machine, which std::mt19937 with std::uniform_int_distribution would not promise.
#pragma once

#include <cstdint>

namespace sim {

class Rng {
public:
    explicit Rng(uint64_t seed = 1) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A whole number in [low, high]; low when high < low.
    int64_t Range(int64_t low, int64_t high) {
        if (high <= low) {
            return low;
        }
        const uint64_t span = static_cast<uint64_t>(high - low) + 1;
        return low + static_cast<int64_t>(Next() % span);
    }

    // True with the given percent (0 to 100).
    bool Chance(int percent) { return Range(0, 99) < percent; }

private:
    uint64_t state_;
};

// Mixes two values into a seed for a derived generator.
inline uint64_t MixSeed(uint64_t a, uint64_t b) {
    Rng rng(a ^ (b * 0xD1B54A32D192ED03ULL));
    return rng.Next();
}

}  // namespace sim
