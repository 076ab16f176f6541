// Instrument search: the search and results dialogs and the IFIND2 request.
#include "ui/InstrumentSearch.h"

#include "platform/Cursor.h"

void ResetSearchSettings() {}

void RunInstrumentSearch(platform::WindowHandle owner) {
    (void)owner;
}

void ShowSearchResults(platform::WindowHandle owner) {
    (void)owner;
    platform::ClearWaitCursor();
}
