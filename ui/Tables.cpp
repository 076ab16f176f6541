// Tables and My Securities: the CurrentTable, the My Securities file, market tables and search
// results into the table, and deletions from it.
#include "ui/Tables.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "platform/AtomicFile.h"
#include "platform/Documents.h"
#include "ui/InstrumentSearch.h"

namespace {

using FileRead = platform::SmallFileRead;

// The whole file into text, within the file's limit.
FileRead ReadWholeFile(const std::filesystem::path& path, std::string& text) {
    return platform::ReadSmallFile(path, static_cast<std::size_t>(kMaxMySecuritiesFile), text);
}

// Appends a new Instrument made from codeName with key to list; false when memory runs out.
bool AppendCopy(KeyedList& list, std::string_view key, std::string_view codeName) {
    auto* instrument = new (std::nothrow) Instrument(codeName);
    if (instrument == nullptr) {
        return false;
    }
    if (list.Append(key, instrument) < 0) {
        delete instrument;
        return false;
    }
    return true;
}

// Appends copies of every Instrument of a TableList table to list.
void CopyTable(KeyedList& list, const KeyedList& table) {
    for (int i = 0; i < table.Count(); ++i) {
        const auto* source = static_cast<const Instrument*>(table.ObjectAt(i));
        if (source == nullptr) {
            continue;
        }
        if (!AppendCopy(list, table.KeyAt(i), source->CodeNameText())) {
            return;
        }
    }
}

// Appends to fresh an Instrument for each usable search answer item whose code neither mine nor
// fresh holds yet; the count appended.
int CollectNewResults(const KeyedList& mine, KeyedList& fresh,
                      const std::vector<std::string>& items) {
    int added = 0;
    for (const std::string& item : items) {
        std::string_view codeName;
        std::string_view code;
        if (!SplitSearchResult(item, &codeName, &code) || mine.Find(code) >= 0 ||
            fresh.Find(code) >= 0) {
            continue;
        }
        if (!AppendCopy(fresh, code, codeName)) {
            break;
        }
        ++added;
    }
    return added;
}

// Moves every entry of from to the end of to; from is left empty. An entry that can't be moved
// (memory ran out) has its Instrument deleted.
void MoveEntries(KeyedList& from, KeyedList& to) {
    for (int i = 0; i < from.Count(); ++i) {
        auto* instrument = static_cast<Instrument*>(from.ObjectAt(i));
        if (to.Append(from.KeyAt(i), instrument) < 0) {
            delete instrument;
        }
    }
    from.Clear();
}

}  // namespace

Tables::Tables(QObject* parent) : QObject(parent) {}

Tables::~Tables() {
    // A model that outlives the table ends with no rows rather than in the middle of a change.
    emit TableAboutToChange();
    ReleaseInstrumentList(current_);
    emit TableChanged();
}

void Tables::ReleaseCurrent() {
    fileLines_.clear();
    ReleaseInstrumentList(current_);
}

void Tables::LoadMySecurities() {
    emit TableAboutToChange();
    viewMode_ = kMySecuritiesView;
    ReleaseCurrent();
    ReadMySecurities(current_);
    emit TableChanged();
}

void Tables::ReadMySecurities(KeyedList& list) {
    const std::filesystem::path path = platform::MapDeviceFileName(kMySecuritiesFile);
    std::string text;
    const FileRead read = ReadWholeFile(path, text);
    fileLines_.clear();
    fileUnread_ = read == FileRead::kUnreadable;
    if (read == FileRead::kRead) {
        // Out of memory, what was read stays; the file, only partly known, is kept as it is.
        fileUnread_ = !ParseMySecuritiesText(text, list, fileLines_);
    } else {
        int index = -1;
        if (TableList.TryFind(kFallbackTable, index)) {
            if (const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(index))) {
                CopyTable(list, *table);
            }
        }
    }
    list.Sort(CompareInstrumentNames);
}

void Tables::AdoptAsMySecurities(KeyedList& list) {
    emit TableAboutToChange();
    viewMode_ = kMySecuritiesView;
    // The file's lines read with list stay: they are the lines of what becomes the table.
    ReleaseInstrumentList(current_);
    current_ = std::move(list);
    list.Clear();
    emit TableChanged();
}

bool Tables::SaveMySecurities() {
    // Only My Securities itself may reach its file, never a market table shown at the time.
    if (viewMode_ != kMySecuritiesView) {
        return false;
    }
    return SaveListFile(platform::MapDeviceFileName(kMySecuritiesFile));
}

