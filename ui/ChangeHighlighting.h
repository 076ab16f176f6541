// Change highlighting of the quote list: a new last price turns its "Last" cell light red, green
// or grey and fades it back to the list's background in kFadeSteps steps of 100 ms; the trend
// cell shows the direction's picture. Both are answers to the QuoteListView's custom draw; the
// colours are looked up in three tables built once from the list's background. Reads the shell's
// QuoteListView and the Instruments of its rows; UI thread only.
#pragma once

#include <cstdint>

#include <array>
#include <optional>

#include "core/Instrument.h"
#include "platform/Paint.h"
#include "platform/ReportList.h"

// One colour per fade step, index = the Instrument's fadeStep (0 the background).
using FadeTable = std::array<platform::Colour, kFadeSteps + 1>;

// Full colours of a fresh highlight, by trend: "-" falling, "+" rising, anything else neutral.
inline constexpr platform::Colour kFallColour = platform::MakeColour(255, 96, 96);
inline constexpr platform::Colour kRiseColour = platform::MakeColour(48, 208, 48);
inline constexpr platform::Colour kNeutralColour = platform::MakeColour(208, 208, 208);

// The QuoteListView's background. The feed's first start marker reads it from the list just
// before BuildFadeTables; until then it is the list's own default, white.
extern platform::Colour ListBackground;

// The fade tables: entry kFadeSteps is the full highlight colour, entry 0 ListBackground. They
// hold the steps for a white background until BuildFadeTables runs.
extern FadeTable FallFade;
extern FadeTable RiseFade;
extern FadeTable NeutralFade;

// Fills the three tables from ListBackground: per component, (highlight - background) * step *
// (1/36) + background in double precision, truncated and kept to its low 8 bits. Cannot fail:
// a ListBackground of platform::kInvalidColour (what a missing list answers) becomes white.
void BuildFadeTables();

// The prices shown are stale: the session is lost or the feed silent (RefreshLiveState of the
// shell keeps it). Their rows' texts are then drawn in kStaleTextColour.
extern bool StaleData;
// Grey enough to tell, dark enough to read (a contrast above 4.5 to 1 on white).
inline constexpr platform::Colour kStaleTextColour = platform::MakeColour(112, 112, 112);

// When the last quote line came (the tick count), none before the first: the time that stale
// prices are from.
extern std::optional<std::uint32_t> LastQuoteTick;
// A session was lost since the last quote line: the prices stay stale through the reconnection
// until a quote comes, so that a server which takes every login and drops it at once never
// passes for a live feed.
extern bool LostSinceQuote;

// ListBackground, StaleData, the last quote and the three tables back to their start (white). The
// program's start, the tests.
void ResetChangeHighlighting();

// One fading step (timer 2 of the MainWindow, every 100 ms): every fully visible row whose
// Instrument still fades goes one step down, and its trend and "Last" cells are invalidated
// without erasing. Rows out of view keep their step. Does nothing without a QuoteListView.
void FadeTick();

// The answer to one NM_CUSTOMDRAW of the QuoteListView, which the MainWindow returns from
// WM_NOTIFY: asks for the item and sub-item stages, sets the text background of every cell of a
// row with an Instrument (the fade colour for "Last", ListBackground for the others; while
// StaleData, ListBackground for all, with the text greyed), and draws the trend picture into the
// trend cell instead of its text. Rows without an Instrument and stages it has no part in are left
// to the list (CDRF_DODEFAULT or CDRF_NOTIFYSUBITEMDRAW).
platform::LResult PaintQuoteCell(platform::CustomDrawNotify& notify);
