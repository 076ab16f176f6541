// The fade tables: the arithmetic of one step per component, for any background.
#include "ui/FadeTables.h"

#include <algorithm>
#include <cstddef>

namespace {

// One component at one step, in exactly this order of operations so that every run gives the
// same integers (and step kFadeSteps the highlight itself).
std::uint8_t Component(int to, int from, int step) {
    constexpr double kStepFraction = 1.0 / kFadeSteps;
    const double value = static_cast<double>((to - from) * step) * kStepFraction + from;
    return static_cast<std::uint8_t>(static_cast<unsigned>(static_cast<int>(value)) & 0xFFu);
}

FadeTable Table(FadeColour highlight, FadeColour background) {
    FadeTable table{};
    for (int step = 0; step <= kFadeSteps; ++step) {
        table[static_cast<std::size_t>(step)] = {Component(highlight.red, background.red, step),
                                                 Component(highlight.green, background.green, step),
                                                 Component(highlight.blue, background.blue, step)};
    }
    return table;
}

}  // namespace

FadeColour FadeTables::At(char trend, int step) const {
    const FadeTable& table = trend == '-' ? fall : trend == '+' ? rise : neutral;
    return table[static_cast<std::size_t>(std::clamp(step, 0, kFadeSteps))];
}

FadeTables BuildFadeTables(FadeColour background, const FlashColours& colours) {
    FadeTables tables;
    tables.background = background;
    tables.fall = Table(colours.fall, background);
    tables.rise = Table(colours.rise, background);
    tables.neutral = Table(colours.neutral, background);
    return tables;
}