bool Tables::SaveListFile(const std::filesystem::path& path) {
    if (path.empty() || fileUnread_) {
        return false;
    }
    MySecuritiesLines lines = ArrangeMySecuritiesLines(current_, fileLines_);
    if (!platform::ReplaceFileAtomically(path, JoinMySecuritiesLines(lines))) {
        return false;
    }
    fileLines_ = std::move(lines);
    return true;
}

bool Tables::SelectTable(int n) {
    if (n < 0 || n >= TableList.Count()) {
        return false;
    }
    emit TableAboutToChange();
    viewMode_ = kTableViewBase + n;
    ReleaseCurrent();
    if (const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(n))) {
        CopyTable(current_, *table);
    }
    current_.Sort(CompareInstrumentNames);
    emit TableChanged();
    return true;
}

int Tables::AddSearchResults(const std::vector<std::string>& items) {
    if (items.empty()) {
        return 0;
    }
    KeyedList fresh;
    if (viewMode_ == kMySecuritiesView) {
        const int added = CollectNewResults(current_, fresh, items);
        if (added > 0) {
            emit TableAboutToChange();
            MoveEntries(fresh, current_);
            emit TableChanged();
        }
        return added;
    }
    // A market table is shown (or nothing yet): the additions belong to My Securities, never to
    // the table, which stays on screen untouched unless something is new.
    // A watchlist shown keeps the lines of its own file for its saves.
    MySecuritiesLines shownLines = std::move(fileLines_);
    const bool shownUnread = fileUnread_;
    KeyedList mine;
    ReadMySecurities(mine);
    const int added = CollectNewResults(mine, fresh, items);
    if (added == 0) {
        // The lines just read belong to no table now: My Securities is read anew when shown.
        fileLines_ = std::move(shownLines);
        fileUnread_ = shownUnread;
        ReleaseInstrumentList(mine);
        return 0;
    }
    MoveEntries(fresh, mine);
    AdoptAsMySecurities(mine);
    return added;
}

int Tables::AddCodes(const std::vector<std::string>& codes) {
    std::vector<std::string> items;
    items.reserve(codes.size());
    for (const std::string& code : codes) {
        std::string item = code + "=" + code;
        for (int t = 0; t < TableList.Count(); ++t) {
            const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(t));
            const int at = table != nullptr ? table->Find(code) : -1;
            const auto* known =
                at >= 0 ? static_cast<const Instrument*>(table->ObjectAt(at)) : nullptr;
            if (known != nullptr && known->Code() != nullptr && known->Name() != nullptr) {
                item = std::string(known->Code()) + "=" + known->Name();
                break;
            }
        }
        items.push_back(std::move(item));
    }
    return AddSearchResults(items);
}

bool Tables::Remove(Instrument* instrument) {
    const int index = instrument != nullptr ? current_.FindObject(instrument) : -1;
    if (index < 0 || (viewMode_ != kMySecuritiesView && viewMode_ != kWatchlistView)) {
        return false;
    }
    emit TableAboutToChange();
    current_.RemoveAt(index);
    if (!SaveShownList()) {
        // The file keeps the line, but a later save must not: nor may a new Instrument that
        // happens to get this one's address pass for the entry of that line.
        std::erase_if(fileLines_, [instrument](const MySecuritiesLine& line) {
            return line.instrument == instrument;
        });
    }
    delete instrument;
    emit TableChanged();
    return true;
}

void Tables::SortByName() {
    emit TableAboutToChange();
    current_.Sort(CompareInstrumentNames);
    emit TableChanged();
}

// --- Watchlists.

namespace {

// Lines of a list file that hold nothing shown: neither empty nor an entry, or longer than the
// entry made of them.
int CountUnshownLines(const MySecuritiesLines& lines) {
    int unshown = 0;
    for (const MySecuritiesLine& line : lines) {
        std::string_view text(line.text);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.remove_suffix(1);
        }
        if ((line.instrument == nullptr && !text.empty()) || text.size() > kMySecuritiesPiece) {
            ++unshown;
        }
    }
    return unshown;
}

}  // namespace

int Tables::LoadWatchlist(const std::filesystem::path& path) {
    emit TableAboutToChange();
    viewMode_ = kWatchlistView;
    ReleaseCurrent();
    watchlistPath_ = path;
    std::string text;
    const FileRead read = ReadWholeFile(path, text);
    fileUnread_ = read == FileRead::kUnreadable;
    if (read == FileRead::kRead) {
        fileUnread_ = !ParseMySecuritiesText(text, current_, fileLines_);
    }
    emit TableChanged();
    return fileUnread_ ? -1 : CountUnshownLines(fileLines_);
}

