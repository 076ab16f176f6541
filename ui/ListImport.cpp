// The codes of an imported list: the records of the text, its header, the code of each line.
#include "ui/ListImport.h"

#include <algorithm>
#include <unordered_set>

#include "core/TrimText.h"

namespace {

// What is cut off a field and a line: spaces, and the CR of a CR LF line end.
constexpr std::string_view kImportBlanks = " \r";

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// One record of the text: its fields, and why it can't be used, if it can't.
struct Record {
    std::vector<std::string> fields;
    bool tooLong = false;
    bool openQuote = false;
    bool Empty() const {
        return std::all_of(fields.begin(), fields.end(),
                           [](const std::string& f) { return f.empty(); });
    }
};

// Reads the record at pos (moved past it and its line end), counting the line ends it consumes
// in lines. A record longer than kMaxImportLine keeps no fields and ends at the next line end,
// quotes or not, so that a stray quote costs one line.
Record ReadRecord(std::string_view text, std::size_t& pos, char separator, int& lines) {
    Record record;
    const std::size_t start = pos;
    std::string field;
    bool quoted = false;     // inside a field's double quotes
    bool wasQuoted = false;  // the field began with a quote: its spaces are its own
    bool fieldStart = true;
    auto endField = [&] {
        record.fields.push_back(wasQuoted ? field : std::string(TrimText(field, kImportBlanks)));
        field.clear();
        wasQuoted = false;
        fieldStart = true;
    };
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == '\n') {
            ++lines;
        }
        if (c != '\n' && pos - start > kMaxImportLine) {
            record.tooLong = true;
        }
        if (record.tooLong) {
            if (c == '\n') {
                record.fields.clear();
                return record;
            }
            continue;
        }
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (pos < text.size() && text[pos] == '"') {
                field += '"';
                ++pos;
            } else {
                quoted = false;
            }
            continue;
        }
        if (c == '\n' || c == separator) {
            endField();
            if (c == '\n') {
                return record;
            }
            continue;
        }
        if (c == '"' && fieldStart && TrimText(field, kImportBlanks).empty()) {
            field.clear();
            quoted = true;
            wasQuoted = true;
            fieldStart = false;
            continue;
        }
        // Text after a closing quote is kept with the field, as spreadsheets read it.
        field += c;
        if (c != ' ') {
            fieldStart = false;
        }
    }
    if (record.tooLong) {
        record.fields.clear();
        return record;
    }
    record.openQuote = quoted;
    endField();
    return record;
}

// The separator of the first line that holds one (see ReadImportedList).
char SeparatorOf(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = TrimText(text.substr(pos, end - pos), kImportBlanks);
        pos = end + 1;
        if (line.empty()) {
            continue;
        }
        bool quoted = false;
        bool semicolon = false;
        bool comma = false;
        for (const char c : line.substr(0, kMaxImportLine)) {
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == '\t') {
                return '\t';
            } else if (!quoted) {
                semicolon = semicolon || c == ';';
                comma = comma || c == ',';
            }
        }
        if (semicolon || comma) {
            return semicolon ? ';' : ',';
        }
        // A line of one field says nothing: the next one may.
    }
    return ';';
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lowered;
}

bool IsCodeHeader(std::string_view field) {
    const std::string word = Lowered(field);
    return word == "codice" || word == "code";
}

// A header's first word over a column of codes or names, which could pass for a code.
bool IsHeaderWord(std::string_view field) {
    const std::string word = Lowered(field);
    for (const std::string_view known :
         {"titolo", "titoli", "simbolo", "symbol", "ticker", "nome", "name", "strumento"}) {
        if (word == known) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsImportableCode(std::string_view code) {
    if (code.empty() || code.size() > kMaxImportCode) {
        return false;
    }
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("._-$&/#@").find(c) != std::string_view::npos;
    });
}

ImportedList ReadImportedList(std::string_view text) {
    ImportedList list;
    if (text.size() > kMaxImportFile) {
        return list;
    }
    if (text.substr(0, kBom.size()) == kBom) {
        text.remove_prefix(kBom.size());
    }
    const char separator = SeparatorOf(text);
    std::size_t codeField = 0;
    bool first = true;
    std::size_t pos = 0;
    int lines = 0;
    std::unordered_set<std::string> taken;
    while (pos < text.size()) {
        const int line = lines + 1;
        const std::size_t start = pos;
        const Record record = ReadRecord(text, pos, separator, lines);
        auto skip = [&](ImportSkip why) { list.skipped.push_back({line, why}); };
        if (record.tooLong) {
            skip(ImportSkip::kTooLong);
            first = false;
            continue;
        }
        if (record.openQuote) {
            // The quote took the rest of the file: only its own line is lost, the lines after it
            // are read again as lines of their own.
            skip(ImportSkip::kOpenQuote);
            const std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) {
                break;
            }
            pos = end + 1;
            lines = line;
            first = false;
            continue;
        }
        if (record.Empty()) {
            continue;
        }
        if (first) {
            first = false;
            const auto header = std::find_if(record.fields.begin(), record.fields.end(),
                                             [](const std::string& f) { return IsCodeHeader(f); });
            if (header != record.fields.end()) {
                codeField = static_cast<std::size_t>(header - record.fields.begin());
                continue;
            }
            if (!IsImportableCode(record.fields.front()) || IsHeaderWord(record.fields.front())) {
                continue;
            }
        }
        if (codeField >= record.fields.size() || record.fields[codeField].empty()) {
            skip(ImportSkip::kNoCode);
        } else if (!IsImportableCode(record.fields[codeField])) {
            skip(ImportSkip::kBadCode);
        } else if (!taken.insert(Lowered(record.fields[codeField])).second) {
            // Held already: nothing is lost.
        } else if (list.codes.size() == kMaxImportCodes) {
            skip(ImportSkip::kTooMany);
        } else {
            list.codes.push_back(record.fields[codeField]);
        }
    }
    return list;
}

std::string ImportReport(int added, const std::vector<SkippedLine>& skipped) {
    if (skipped.empty()) {
        return added > 0 ? std::string() : "Nessun titolo nuovo da aggiungere.";
    }
    std::string text = "Titoli aggiunti: " + std::to_string(added) +
                       ".\nRighe saltate: " + std::to_string(skipped.size()) + ".";
    for (std::size_t i = 0; i < skipped.size() && i < kReportedSkips; ++i) {
        text += "\nRiga " + std::to_string(skipped[i].line) + ": ";
        switch (skipped[i].why) {
            case ImportSkip::kTooLong:
                text += "riga troppo lunga";
                break;
            case ImportSkip::kNoCode:
                text += "codice mancante";
                break;
            case ImportSkip::kBadCode:
                text += "codice non valido";
                break;
            case ImportSkip::kOpenQuote:
                text += "virgolette non chiuse";
                break;
            case ImportSkip::kTooMany:
                text += "troppi titoli";
                break;
        }
    }
    if (skipped.size() > kReportedSkips) {
        text += "\n... e altre " + std::to_string(skipped.size() - kReportedSkips) + ".";
    }
    return text;
}
