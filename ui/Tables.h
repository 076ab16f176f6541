// Tables and My Securities: the CurrentTable (Instruments of its own, made from code and name,
// apart from the TableList's), My Securities in the file "My Documents\Lirnato.tab" (lines
// code=name, and the file's lines as last read), the table items of the "Tabelle" menu and the
// popup menu of a tapped Instrument (chart, alert, details, delete). Touches the shell's ViewMode
// and LastTableCommand, the TablesMenu, and the My Securities file. UI thread only.
#pragma once

#include <string_view>

#include "core/KeyedList.h"
#include "platform/Paint.h"
#include "platform/Window.h"

class Instrument;

// The Instruments of the rows on screen: key the code, object an Instrument owned here.
extern KeyedList CurrentTable;

// The device name of the My Securities file.
inline constexpr std::string_view MySecuritiesFile = "My Documents\\Lirnato.tab";

// Command id of table item 0 of the TablesMenu; ViewMode of table n is kTableCommandBase + n too.
inline constexpr int kTableCommandBase = 9000;

// Title of the list while My Securities is shown.
inline constexpr std::string_view kMySecuritiesTitle = "I Miei Titoli";

// Commands of the instrument popup menu.
inline constexpr unsigned kInstrumentChart = 1;
inline constexpr unsigned kInstrumentDelete = 2;
inline constexpr unsigned kInstrumentAlert = 3;
inline constexpr unsigned kInstrumentDetails = 4;  // "Dettagli" in the list, "Chiudi" in details

// The CurrentTable released (its Instruments deleted). The rows and the details view must have
// let go of them first. The program's start, the tests.
void ResetTables();

// Orders two CurrentTable entries by their Instruments' names without regard to case (as
// KeyedList::Find compares); an entry without an Instrument or name counts as an empty name.
int CompareInstrumentNames(const KeyedListEntry& a, const KeyedListEntry& b);

// Fills the CurrentTable with My Securities (ViewMode 0): each line of the file with an "=" in its
// first 127 characters an Instrument made of them (duplicates kept; the rest of a longer line
// makes no entry), sorted by name (ui/MySecuritiesText.h). When the file is missing or can't be
// read (or is larger than 16 MB), the "S&P/MIB" table of the TableList stands in (not written to
// the file); without that table My Securities is empty. No message either way.
void LoadMySecurities();

// My Securities as LoadMySecurities reads it (the file, else the "S&P/MIB" stand-in), appended to
// list and sorted, leaving the CurrentTable, the rows and ViewMode alone. The file's lines are
// kept for the next SaveMySecurities, which expects list to become the CurrentTable.
void ReadMySecurities(KeyedList& list);

// Makes list (filled by ReadMySecurities) the CurrentTable with ViewMode 0: the shown table's
// Instruments are released as by LoadMySecurities (rows deleted, the details view let go) and
// list is left empty.
void AdoptAsMySecurities(KeyedList& list);

// Writes the CurrentTable to the My Securities file, one line code=name with a line feed per entry
// that carries an Instrument, in order, around the lines of the file as last read: lines that are
// no entries, and entries left unchanged, keep their bytes and their place, so that a save
// changes only what changed in the table (ui/MySecuritiesText.h). The file is written beside the
// old one, flushed to disk and renamed over it, so a crash or a full disk leaves the old file
// whole. Returns false, the old file unchanged and nothing shown, when any step fails, when the
// file was there but could not be read, or when the CurrentTable is not My Securities (ViewMode
// other than 0).
bool SaveMySecurities();

// Fills the CurrentTable with copies of table n of the TableList (ViewMode 9000 + n), sorted by
// name. False, changing nothing, when there is no table n.
bool SelectTable(int n);

// Appends one item per table of the TableList to the TablesMenu ("&" doubled so it shows as
// itself), with command 9000 + n, and sets LastTableCommand to the last one. An empty TableList
// or no TablesMenu appends nothing and leaves LastTableCommand alone.
void BuildTablesMenu();

// The popup menu of an Instrument at point (in the tapped list's coordinates): "Grafico",
// "Imposta Alert..." and, in the list, "Dettagli" and "Elimina" (greyed unless My Securities is
// shown), in the details view "Chiudi". "Dettagli" posts WM_SHOW_DETAILS with the Instrument to
// owner, "Chiudi" WM_SHOW_TABLE; "Elimina" runs DeleteFromMySecurities. Nothing happens for a
// null Instrument or a dismissed menu.
void ShowInstrumentMenu(platform::WindowHandle owner, platform::WindowHandle list,
                        platform::Point point, Instrument* instrument);

// Asks "Eliminare ... dalla tabella "I Miei Titoli"?" and, on Yes, deletes the Instrument from
// the CurrentTable, saves My Securities, refills the list as "I Miei Titoli" and posts
// WM_SHOW_TABLE to owner. Returns whether it was deleted: false on No, or when the Instrument is
// not in the CurrentTable (nothing changes then). A failed save keeps the deletion in memory.
bool DeleteFromMySecurities(platform::WindowHandle owner, Instrument* instrument);
