// The holdings of a list: its holdings file read, changes saved at once, what to tell the user.
#include "ui/Holdings.h"

#include <algorithm>

#include "platform/AtomicFile.h"
#include "platform/Documents.h"

namespace {

using FileRead = platform::SmallFileRead;

// The whole file into text, within the file's limit.
FileRead ReadWholeFile(const std::filesystem::path& path, std::string& text) {
    return platform::ReadSmallFile(path, static_cast<std::size_t>(kMaxHoldingsFile), text);
}

bool IsValidHolding(const Holding& h) {
    return !h.code.empty() && h.quantity > 0 && h.quantity <= kMaxHoldingNumber && h.price >= 0 &&
           h.price <= kMaxHoldingNumber && (h.date.empty() || IsHoldingDate(h.date)) &&
           h.code.find_first_of(";\n\r") == std::string::npos;
}

}  // namespace

Holdings::Holdings(QObject* parent) : QObject(parent) {}

bool Holdings::Load(std::string_view listFileName) {
    path_ = platform::MapDeviceFileName(HoldingsFileNameOf(listFileName));
    std::string text;
    const FileRead read = ReadWholeFile(path_, text);
    read_ = read == FileRead::kRead ? ParseHoldingsText(text) : HoldingsFile{};
    holdings_ = read_.holdings;
    newer_ = read_.IsNewer();
    unreadable_ = read == FileRead::kUnreadable;
    Index();
    const QString name = QString::fromStdString(path_.filename().string());
    report_.clear();
    if (unreadable_) {
        report_ = QStringLiteral(
                      "Impossibile leggere il file \"%1\": le posizioni non sono "
                      "mostrate e il file non viene modificato.")
                      .arg(name);
    } else if (newer_) {
        report_ = QStringLiteral(
                      "Il file \"%1\" viene da una versione più recente del "
                      "programma: le posizioni sono mostrate, ma le modifiche non "
                      "vengono salvate.")
                      .arg(name);
    } else if (read_.unreadLines > 0) {
        report_ = QStringLiteral(
                      "%1 righe del file \"%2\" non sono state lette: restano nel "
                      "file come sono.")
                      .arg(read_.unreadLines)
                      .arg(name);
    }
    emit Changed();
    return !unreadable_;
}

void Holdings::Index() {
    byCode_.clear();
    for (std::size_t i = 0; i < holdings_.size(); ++i) {
        byCode_.emplace(holdings_[i].code, i);
    }
}

const Holding* Holdings::Find(std::string_view code) const {
    if (byCode_.empty()) {
        return nullptr;
    }
    const auto found = byCode_.find(std::string(code));
    return found == byCode_.end() ? nullptr : &holdings_[found->second];
}

bool Holdings::Set(const Holding& holding) {
    if (!IsValidHolding(holding)) {
        return false;
    }
    const auto found = byCode_.find(holding.code);
    if (found != byCode_.end()) {
        holdings_[found->second] = holding;
    } else {
        holdings_.push_back(holding);
        Index();
    }
    const bool saved = Save();
    emit Changed();
    return saved;
}

bool Holdings::Remove(std::string_view code) {
    const auto found = byCode_.find(std::string(code));
    if (found == byCode_.end()) {
        return true;
    }
    holdings_.erase(holdings_.begin() + static_cast<std::ptrdiff_t>(found->second));
    Index();
    const bool saved = Save();
    emit Changed();
    return saved;
}

bool Holdings::Save() {
    if (IsReadOnly() || path_.empty()) {
        return false;
    }
    const std::string text = FormatHoldingsText(read_, holdings_);
    if (!platform::ReplaceFileAtomically(path_, text)) {
        return false;
    }
    // The file as now written is what the next save changes.
    read_ = ParseHoldingsText(text);
    return true;
}

QString Holdings::TakeReport() {
    if (report_.isEmpty() ||
        std::find(reported_.begin(), reported_.end(), path_) != reported_.end()) {
        return {};
    }
    reported_.push_back(path_);
    QString report;
    report.swap(report_);
    return report;
}
