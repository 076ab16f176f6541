// The holdings file's text: its lines read tolerantly, written back changing only what changed,
// and the values of a holding at a quote.
#include "ui/HoldingsText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "core/TrimText.h"

namespace {

constexpr std::string_view kVersionKey = "versione=";
// What a new file starts with: what its lines hold, then its version.
constexpr std::string_view kFileHeader =
    "# Posizioni: codice;quantita;prezzo di carico;data di acquisto (AAAA-MM-GG)\n";

// The version of "versione=N"; INT_MAX for a number too large to hold, nullopt for no number.
std::optional<int> VersionOf(std::string_view digits) {
    digits = TrimText(digits);
    if (digits.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > INT_MAX) {
            return INT_MAX;
        }
    }
    return static_cast<int>(value);
}

// A holding line's fields; nullopt when it is none.
std::optional<Holding> HoldingOf(std::string_view content) {
    std::string_view fields[4];
    std::size_t count = 0;
    while (true) {
        const std::size_t semicolon = content.find(';');
        if (count == 4) {
            return std::nullopt;
        }
        fields[count++] = TrimText(content.substr(0, semicolon));
        if (semicolon == std::string_view::npos) {
            break;
        }
        content.remove_prefix(semicolon + 1);
    }
    if (count < 3 || fields[0].empty()) {
        return std::nullopt;
    }
    const std::optional<double> quantity = ParseHoldingNumber(fields[1]);
    const std::optional<double> price = ParseHoldingNumber(fields[2]);
    if (!quantity || *quantity <= 0 || !price) {
        return std::nullopt;
    }
    if (count == 4 && !fields[3].empty() && !IsHoldingDate(fields[3])) {
        return std::nullopt;
    }
    Holding holding;
    holding.code = std::string(fields[0]);
    holding.quantity = *quantity;
    holding.price = *price;
    if (count == 4) {
        holding.date = std::string(fields[3]);
    }
    return holding;
}

std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

}  // namespace

std::optional<double> ParseHoldingNumber(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value) || value > kMaxHoldingNumber) {
        return std::nullopt;
    }
    return value;
}

bool IsHoldingDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (std::size_t i = 0; i < lengths[p]; ++i) {
            const char c = text[starts[p] + i];
            if (c < '0' || c > '9') {
                return false;
            }
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    const int year = parts[0];
    const int month = parts[1];
    const int day = parts[2];
    if (year < 1900 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

HoldingsFile ParseHoldingsText(std::string_view text) {
    HoldingsFile file;
    std::unordered_map<std::string, int> seen;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        HoldingsLine line;
        line.text = std::string(text.substr(start, next - start));
        std::string_view content =
            text.substr(start, (end == std::string_view::npos ? next : end) - start);
        if (!content.empty() && content.back() == '\r') {
            content.remove_suffix(1);
        }
        start = next;
        const std::string_view trimmed = TrimText(content);
        if (trimmed.empty() || trimmed.front() == '#') {
            file.lines.push_back(std::move(line));
            continue;
        }
        if (content.find('\0') == std::string_view::npos) {
            // A "versione=" line is never a holding: the first with a number is the version.
            if (trimmed.substr(0, kVersionKey.size()) == kVersionKey) {
                const std::optional<int> version = VersionOf(trimmed.substr(kVersionKey.size()));
                if (version && !file.hasVersionLine) {
                    file.version = *version;
                    file.hasVersionLine = true;
                    file.lines.push_back(std::move(line));
                    continue;
                }
            } else if (std::optional<Holding> holding = HoldingOf(trimmed)) {
                if (seen.emplace(holding->code, static_cast<int>(file.holdings.size())).second) {
                    line.holding = static_cast<int>(file.holdings.size());
                    file.holdings.push_back(std::move(*holding));
                    file.lines.push_back(std::move(line));
                    continue;
                }
            }
        }
        ++file.unreadLines;
        file.lines.push_back(std::move(line));
    }
    return file;
}

std::string FormatHoldingLine(const Holding& holding) {
    std::string line = holding.code;
    line += ';';
    line += NumberText(holding.quantity);
    line += ';';
    line += NumberText(holding.price);
    if (!holding.date.empty()) {
        line += ';';
        line += holding.date;
    }
    line += '\n';
    return line;
}

std::string FormatHoldingsText(const HoldingsFile& read, const std::vector<Holding>& holdings) {
    std::unordered_map<std::string_view, std::size_t> byCode;
    for (std::size_t i = 0; i < holdings.size(); ++i) {
        byCode.emplace(holdings[i].code, i);
    }
    std::vector<bool> placed(holdings.size(), false);
    std::string text;
    if (!read.hasVersionLine) {
        text += kFileHeader;
        text += kVersionKey;
        text += std::to_string(kHoldingsVersion);
        text += '\n';
    }
    auto append = [&text](std::string_view piece) {
        // A line without LF that is no longer last gets one.
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
        text += piece;
    };
    for (const HoldingsLine& line : read.lines) {
        if (line.holding < 0 || static_cast<std::size_t>(line.holding) >= read.holdings.size()) {
            append(line.text);
            continue;
        }
        const Holding& old = read.holdings[static_cast<std::size_t>(line.holding)];
        const auto now = byCode.find(old.code);
        if (now == byCode.end() || placed[now->second]) {
            continue;  // removed: its line goes
        }
        placed[now->second] = true;
        const Holding& current = holdings[now->second];
        append(current == old ? line.text : FormatHoldingLine(current));
    }
    for (std::size_t i = 0; i < holdings.size(); ++i) {
        if (!placed[i] && byCode[holdings[i].code] == i) {
            append(FormatHoldingLine(holdings[i]));
        }
    }
    return text;
}

std::string HoldingsFileNameOf(std::string_view listFileName) {
    const std::size_t slash = listFileName.find_last_of("\\/");
    const std::size_t partStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = listFileName.rfind('.');
    const std::size_t stem =
        dot != std::string_view::npos && dot > partStart ? dot : listFileName.size();
    std::string name(listFileName.substr(0, stem));
    name += "-posizioni.txt";
    return name;
}

HoldingValues ValuesOfHolding(const Holding& holding, double lastPrice, double netChange,
                              bool hasNetChange) {
    HoldingValues values;
    if (lastPrice > 0) {
        values.marketValue = holding.quantity * lastPrice;
        values.profit = holding.quantity * (lastPrice - holding.price);
        if (holding.price > 0) {
            values.profitPercent = (lastPrice - holding.price) / holding.price * 100.0;
        }
    }
    if (hasNetChange) {
        values.dayChange = holding.quantity * netChange;
    }
    return values;
}

void AddToTotals(HoldingTotals& totals, const Holding& holding, const HoldingValues& values) {
    auto add = [](std::optional<double>& sum, const std::optional<double>& value) {
        if (value) {
            sum = sum.value_or(0) + *value;
        }
    };
    add(totals.marketValue, values.marketValue);
    add(totals.profit, values.profit);
    add(totals.dayChange, values.dayChange);
    if (values.profit) {
        totals.cost += holding.quantity * holding.price;
    }
}

void FinishTotals(HoldingTotals& totals) {
    totals.profitPercent.reset();
    if (totals.profit && totals.cost > 0) {
        totals.profitPercent = *totals.profit / totals.cost * 100.0;
    }
}
