// The watchlists' names and files.
#include "ui/Watchlists.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Documents.h"
#include "ui/Tables.h"
#include "ui/WatchlistNames.h"

static_assert(kFirstWatchlistName == kMySecuritiesTitle);
static_assert(kFirstWatchlistFile == kMySecuritiesFile);

Watchlists::Watchlists(QObject* parent) : QObject(parent) {}

int Watchlists::IndexOf(const QString& name) const {
    const auto found = std::find(names_.begin(), names_.end(), name);
    return found == names_.end() ? -1 : static_cast<int>(found - names_.begin());
}

void Watchlists::Sort() {
    std::sort(names_.begin(), names_.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
}

void Watchlists::Scan() {
    names_.clear();
    const std::filesystem::path folder = platform::DocumentsFolder();
    std::error_code error;
    if (!folder.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::error_code typeError;
            if (!entry.is_regular_file(typeError)) {
                continue;
            }
            if (const auto name = WatchlistNameOfFile(entry.path().filename().string())) {
                names_.push_back(QString::fromStdString(*name));
                platform::RemoveStaleTemporaryFiles(entry.path());
            }
        }
    }
    Sort();
    if (names_.size() > kMaxWatchlists) {
        names_.resize(kMaxWatchlists);
    }
    emit Changed();
}

QString Watchlists::ProblemWithName(const QString& name, const QString& renaming) const {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Il nome della lista è vuoto.");
    }
    if (trimmed.size() > static_cast<qsizetype>(kMaxWatchlistName)) {
        return QStringLiteral("Il nome della lista è troppo lungo (al massimo %1 caratteri).")
            .arg(kMaxWatchlistName);
    }
    if (!IsValidWatchlistName(trimmed.toStdString())) {
        return QStringLiteral("Il nome della lista contiene caratteri non ammessi.");
    }
    const bool same = !renaming.isEmpty() && trimmed.compare(renaming, Qt::CaseInsensitive) == 0;
    const bool taken = std::any_of(names_.begin(), names_.end(), [&trimmed](const QString& n) {
        return n.compare(trimmed, Qt::CaseInsensitive) == 0;
    });
    if (trimmed.compare(QLatin1String(kMySecuritiesTitle.data(), kMySecuritiesTitle.size()),
                        Qt::CaseInsensitive) == 0 ||
        (taken && !same)) {
        return QStringLiteral("Esiste già una lista \"%1\".").arg(trimmed);
    }
    if (renaming.isEmpty() && names_.size() >= kMaxWatchlists) {
        return QStringLiteral("Non si possono avere più di %1 liste.").arg(kMaxWatchlists);
    }
    return {};
}

std::filesystem::path Watchlists::PathOf(const QString& name) {
    return WatchlistPath(name.toStdString());
}

bool Watchlists::Create(const QString& name) {
    const QString trimmed = name.trimmed();
    const std::filesystem::path path = PathOf(trimmed);
    std::error_code error;
    if (!ProblemWithName(trimmed).isEmpty() || path.empty() ||
        std::filesystem::exists(path, error) || error ||
        !platform::ReplaceFileAtomically(path, {})) {
        return false;
    }
    names_.push_back(trimmed);
    Sort();
    emit Changed();
    return true;
}

bool Watchlists::Rename(const QString& from, const QString& to) {
    const QString trimmed = to.trimmed();
    const int index = IndexOf(from);
    if (index < 0 || !ProblemWithName(trimmed, from).isEmpty()) {
        return false;
    }
    if (trimmed == from) {
        return true;
    }
    const std::filesystem::path source = PathOf(from);
    const std::filesystem::path target = PathOf(trimmed);
    std::error_code error;
    // Another file of that name (a list's in other letter case is the list itself) stays.
    const bool occupied = std::filesystem::exists(target, error) &&
                          !std::filesystem::equivalent(source, target, error);
    if (source.empty() || target.empty() || occupied) {
        return false;
    }
    std::filesystem::rename(source, target, error);
    if (error) {
        return false;
    }
    names_[static_cast<std::size_t>(index)] = trimmed;
    Sort();
    emit Renamed(from, trimmed);
    emit Changed();
    return true;
}

bool Watchlists::Remove(const QString& name) {
    const int index = IndexOf(name);
    const std::filesystem::path path = PathOf(name);
    if (index < 0 || path.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) {
        return false;
    }
    names_.erase(names_.begin() + index);
    emit Removed(name);
    emit Changed();
    return true;
}

bool Watchlists::FirstReport(const QString& name) {
    return reported_.insert(name).second;
}
