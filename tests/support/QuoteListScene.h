// The quote list as the change-highlighting tests paint it, on either window-system back-end: a
// visible "LIRNATO" main window that answers the list's custom draw as the shell does, the list in
// it filled with a table of instruments, and the cream background the feed's first start marker
// sets, with the fade tables built for it. Teardown puts the shared state back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/Instrument.h"
#include "platform/Paint.h"
#include "platform/ReportList.h"
#include "platform/Window.h"
#include "ui/ApplicationShell.h"
#include "ui/ChangeHighlighting.h"
#include "ui/DibImage.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

constexpr platform::Colour kWhite = platform::MakeColour(255, 255, 255);
// A background other than the list's default, so that its use is seen.
constexpr platform::Colour kCream = platform::MakeColour(255, 250, 220);

// Creates MainWindow, 240 x height (0: the back-end's default size), and the QuoteListView in it
// at 240 x 200; repaint is passed to the move. Fails the test when a window can't be made.
inline void OpenQuoteListWindow(int height, bool repaint) {
    using namespace platform;
    ASSERT_TRUE(RegisterWindowClass(
        u"LIRNATO", [](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
            if (m == WM_NOTIFY && wp == kQuoteListId &&
                reinterpret_cast<const NotifyHeader*>(lp)->code == NM_CUSTOMDRAW) {
                return PaintQuoteCell(*reinterpret_cast<CustomDrawNotify*>(lp));
            }
            return DefaultWindowProcedure(w, m, wp, lp);
        }));
    WindowSpec spec;
    spec.className = u"LIRNATO";
    spec.style = WindowStyle::Visible;
    if (height > 0) {
        spec.width = 240;
        spec.height = height;
    }
    MainWindow = CreateWindow(spec);
    ASSERT_TRUE(MainWindow);
    QuoteListView = CreateReportList(MainWindow, kQuoteListId, true);
    ASSERT_TRUE(QuoteListView);
    MoveReportList(QuoteListView, 0, 0, 240, 200, repaint);
}

// Loads the pictures, fills CurrentTable with items ("A1=Alfa", ...) and the list with it, then
// sets the cream background. Fails the test when the pictures can't be loaded.
inline void FillQuoteList(std::initializer_list<const char*> items) {
    ASSERT_TRUE(LoadProgramImages());
    for (const char* item : items) {
        auto* instrument = new Instrument(item);
        CurrentTable.Append(instrument->Code(), instrument);
    }
    RefillQuoteList("T");
    // What the feed's first start marker does.
    platform::SetReportListBackground(QuoteListView, kCream);
    ListBackground = platform::ReportListBackground(QuoteListView);
    BuildFadeTables();
}

// Releases the pictures and shuts the window system down, then puts the program's state back:
// the table released with the rows gone, the white background's fade tables.
inline void CloseQuoteList() {
    ReleaseProgramImages();
    EXPECT_TRUE(platform::ShutdownWindowSystem());
    ResetProgramState();
}