std::filesystem::path Tables::ShownListPath() const {
    if (viewMode_ == kMySecuritiesView) {
        return platform::MapDeviceFileName(kMySecuritiesFile);
    }
    return viewMode_ == kWatchlistView ? watchlistPath_ : std::filesystem::path();
}

void Tables::MoveShownWatchlist(const std::filesystem::path& path) {
    if (viewMode_ == kWatchlistView) {
        watchlistPath_ = path;
    }
}

bool Tables::SaveShownList() {
    if (viewMode_ == kMySecuritiesView) {
        return SaveMySecurities();
    }
    return viewMode_ == kWatchlistView && SaveListFile(watchlistPath_);
}

int Tables::AddToList(const std::filesystem::path& path,
                      const std::vector<std::string>& codeNames) {
    if (path.empty()) {
        return -1;
    }
    const bool shown = !ShownListPath().empty() && path == ShownListPath();
    if (shown && fileUnread_) {
        return -1;
    }
    KeyedList list;
    MySecuritiesLines lines;
    if (!shown) {
        std::string text;
        const FileRead read = ReadWholeFile(path, text);
        if (read == FileRead::kUnreadable ||
            (read == FileRead::kRead && !ParseMySecuritiesText(text, list, lines))) {
            ReleaseInstrumentList(list);
            return -1;
        }
        int index = -1;
        if (read == FileRead::kMissing && path == platform::MapDeviceFileName(kMySecuritiesFile) &&
            TableList.TryFind(kFallbackTable, index)) {
            if (const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(index))) {
                CopyTable(list, *table);
            }
        }
    }
    KeyedList fresh;
    int added = 0;
    for (const std::string& codeName : codeNames) {
        const std::size_t equals = codeName.find('=');
        if (equals == 0 || equals == std::string::npos) {
            continue;
        }
        const std::string_view code = std::string_view(codeName).substr(0, equals);
        if ((shown ? current_ : list).Find(code) >= 0 || fresh.Find(code) >= 0) {
            continue;
        }
        if (!AppendCopy(fresh, code, codeName)) {
            break;
        }
        ++added;
    }
    if (added == 0) {
        ReleaseInstrumentList(list);
        return 0;
    }
    if (shown) {
        emit TableAboutToChange();
        MoveEntries(fresh, current_);
        // My Securities is shown by name; a watchlist keeps the user's order, the new at its end.
        if (viewMode_ == kMySecuritiesView) {
            current_.Sort(CompareInstrumentNames);
        }
        emit TableChanged();
        return SaveShownList() ? added : -1;
    }
    MoveEntries(fresh, list);
    const bool saved = platform::ReplaceFileAtomically(
        path, JoinMySecuritiesLines(ArrangeMySecuritiesLines(list, lines)));
    ReleaseInstrumentList(list);
    return saved ? added : -1;
}

bool Tables::MoveInShownList(Instrument* instrument, int delta) {
    const int index = instrument != nullptr ? current_.FindObject(instrument) : -1;
    const int target = index + delta;
    if (viewMode_ != kWatchlistView || index < 0 || delta == 0 || target < 0 ||
        target >= current_.Count()) {
        return false;
    }
    const std::string key = current_.KeyAt(index);
    emit TableAboutToChange();
    // Inserted first, so that running out of memory leaves the entry where it was.
    if (current_.Insert(target > index ? target + 1 : target, key, instrument) < 0) {
        emit TableChanged();
        return false;
    }
    current_.RemoveAt(target > index ? index : index + 1);
    // The file's order follows the table's: the entry's own line (its bytes as they stand) moves
    // beside its new neighbour's.
    auto lineOf = [this](const void* object) {
        return std::find_if(fileLines_.begin(), fileLines_.end(),
                            [object](const MySecuritiesLine& l) { return l.instrument == object; });
    };
    const auto own = lineOf(instrument);
    if (own != fileLines_.end()) {
        MySecuritiesLine line = std::move(*own);
        fileLines_.erase(own);
        const bool afterPrevious = target > 0;
        const auto neighbour = lineOf(current_.ObjectAt(afterPrevious ? target - 1 : target + 1));
        if (neighbour == fileLines_.end()) {
            fileLines_.insert(afterPrevious ? fileLines_.end() : fileLines_.begin(),
                              std::move(line));
        } else {
            if (line.text.empty() || line.text.back() != '\n') {
                line.text += '\n';  // no longer necessarily the last line
            }
            fileLines_.insert(afterPrevious ? neighbour + 1 : neighbour, std::move(line));
        }
    }
    SaveShownList();
    emit TableChanged();
    return true;
}
