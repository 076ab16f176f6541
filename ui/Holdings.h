// The holdings of a list: for instruments of the list, a quantity, a purchase price and a date,
// read from and written to the list's holdings file beside its file ("My Documents\Lirnato.tab"
// has "My Documents\Lirnato-posizioni.txt"; ui/HoldingsText holds the form). Each change is saved
// at once, atomically; a file from a later version, or one there that could not be read, is never
// written over. The main window owns one, loaded with My Securities' file; UI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/HoldingsText.h"

// A bigger holdings file is not one this program wrote: it is neither read nor replaced.
inline constexpr long kMaxHoldingsFile = 16L * 1024 * 1024;

class Holdings : public QObject {
    Q_OBJECT

public:
    explicit Holdings(QObject* parent = nullptr);

    // Reads the holdings of the list whose file is listFileName (a "My Documents\..." name). A
    // missing file gives none; a file that can't be read (or is too large) gives none and is not
    // written over; its unreadable lines are kept for the next save. Says Changed. Returns false
    // when the file is there but could not be read.
    bool Load(std::string_view listFileName);

    // The holding of code; nullptr when it has none.
    const Holding* Find(std::string_view code) const;
    bool IsEmpty() const { return holdings_.empty(); }
    const std::vector<Holding>& All() const { return holdings_; }

    // Adds or replaces the holding of holding.code and saves the file; says Changed. Returns false
    // when the file can't be written (or is read only, see IsReadOnly): the holding is kept for
    // this run all the same. A holding that is no holding (quantity not above zero, a negative
    // price, a bad date, an empty code) changes nothing and returns false.
    bool Set(const Holding& holding);
    // Removes code's holding and saves the file; says Changed. Returns false when the file can't
    // be written (the holding goes for this run all the same); true when there was none.
    bool Remove(std::string_view code);

    // The file is from a later version or could not be read: it is not written over.
    bool IsReadOnly() const { return newer_ || unreadable_; }
    // The file's Linux path; empty before Load or when no documents folder is known.
    const std::filesystem::path& Path() const { return path_; }

    // What to tell the user about the file just loaded, once per file and run: lines that were
    // not read, a later version, a file that can't be read. Empty when there is nothing (again).
    QString TakeReport();

signals:
    void Changed();

private:
    bool Save();
    void Index();

    std::filesystem::path path_;
    std::vector<Holding> holdings_;
    std::unordered_map<std::string, std::size_t> byCode_;
    HoldingsFile read_;
    bool newer_ = false;
    bool unreadable_ = false;
    QString report_;
    std::vector<std::filesystem::path> reported_;
};
