// The local alerts' file: its lines read into alerts and written back around them.
#include "feed/LocalAlertsFile.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <unordered_set>

#include "core/TrimText.h"
#include "platform/AtomicFile.h"
#include "platform/Documents.h"

namespace {

struct Word {
    const char* text;
    int value;
};

constexpr Word kConditionWords[] = {
    {"prezzo>=", static_cast<int>(AlertCondition::kPriceAtOrAbove)},
    {"prezzo<=", static_cast<int>(AlertCondition::kPriceAtOrBelow)},
    {"var%>=", static_cast<int>(AlertCondition::kChangeAtOrAbove)},
    {"var%<=", static_cast<int>(AlertCondition::kChangeAtOrBelow)},
};
constexpr Word kStateWords[] = {
    {"attivo", static_cast<int>(AlertState::kArmed)},
    {"scattato", static_cast<int>(AlertState::kFired)},
    {"spento", static_cast<int>(AlertState::kOff)},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) {
            return false;
        }
    }
    return true;
}

template <std::size_t N>
std::optional<int> Lookup(const Word (&words)[N], std::string_view text) {
    for (const Word& word : words) {
        if (SameIgnoringCase(text, word.text)) {
            return word.value;
        }
    }
    return std::nullopt;
}

// The next field up to ";" (the rest when last), trimmed; text moves past it.
std::string_view NextField(std::string_view& text, bool last) {
    std::size_t end = last ? text.size() : text.find(';');
    if (end == std::string_view::npos) {
        end = text.size();
    }
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end < text.size() ? end + 1 : end);
    return TrimText(field);
}

}  // namespace

