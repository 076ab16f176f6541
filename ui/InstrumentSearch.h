// Instrument search: the search settings of the run, the search dialog (resource 121) that sends
// the IFIND2 request to the data server, and the results dialog (resource 123) that adds the
// ticked results to My Securities. Reads the ExchangeList and SearchResults that the feed
// dispatcher fills; writes the CurrentTable and the My Securities file. UI thread only.
#pragma once

#include "platform/Window.h"

// Puts the search settings back to their start values (category 0, exchange 0, empty texts).
void ResetSearchSettings();

// Command "Aggiungi titolo...": with a session up, runs the search dialog over owner and, on
// "Cerca", sets the wait cursor and sends the request. Without a session nothing happens.
void RunInstrumentSearch(platform::WindowHandle owner);

// WM_SHOW_SEARCH_RESULTS: removes the wait cursor and runs the results dialog over owner; when it
// added something, My Securities is sorted, saved and shown again (WM_SHOW_TABLE posted to owner).
void ShowSearchResults(platform::WindowHandle owner);
