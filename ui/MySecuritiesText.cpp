// The My Securities file's text: its lines read into entries and kept lines, and written back
// around the table.
#include "ui/MySecuritiesText.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "core/Instrument.h"

namespace {

std::string CodeNameOf(const Instrument& instrument) {
    std::string text = instrument.Code() != nullptr ? instrument.Code() : "";
    text += '=';
    text += instrument.Name() != nullptr ? instrument.Name() : "";
    return text;
}

// Appends a line, giving the one before a line feed when it had none (it was the file's last).
void Push(MySecuritiesLines& lines, MySecuritiesLine line) {
    if (!lines.empty() && (lines.back().text.empty() || lines.back().text.back() != '\n')) {
        lines.back().text += '\n';
    }
    lines.push_back(std::move(line));
}

}  // namespace

int CompareInstrumentNames(const KeyedListEntry& a, const KeyedListEntry& b) {
    const auto* first = static_cast<const Instrument*>(a.object);
    const auto* second = static_cast<const Instrument*>(b.object);
    return CompareTextNoCase(first != nullptr ? first->Name() : nullptr,
                             second != nullptr ? second->Name() : nullptr);
}

bool ParseMySecuritiesText(std::string_view text, KeyedList& list, MySecuritiesLines& lines) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        MySecuritiesLine line;
        line.text.assign(text.substr(start, end - start));
        start = end;

        std::string_view entry(line.text);
        if (!entry.empty() && entry.back() == '\n') {
            entry.remove_suffix(1);
            // A file written with CR LF line ends reads as one written with LF.
            if (!entry.empty() && entry.back() == '\r') {
                entry.remove_suffix(1);
            }
        }
        // An entry is a text of at most 127 characters: what stands after a zero byte or beyond
        // them is no part of it (the file keeps it all the same).
        entry = entry.substr(0, std::min({entry.find('\0'), entry.size(), kMySecuritiesPiece}));
        const std::size_t equals = entry.find('=');
        if (equals != std::string_view::npos) {
            auto* instrument = new (std::nothrow) Instrument(entry);
            if (instrument == nullptr) {
                return false;
            }
            if (list.Append(entry.substr(0, equals), instrument) < 0) {
                delete instrument;
                return false;
            }
            line.instrument = instrument;
            line.codeName = CodeNameOf(*instrument);
        }
        lines.push_back(std::move(line));
    }
    return true;
}

MySecuritiesLines ArrangeMySecuritiesLines(const KeyedList& table, const MySecuritiesLines& lines) {
    // Where each entry of the table was read from, if it was.
    std::unordered_map<const Instrument*, std::size_t> lineOf;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].instrument != nullptr) {
            lineOf.emplace(lines[i].instrument, i);
        }
    }
    std::vector<const Instrument*> entries;
    std::vector<std::ptrdiff_t> origin;  // the entry's line, -1 for none
    for (int i = 0; i < table.Count(); ++i) {
        if (const auto* instrument = static_cast<const Instrument*>(table.ObjectAt(i))) {
            const auto found = lineOf.find(instrument);
            entries.push_back(instrument);
            origin.push_back(found == lineOf.end() ? -1
                                                   : static_cast<std::ptrdiff_t>(found->second));
        }
    }

    // A new entry goes after the last entry before it that has a line, else before the next.
    std::vector<std::vector<const Instrument*>> before(lines.size());
    std::vector<std::vector<const Instrument*>> after(lines.size());
    std::vector<const Instrument*> atEnd;
    std::vector<std::ptrdiff_t> nextOrigin(entries.size(), -1);
    for (std::size_t i = entries.size(); i-- > 0;) {
        nextOrigin[i] =
            origin[i] >= 0 ? origin[i] : (i + 1 < entries.size() ? nextOrigin[i + 1] : -1);
    }
    std::vector<bool> present(lines.size(), false);
    std::ptrdiff_t previous = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (origin[i] >= 0) {
            present[static_cast<std::size_t>(origin[i])] = true;
            previous = origin[i];
        } else if (previous >= 0) {
            after[static_cast<std::size_t>(previous)].push_back(entries[i]);
        } else if (nextOrigin[i] >= 0) {
            before[static_cast<std::size_t>(nextOrigin[i])].push_back(entries[i]);
        } else {
            atEnd.push_back(entries[i]);
        }
    }

    MySecuritiesLines arranged;
    auto pushEntry = [&arranged](const Instrument* instrument) {
        MySecuritiesLine line;
        line.codeName = CodeNameOf(*instrument);
        line.text = line.codeName + '\n';
        line.instrument = instrument;
        Push(arranged, std::move(line));
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const Instrument* instrument : before[i]) {
            pushEntry(instrument);
        }
        const MySecuritiesLine& line = lines[i];
        if (line.instrument == nullptr) {
            Push(arranged, line);
        } else if (present[i]) {
            if (CodeNameOf(*line.instrument) == line.codeName) {
                Push(arranged, line);
            } else {
                pushEntry(line.instrument);
            }
        }
        for (const Instrument* instrument : after[i]) {
            pushEntry(instrument);
        }
    }
    for (const Instrument* instrument : atEnd) {
        pushEntry(instrument);
    }
    return arranged;
}

std::string JoinMySecuritiesLines(const MySecuritiesLines& lines) {
    std::string text;
    for (const MySecuritiesLine& line : lines) {
        text += line.text;
    }
    return text;
}