std::optional<double> ReadAlertValue(std::string_view text) {
    text = TrimText(text);
    std::string digits(text);
    // A person may write the Italian decimal comma.
    if (digits.find('.') == std::string::npos) {
        const std::size_t comma = digits.find(',');
        if (comma != std::string::npos) {
            digits[comma] = '.';
        }
    }
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    if (first != last && *first == '+') {
        ++first;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

namespace {

bool IsComment(std::string_view content) {
    const std::string_view trimmed = TrimText(content);
    return trimmed.empty() || trimmed.front() == '#';
}

// The line without its LF and a CR before it.
std::string_view Content(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

const char* AlertConditionWord(AlertCondition condition) {
    return kConditionWords[static_cast<int>(condition) & 3].text;
}

const char* AlertStateWord(AlertState state) {
    const int index = static_cast<int>(state);
    return kStateWords[index >= 0 && index < 3 ? index : 0].text;
}

std::string FormatLocalAlertLine(const LocalAlert& alert) {
    char number[64];
    // The shortest text that reads back as the same number (an exponent for a very large or
    // small one).
    const auto written = std::to_chars(number, number + sizeof number, alert.value);
    std::string line = alert.code;
    line += ';';
    line += AlertConditionWord(alert.condition);
    line += ';';
    line.append(number, written.ec == std::errc() ? written.ptr : number);
    line += ';';
    line += AlertStateWord(alert.state);
    line += ';';
    line += alert.name;
    return line;
}

std::optional<LocalAlert> ParseLocalAlertLine(std::string_view line) {
    line = Content(line);
    if (line.find('\0') != std::string_view::npos || IsComment(line)) {
        return std::nullopt;
    }
    LocalAlert alert;
    alert.code = std::string(NextField(line, false));
    const auto condition = Lookup(kConditionWords, NextField(line, false));
    const auto value = ReadAlertValue(NextField(line, false));
    const std::string_view stateText = NextField(line, false);
    const auto state = stateText.empty() ? std::optional<int>(0) : Lookup(kStateWords, stateText);
    alert.name = std::string(NextField(line, true));
    if (!condition || !value || !state) {
        return std::nullopt;
    }
    alert.condition = static_cast<AlertCondition>(*condition);
    alert.value = *value;
    alert.state = static_cast<AlertState>(*state);
    if (!IsValidAlert(alert)) {
        return std::nullopt;
    }
    return alert;
}

LocalAlertsText ParseLocalAlertsText(std::string_view text, LocalAlerts& alerts) {
    LocalAlertsText result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        LocalAlertsLine line;
        line.text = std::string(text.substr(start, end - start));
        start = end;
        const std::optional<LocalAlert> alert = ParseLocalAlertLine(line.text);
        if (alert) {
            const int index = alerts.Add(*alert);
            if (index >= 0) {
                line.alertId = alerts.IdAt(index);
                line.asRead = *alert;
            } else {
                ++result.unreadable;  // beyond the most kept: the line stays as it is
            }
        } else if (!IsComment(Content(line.text)) || line.text.find('\0') != std::string::npos) {
            ++result.unreadable;
        }
        result.lines.push_back(std::move(line));
    }
    return result;
}

std::vector<LocalAlertsLine> ArrangeLocalAlertsLines(const LocalAlerts& alerts,
                                                     const std::vector<LocalAlertsLine>& lines) {
    std::vector<LocalAlertsLine> arranged;
    std::unordered_set<int> placed;
    auto append = [&arranged](LocalAlertsLine line) {
        if (!arranged.empty() && !arranged.back().text.empty() &&
            arranged.back().text.back() != '\n') {
            arranged.back().text += '\n';
        }
        arranged.push_back(std::move(line));
    };
    for (const LocalAlertsLine& line : lines) {
        if (line.alertId == 0) {
            append(line);
            continue;
        }
        const int index = alerts.IndexOfId(line.alertId);
        if (index < 0) {
            continue;  // deleted: its line goes with it
        }
        placed.insert(line.alertId);
        const LocalAlert& alert = alerts.At(index);
        if (alert == line.asRead) {
            append(line);
        } else {
            append({FormatLocalAlertLine(alert) + '\n', line.alertId, alert});
        }
    }
    for (int i = 0; i < alerts.Count(); ++i) {
        if (placed.count(alerts.IdAt(i)) == 0) {
            append({FormatLocalAlertLine(alerts.At(i)) + '\n', alerts.IdAt(i), alerts.At(i)});
        }
    }
    return arranged;
}

std::string JoinLocalAlertsLines(const std::vector<LocalAlertsLine>& lines) {
    std::string text;
    for (const LocalAlertsLine& line : lines) {
        text += line.text;
    }
    return text;
}

LocalAlertsFile::Read LocalAlertsFile::Load(LocalAlerts& alerts) {
    alerts.Clear();
    lines_.clear();
    unreadable_ = 0;
    refused_ = false;
    const std::filesystem::path path = platform::MapDeviceFileName(kLocalAlertsFile);
    std::string text;
    switch (platform::ReadSmallFile(path, kMaxLocalAlertsFile, text)) {
        case platform::SmallFileRead::kMissing:
            lines_.push_back({std::string(kLocalAlertsHeader), 0, {}});
            alerts.TakeChanged();
            return Read::kMissing;
        case platform::SmallFileRead::kUnreadable:
            refused_ = true;
            return Read::kUnreadable;
        case platform::SmallFileRead::kRead:
            break;
    }
    LocalAlertsText parsed = ParseLocalAlertsText(text, alerts);
    lines_ = std::move(parsed.lines);
    unreadable_ = parsed.unreadable;
    alerts.TakeChanged();
    return Read::kRead;
}

bool LocalAlertsFile::Save(const LocalAlerts& alerts) {
    if (refused_) {
        return false;
    }
    const std::filesystem::path path = platform::MapDeviceFileName(kLocalAlertsFile);
    if (path.empty()) {
        return false;
    }
    std::vector<LocalAlertsLine> lines = ArrangeLocalAlertsLines(alerts, lines_);
    if (!platform::ReplaceFileAtomically(path, JoinLocalAlertsLines(lines), 0600)) {
        return false;
    }
    lines_ = std::move(lines);
    return true;
}
