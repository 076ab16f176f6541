// Tables and My Securities: the table on screen (the CurrentTable, Instruments of its own made
// from code=name, apart from the feed's TableList) and which one it is (ViewMode), My Securities
// in the file "My Documents\Lirnato.tab" (lines code=name, and the file's lines as last read so
// that a save changes only what the user changed), choosing a market table, adding search
// results and removing an instrument. Reads the feed's TableList; writes only its own table and
// the My Securities file. The main window owns one; UI thread only.
#pragma once

#include <QObject>
#include <string>
#include <string_view>
#include <vector>

#include "core/KeyedList.h"
#include "ui/MySecuritiesText.h"

class Instrument;

// The name of the My Securities file in "My Documents".
inline constexpr std::string_view kMySecuritiesFile = "My Documents\\Lirnato.tab";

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

    // Deletes instrument from My Securities and saves the file (what "Elimina" does after its
    // question). Returns false, changing nothing, when instrument is not in the CurrentTable or
    // the CurrentTable is not My Securities. A failed save keeps the deletion in memory.
    bool Remove(Instrument* instrument);

    // Sorts the CurrentTable by name (CompareInstrumentNames).
    void SortByName();

signals:
    // The CurrentTable is about to change (entries released, added or reordered): views let go
    // of its rows and of any Instrument of it they hold.
    void TableAboutToChange();
    // The CurrentTable changed; the caller refills the list (QuoteTableModel::Refill).
    void TableChanged();

private:
    // Releases the CurrentTable's Instruments between the two signals' first.
    void ReleaseCurrent();

    KeyedList current_;
    int viewMode_ = kNothingShown;
    // The lines of the My Securities file as last read or saved, so that a save writes back what
    // it does not show as it stood.
    MySecuritiesLines fileLines_;
    // The file was there but could not be read: a save must not replace what it could not see.
    bool fileUnread_ = false;
};
