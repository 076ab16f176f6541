// The user's watchlists beside My Securities: their names, as the documents folder's files give
// them (ui/WatchlistNames), in alphabetical order without regard to case, and making, renaming
// and deleting their files. My Securities is the first list and none of these. What a list holds
// is read and written by ui/Tables. The main window owns one; UI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <set>
#include <vector>

class Watchlists final : public QObject {
    Q_OBJECT

public:
    explicit Watchlists(QObject* parent = nullptr);

    // The lists, in order; the folder's files as of the last Scan and the changes made since.
    const std::vector<QString>& Names() const { return names_; }
    // The position of name in Names(); -1 when no list has it (letter case counts).
    int IndexOf(const QString& name) const;

    // Reads the lists from the documents folder: each regular file whose name is a list's (the
    // first kMaxWatchlists in order), what an interrupted save left beside it removed. No folder:
    // no lists. Says Changed.
    void Scan();

    // Why name can't be a new list's (or, with renaming, the new name of the list renaming): an
    // empty text when it can. The name is taken trimmed of spaces.
    QString ProblemWithName(const QString& name, const QString& renaming = QString()) const;

    // The file of the list called name (WatchlistPath); empty when it can't be one.
    static std::filesystem::path PathOf(const QString& name);

    // Makes the new list name (trimmed), an empty file. Returns false, nothing made, when the name
    // has a problem or the file can't be written (or is there already).
    bool Create(const QString& name);
    // Gives the list from the name to (trimmed), renaming its file; its lines stay as they are.
    // Returns false, nothing changed, when from is no list, to has a problem, or the rename fails.
    bool Rename(const QString& from, const QString& to);
    // Deletes the list name and its file. Returns false, the list kept, when it is no list or the
    // file can't be removed (one already gone counts as removed).
    bool Remove(const QString& name);

    // True the first time in this run that list name is said to have lines that can't be shown,
    // so that a list is reported once.
    bool FirstReport(const QString& name);

signals:
    // The names changed (a scan, a list made, renamed or deleted).
    void Changed();
    // List from was renamed to, its file moved (files kept beside a list follow it here).
    void Renamed(const QString& from, const QString& to);
    // List name and its file were deleted.
    void Removed(const QString& name);

private:
    void Sort();

    std::vector<QString> names_;
    std::set<QString> reported_;
};
