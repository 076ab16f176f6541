// Fuzzes the My Securities file: any bytes are read into entries and kept lines and written back
// around the table. Compared with a plain model of the file: its lines split at LF, an entry
// being the line without LF (and a CR before it) up to a zero byte and at most 127 characters
// when that holds an "=". Checks that the entries are the model's (code, name and key), that a
// save of the unchanged table gives the input back byte for byte (also once sorted by name), that
// deleting entries removes exactly their lines, and that an added entry is one more line with the
// rest as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Instrument.h"
#include "core/KeyedList.h"
#include "ui/MySecuritiesText.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

struct ModelLine {
    std::string text;  // with its LF
    bool entry = false;
    std::string code;
    std::string name;
};

std::vector<ModelLine> ModelOf(std::string_view input) {
    std::vector<ModelLine> lines;
    std::string current;
    for (std::size_t i = 0; i < input.size(); ++i) {
        current += input[i];
        if (input[i] == '\n' || i + 1 == input.size()) {
            ModelLine line;
            line.text = current;
            std::string content = current;
            if (!content.empty() && content.back() == '\n') {
                content.pop_back();
                if (!content.empty() && content.back() == '\r') {
                    content.pop_back();
                }
            }
            const std::size_t zero = content.find('\0');
            if (zero != std::string::npos) {
                content.resize(zero);
            }
            if (content.size() > 127) {
                content.resize(127);
            }
            const std::size_t equals = content.find('=');
            if (equals != std::string::npos) {
                line.entry = true;
                line.code = content.substr(0, equals);
                line.name = content.substr(equals + 1);
            }
            lines.push_back(line);
            current.clear();
        }
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
        text += piece;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    KeyedList table;
    MySecuritiesLines lines;
    Check(ParseMySecuritiesText(input, table, lines));

    const std::vector<ModelLine> model = ModelOf(input);
    Check(lines.size() == model.size());
    int entry = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
        Check(lines[i].text == model[i].text);
        Check((lines[i].instrument != nullptr) == model[i].entry);
        if (model[i].entry) {
            const auto* instrument = static_cast<const Instrument*>(table.ObjectAt(entry));
            Check(instrument == lines[i].instrument);
            Check(model[i].code == instrument->Code() && model[i].name == instrument->Name());
            Check(model[i].code == table.KeyAt(entry));
            ++entry;
        }
    }
    Check(entry == table.Count());

    // Unchanged, in file order and sorted by name: the same bytes.
    Check(JoinMySecuritiesLines(ArrangeMySecuritiesLines(table, lines)) == input);
    table.Sort(CompareInstrumentNames);
    const MySecuritiesLines saved = ArrangeMySecuritiesLines(table, lines);
    Check(JoinMySecuritiesLines(saved) == input);

    // Entries chosen by the input's bytes deleted: their lines go, every other stays as it was.
    std::unordered_set<const Instrument*> deleted;
    for (int i = table.Count() - 1; i >= 0; --i) {
        if ((data[static_cast<std::size_t>(i) % size] & 0x10) != 0) {
            deleted.insert(static_cast<const Instrument*>(table.ObjectAt(i)));
            table.RemoveAt(i);
        }
    }
    std::vector<std::string> kept;
    for (const MySecuritiesLine& line : saved) {
        if (line.instrument == nullptr || deleted.count(line.instrument) == 0) {
            kept.push_back(line.text);
        }
    }
    const MySecuritiesLines smaller = ArrangeMySecuritiesLines(table, saved);
    const std::string smallerText = JoinMySecuritiesLines(smaller);
    Check(smallerText == Joined(kept));
    for (const Instrument* instrument : deleted) {
        delete instrument;
    }

    // One entry added where the input says: one line more, the rest unchanged.
    auto* added = new Instrument("NUOVO=TITOLO AGGIUNTO");
    table.Insert(size > 0 ? data[0] % (table.Count() + 1) : 0, "NUOVO", added);
    const MySecuritiesLines grown = ArrangeMySecuritiesLines(table, smaller);
    Check(grown.size() == smaller.size() + 1);
    std::vector<std::string> others;
    int seen = 0;
    for (const MySecuritiesLine& line : grown) {
        if (line.instrument == added) {
            Check(line.text == "NUOVO=TITOLO AGGIUNTO\n");
            ++seen;
        } else {
            others.push_back(line.text);
        }
    }
    Check(seen == 1);
    Check(Joined(others) == smallerText || Joined(others) == smallerText + "\n");

    ReleaseInstrumentList(table);
    return 0;
}
