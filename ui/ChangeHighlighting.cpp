// Change highlighting: the fade tables, the fading step of timer 2 and the quote list's custom
// draw. Drawing only looks colours up; they are computed once, when the feed first starts.
#include "ui/ChangeHighlighting.h"

#include <algorithm>
#include <cstdint>

#include "ui/ApplicationShell.h"
#include "ui/DibImage.h"
#include "ui/QuoteListView.h"

namespace {

// The fade tables for a background: per component the highlight's difference from it, scaled by
// the step, in exactly this order of operations so that every step gives the same integers on
// every run (and step kFadeSteps the highlight itself).
constexpr FadeTable MakeFadeTable(platform::Colour highlight, platform::Colour background) {
    constexpr double kStepFraction = 1.0 / kFadeSteps;
    auto component = [](int to, int from, int step) {
        const double value = static_cast<double>((to - from) * step) * kStepFraction + from;
        return static_cast<std::uint32_t>(static_cast<int>(value)) & 0xFFu;
    };
    FadeTable table{};
    for (int step = 0; step <= kFadeSteps; ++step) {
        const std::uint32_t red =
            component(platform::RedOf(highlight), platform::RedOf(background), step);
        const std::uint32_t green =
            component(platform::GreenOf(highlight), platform::GreenOf(background), step);
        const std::uint32_t blue =
            component(platform::BlueOf(highlight), platform::BlueOf(background), step);
        table[static_cast<std::size_t>(step)] = red + green * 256 + blue * 65536;
    }
    return table;
}

// The report list's background until the program sets another.
constexpr platform::Colour kDefaultListBackground = platform::MakeColour(255, 255, 255);

// The colour of the "Last" cell of an Instrument now. fadeStep stays within the table whoever
// set it last.
platform::Colour FadeColour(const Instrument& instrument) {
    const FadeTable& table = instrument.trend == '-'   ? FallFade
                             : instrument.trend == '+' ? RiseFade
                                                       : NeutralFade;
    return table[static_cast<std::size_t>(std::clamp(instrument.fadeStep, 0, kFadeSteps))];
}

DibImage& TrendImage(char trend) {
    switch (trend) {
        case '+':
            return UpImage;
        case '-':
            return DownImage;
        case '=':
            return StableImage;
        default:
            return BlankImage;
    }
}

}  // namespace

platform::Colour ListBackground = kDefaultListBackground;
bool StaleData = false;
std::optional<std::uint32_t> LastQuoteTick;
bool LostSinceQuote = false;
// A list painted before the feed's first start marker (My Securities shown offline) gets the
// fading of the default background rather than black cells.
FadeTable FallFade = MakeFadeTable(kFallColour, kDefaultListBackground);
FadeTable RiseFade = MakeFadeTable(kRiseColour, kDefaultListBackground);
FadeTable NeutralFade = MakeFadeTable(kNeutralColour, kDefaultListBackground);

void BuildFadeTables() {
    // A list that is not there answers no colour; its default stands in.
    if (ListBackground == platform::kInvalidColour) {
        ListBackground = kDefaultListBackground;
    }
    FallFade = MakeFadeTable(kFallColour, ListBackground);
    RiseFade = MakeFadeTable(kRiseColour, ListBackground);
    NeutralFade = MakeFadeTable(kNeutralColour, ListBackground);
}

void ResetChangeHighlighting() {
    ListBackground = kDefaultListBackground;
    StaleData = false;
    LastQuoteTick.reset();
    LostSinceQuote = false;
    BuildFadeTables();
}

void FadeTick() {
    if (!QuoteListView) {
        return;
    }
    const RowRange visible = VisibleRowRange();
    for (int row = visible.first; row < visible.end; ++row) {
        Instrument* instrument = InstrumentAtRow(row);
        if (instrument == nullptr || instrument->fadeStep <= 0) {
            continue;
        }
        --instrument->fadeStep;
        for (int column : {kTrendColumn, kLastColumn}) {
            if (const auto cell = platform::SubItemRect(QuoteListView, row, column)) {
                platform::InvalidateRect(QuoteListView, &*cell, false);
            }
        }
    }
}

platform::LResult PaintQuoteCell(platform::CustomDrawNotify& notify) {
    const std::uint32_t stage = notify.drawStage;
    if (stage == platform::CDDS_PREPAINT) {
        return platform::CDRF_NOTIFYITEMDRAW;
    }
    // Rows of the quote list carry their Instrument or nothing.
    auto* instrument = reinterpret_cast<Instrument*>(notify.itemValue);
    if ((stage & (platform::CDDS_ITEM | platform::CDDS_PREPAINT | platform::CDDS_POSTPAINT)) != 0 &&
        instrument != nullptr) {
        // A stale price does not flash: grey on the background it reads on.
        notify.textBackground =
            notify.subItem == kLastColumn && !StaleData ? FadeColour(*instrument) : ListBackground;
        if (StaleData) {
            notify.textColour = kStaleTextColour;
        }
    }
    if ((stage & (platform::CDDS_ITEM | platform::CDDS_PREPAINT)) == 0) {
        return platform::CDRF_DODEFAULT;
    }
    if (instrument != nullptr && notify.subItem == kTrendColumn) {
        // The picture stands for the trend character, which is never drawn.
        if (notify.context != nullptr) {
            TrendImage(instrument->trend)
                .DrawAt(*notify.context, platform::Point{notify.rect.left, notify.rect.top + 2},
                        false);
        }
        return platform::CDRF_SKIPDEFAULT;
    }
    return platform::CDRF_NOTIFYSUBITEMDRAW;
}
