// Tables and My Securities: the table on screen (the CurrentTable, Instruments of its own made
// from code=name, apart from the feed's TableList) and which one it is (ViewMode), My Securities
// in the file "My Documents\Lirnato.tab" (lines code=name, and the file's lines as last read so
// that a save changes only what the user changed), choosing a market table, adding search
// results and removing an instrument. Reads the feed's TableList; writes only its own table and
// the My Securities file. The main window owns one; UI thread only.
#pragma once

#include <QObject>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/KeyedList.h"
#include "ui/MySecuritiesText.h"

class Instrument;

// The name of the My Securities file in "My Documents".
inline constexpr std::string_view kMySecuritiesFile = "My Documents\\Lirnato.tab";

// ViewMode while a watchlist other than My Securities is shown (ui/Watchlists names them).
inline constexpr int kWatchlistView = 8000;

// The ViewMode of table n is kTableViewBase + n (and so is the command id of its menu item).
inline constexpr int kTableViewBase = 9000;
// ViewMode while My Securities is shown, and before anything was.
inline constexpr int kMySecuritiesView = 0;
inline constexpr int kNothingShown = -1;

// Title of the list while My Securities is shown.
inline constexpr std::string_view kMySecuritiesTitle = "I Miei Titoli";

// The table My Securities falls back to when its file is missing.
inline constexpr std::string_view kFallbackTable = "S&P/MIB";

// A bigger My Securities file is not one this program wrote: it is neither read nor replaced.
inline constexpr long kMaxMySecuritiesFile = 16L * 1024 * 1024;

class Tables : public QObject {
    Q_OBJECT

public:
    explicit Tables(QObject* parent = nullptr);
    // Releases the CurrentTable's Instruments between TableAboutToChange and TableChanged.
    ~Tables() override;

    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    // The table on screen: key the code, object an Instrument owned here. Views read it; only
    // this class changes it.
    const KeyedList& CurrentTable() const { return current_; }
    // -1 nothing shown yet, 0 My Securities, 9000 + n table n of the TableList.
    int ViewMode() const { return viewMode_; }

    // Fills the CurrentTable with My Securities (ViewMode 0): each line of the file with an "="
    // in its first 127 characters an Instrument made of them (duplicates kept), sorted by name.
    // When the file is missing or can't be read (or is larger than 16 MB), copies of the
    // "S&P/MIB" table of the TableList stand in (not written to the file); without that table My
    // Securities is empty. No message either way.
    void LoadMySecurities();

    // My Securities as LoadMySecurities reads it (the file, else the "S&P/MIB" stand-in),
    // appended to list and sorted, leaving the CurrentTable and ViewMode alone. The file's lines
    // are kept for the next SaveMySecurities, which expects list to become the CurrentTable
    // (AdoptAsMySecurities). The caller owns the Instruments put into list.
    void ReadMySecurities(KeyedList& list);

    // Makes list (filled by ReadMySecurities) the CurrentTable with ViewMode 0; the shown
    // table's Instruments are released and list is left empty.
    void AdoptAsMySecurities(KeyedList& list);

    // Writes the CurrentTable to the My Securities file, one line code=name per entry that
    // carries an Instrument, in order, around the lines of the file as last read: lines that are
    // no entries, and entries left unchanged, keep their bytes and their place. The file is
    // written beside the old one, flushed and renamed over it, so a crash or a full disk leaves
    // the old file whole. Returns false, the old file unchanged and nothing shown, when any step
    // fails, when the file was there but could not be read, or when the CurrentTable is not My
    // Securities (ViewMode other than 0).
    bool SaveMySecurities();

    // Fills the CurrentTable with copies of table n of the TableList (ViewMode 9000 + n), sorted
    // by name. Returns false, changing nothing, when there is no table n.
    bool SelectTable(int n);

