// Local alerts: the alerts kept, their watched quotes and the check of every quote line.
#include "feed/LocalAlerts.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "feed/QuoteLineParser.h"

bool ConditionMet(AlertCondition condition, double threshold, double value) {
    switch (condition) {
        case AlertCondition::kPriceAtOrAbove:
        case AlertCondition::kChangeAtOrAbove:
            return value >= threshold;
        case AlertCondition::kPriceAtOrBelow:
        case AlertCondition::kChangeAtOrBelow:
            return value <= threshold;
    }
    return false;
}

bool IsValidAlert(const LocalAlert& alert) {
    if (alert.code.empty() || alert.code.size() > kMaxAlertCodeLength ||
        alert.name.size() > kMaxAlertNameLength || !std::isfinite(alert.value)) {
        return false;
    }
    for (const char c : alert.code) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || byte < 0x20 || byte == 0x7f || c == ';' || c == ' ') {
            return false;
        }
    }
    return std::none_of(alert.name.begin(), alert.name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

int LocalAlerts::IndexOfId(int id) const {
    for (int i = 0; i < Count(); ++i) {
        if (entries_[static_cast<std::size_t>(i)].id == id) {
            return i;
        }
    }
    return -1;
}

int LocalAlerts::Add(const LocalAlert& alert) {
    if (!IsValidAlert(alert) || Count() >= kMaxLocalAlerts) {
        return -1;
    }
    entries_.push_back({nextId_++, alert});
    changed_ = true;
    RebuildWatches();
    return Count() - 1;
}

bool LocalAlerts::Replace(int index, LocalAlert alert) {
    if (index < 0 || index >= Count() || !IsValidAlert(alert)) {
        return false;
    }
    LocalAlert& old = entries_[static_cast<std::size_t>(index)].alert;
    // A new condition is a new alert: it fires when the new one is met, whatever the old did.
    if (alert.state == AlertState::kFired &&
        (alert.code != old.code || alert.condition != old.condition || alert.value != old.value)) {
        alert.state = AlertState::kArmed;
    }
    old = std::move(alert);
    changed_ = true;
    RebuildWatches();
    return true;
}

bool LocalAlerts::Remove(int index) {
    if (index < 0 || index >= Count()) {
        return false;
    }
    entries_.erase(entries_.begin() + index);
    changed_ = true;
    RebuildWatches();
    return true;
}

bool LocalAlerts::SetOn(int index, bool on) {
    if (index < 0 || index >= Count()) {
        return false;
    }
    AlertState& state = entries_[static_cast<std::size_t>(index)].alert.state;
    const AlertState wanted =
        on ? (state == AlertState::kOff ? AlertState::kArmed : state) : AlertState::kOff;
    if (wanted != state) {
        state = wanted;
        changed_ = true;
        RebuildWatches();
    }
    return true;
}

void LocalAlerts::Clear() {
    changed_ = changed_ || !entries_.empty();
    entries_.clear();
    watches_.clear();
}

std::vector<std::string> LocalAlerts::WatchedCodes() const {
    std::vector<std::string> codes;
    for (const Entry& entry : entries_) {
        if (entry.alert.state != AlertState::kOff &&
            std::find(codes.begin(), codes.end(), entry.alert.code) == codes.end()) {
            codes.push_back(entry.alert.code);
        }
    }
    return codes;
}

const Instrument* LocalAlerts::Quote(std::string_view code) const {
    const auto found = watches_.find(code);
    return found != watches_.end() ? found->second.instrument.get() : nullptr;
}

void LocalAlerts::RebuildWatches() {
    decltype(watches_) watches;
    for (const Entry& entry : entries_) {
        if (entry.alert.state == AlertState::kOff || watches.count(entry.alert.code) != 0) {
            continue;
        }
        auto old = watches_.find(entry.alert.code);
        if (old != watches_.end()) {
            watches.emplace(entry.alert.code, std::move(old->second));
            continue;
        }
        Watch watch;
        watch.instrument.reset(new (std::nothrow) Instrument());
        if (watch.instrument == nullptr) {
            continue;  // out of memory: the code goes unwatched until the next change
        }
        watch.instrument->SetCode(entry.alert.code);
        watch.instrument->SetName(entry.alert.name);
        watches.emplace(entry.alert.code, std::move(watch));
    }
    watches_ = std::move(watches);
}

void LocalAlerts::Check(std::string_view code, const Watch& watch,
                        std::vector<AlertFiring>& fired) {
    const Instrument& quote = *watch.instrument;
    for (Entry& entry : entries_) {
        LocalAlert& alert = entry.alert;
        if (alert.state == AlertState::kOff || alert.code != code) {
            continue;
        }
        const bool change = WatchesChange(alert.condition);
        if (!(change ? watch.changeKnown : watch.priceKnown)) {
            continue;
        }
        const bool met = ConditionMet(alert.condition, alert.value,
                                      change ? quote.percentChange : quote.lastPrice);
        if (met && alert.state == AlertState::kArmed) {
            alert.state = AlertState::kFired;
            changed_ = true;
            fired.push_back({entry.id, alert, quote.lastPrice, quote.percentChange});
        } else if (!met && alert.state == AlertState::kFired) {
            alert.state = AlertState::kArmed;
            changed_ = true;
        }
    }
}

std::vector<AlertFiring> LocalAlerts::ApplyQuoteLine(const char* line, int length) {
    std::vector<AlertFiring> fired;
    if (watches_.empty()) {
        return fired;
    }
    Watch* current = nullptr;
    std::string_view currentCode;
    bool touched = false;
    auto checkCurrent = [&] {
        if (current != nullptr && touched) {
            Check(currentCode, *current, fired);
        }
        touched = false;
    };
    ForEachQuoteRecord(line, length, [&](const char* record, int recordLength) {
        if (record[0] == 'a') {
            checkCurrent();
            char code[kMaxQuoteCodeLength + 1];
            current = nullptr;
            if (QuoteRecordCode(record, recordLength, code)) {
                const auto found = watches_.find(std::string_view(code));
                if (found != watches_.end()) {
                    current = &found->second;
                    currentCode = found->first;
                }
            }
            return;
        }
        if (current == nullptr) {
            return;
        }
        QuoteTarget target;
        target.instrument = current->instrument.get();
        const QuoteRecordChanges changes = ApplyQuoteRecord(record, recordLength, target);
        for (int i = 0; i < changes.fieldCount; ++i) {
            if (changes.fields[i] == kFieldLastPrice) {
                current->priceKnown = true;
                touched = true;
            } else if (changes.fields[i] == kFieldPercentChange) {
                current->changeKnown = true;
                touched = true;
            }
        }
    });
    checkCurrent();
    return fired;
}

bool LocalAlerts::TakeChanged() {
    return std::exchange(changed_, false);
}
