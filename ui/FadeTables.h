// The fade colours of a changed price: for each trend the colour of every fade step, from the
// full highlight (step kFadeSteps) back to the list's background (step 0), computed once per
// background so that painting a cell only looks its colour up. Pure arithmetic, no Qt.
#pragma once

#include <array>
#include <cstdint>

#include "core/Instrument.h"

// One colour as its red, green and blue components.
struct FadeColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(FadeColour, FadeColour) = default;
};

// Full colours of a fresh highlight, by trend: "-" falling, "+" rising, anything else neutral.
inline constexpr FadeColour kFallColour{255, 96, 96};
inline constexpr FadeColour kRiseColour{48, 208, 48};
inline constexpr FadeColour kNeutralColour{208, 208, 208};

// The full colours of one palette of the flash.
struct FlashColours {
    FadeColour fall;
    FadeColour rise;
    FadeColour neutral;
};
// Light red, green and grey; and blue and orange, which colour-blind users tell apart, with the
// same grey.
inline constexpr FlashColours kClassicFlash{kFallColour, kRiseColour, kNeutralColour};
inline constexpr FlashColours kColourBlindFlash{{230, 159, 0}, {86, 180, 233}, kNeutralColour};

// One colour per fade step, index = the Instrument's fadeStep (0 the background).
using FadeTable = std::array<FadeColour, kFadeSteps + 1>;

// The three tables built for one background.
struct FadeTables {
    FadeColour background;
    FadeTable fall{};
    FadeTable rise{};
    FadeTable neutral{};

    // The colour of a "Last" cell whose Instrument has this trend and fade step: the fall table
    // for "-", the rise table for "+", the neutral one for any other trend. A step outside 0 to
    // kFadeSteps is taken as the nearest end, so that a bad step never reads past a table.
    FadeColour At(char trend, int step) const;
};

// The tables for background: per component and step, (highlight - background) * step, times the
// double nearest to 1/36, plus background, in double precision and in exactly this order, then
// truncated towards zero and kept to its low 8 bits. Step 0 is the background exactly, step 36
// the highlight exactly. Cannot fail.
FadeTables BuildFadeTables(FadeColour background, const FlashColours& colours = kClassicFlash);