    // Adds the given items of a search answer (code=name{market}) to My Securities: each item cut
    // at its first "{" and trimmed of spaces, whose code (the text before its "=") is not empty
    // and not held yet (in any letter case; of two with the same code the first), becomes a new
    // Instrument at the end of My Securities. While a market table is shown (or nothing yet), My
    // Securities is read beside it and, when something is new, becomes the CurrentTable
    // (ViewMode 0); else the table stays as it was. Never adds to a market table. Returns the
    // number added; unusable items are skipped. The caller sorts and saves.
    int AddSearchResults(const std::vector<std::string>& items);

    // Adds imported codes to My Securities as AddSearchResults adds a search's items: a code a
    // market table of the TableList holds (in any letter case) comes with that table's code and
    // name, any other with itself as its name (the feed names no instrument). Codes held already
    // are not added again. Returns the number added; the caller sorts and saves.
    int AddCodes(const std::vector<std::string>& codes);

    // Deletes instrument from My Securities or the watchlist shown and saves its file (what
    // "Elimina" does after its question). Returns false, changing nothing, when instrument is not
    // in the CurrentTable or a market table is shown. A failed save keeps the deletion in memory.
    bool Remove(Instrument* instrument);

    // Sorts the CurrentTable by name (CompareInstrumentNames).
    void SortByName();

    // --- Watchlists beside My Securities: files of the same form, in the user's order.

    // Fills the CurrentTable with the watchlist kept in path (ViewMode kWatchlistView), in the
    // file's order, read as My Securities is. Returns how many of the file's lines hold nothing
    // that can be shown (not empty, and no "=" in their first 127 characters, or longer than
    // that): they stay in the file through every save. A missing file gives an empty list; one
    // that can't be read too, and -1: it is then never replaced.
    int LoadWatchlist(const std::filesystem::path& path);

    // The file of the list shown: My Securities' or the watchlist's; empty while a market table
    // (or nothing) is shown.
    std::filesystem::path ShownListPath() const;

    // The shown watchlist's file was renamed to path: its saves go there. Nothing while no
    // watchlist is shown.
    void MoveShownWatchlist(const std::filesystem::path& path);

    // Writes the shown list, My Securities or a watchlist, to its file as SaveMySecurities does
    // (the lines it does not show kept). False as SaveMySecurities, or while a market table is
    // shown.
    bool SaveShownList();

    // Adds each code=name of codeNames with a code (before its first "=") that the list kept in
    // path does not hold yet, in any letter case, at the list's end: into the CurrentTable and
    // its file when that list is shown, else into the file alone (My Securities without a file:
    // its "S&P/MIB" stand-in and them). The file's other lines keep their bytes. Returns how
    // many were added; -1, the file and the table as they were, when the file can't be read or
    // written (the table keeps an addition whose save failed, as a removal does).
    int AddToList(const std::filesystem::path& path, const std::vector<std::string>& codeNames);

    // Moves instrument by delta places (-1 up, 1 down) in the watchlist shown and saves it: its
    // line goes beside the line of its new neighbour, every other line of the file stays where
    // it was. Returns false, changing nothing, when no watchlist is shown, instrument is not in
    // it, the place is beyond either end, or memory runs out. A failed save keeps the move in
    // memory.
    bool MoveInShownList(Instrument* instrument, int delta);

signals:
    // The CurrentTable is about to change (entries released, added or reordered): views let go
    // of its rows and of any Instrument of it they hold.
    void TableAboutToChange();
    // The CurrentTable changed; the caller refills the list (QuoteTableModel::Refill).
    void TableChanged();

private:
    // Releases the CurrentTable's Instruments between the two signals' first.
    void ReleaseCurrent();
    // The shown list's file replaced by the CurrentTable around fileLines_.
    bool SaveListFile(const std::filesystem::path& path);

    KeyedList current_;
    int viewMode_ = kNothingShown;
    // The lines of the My Securities file as last read or saved, so that a save writes back what
    // it does not show as it stood.
    MySecuritiesLines fileLines_;
    // The file was there but could not be read: a save must not replace what it could not see.
    bool fileUnread_ = false;
    // The file of the watchlist shown (ViewMode kWatchlistView).
    std::filesystem::path watchlistPath_;
};
