// The registry file's text form: REGEDIT4 sections of values, read leniently and written so that
// every value's type and bytes come back exactly. Text is UTF-8 in the file and 16-bit inside.
#include "platform/Registry.h"

#include <cstddef>
#include <utility>

#include "platform/CodePage.h"

namespace platform {

namespace {

// The length from which AppendHex breaks a line. It is tested after a comma, and each byte adds
// three characters, so a continued line reaches 76 to 78 characters before its backslash.
constexpr std::size_t kHexLineWidth = 76;

// Folds ASCII and the Latin-1 capitals, which lie 32 below their small letters: 0xC4 becomes 0xE4.
// 0xD7 is the multiplication sign, not a letter. Letters outside these ranges are compared
// exactly.
char16_t FoldCase(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 32);
    }
    return c;
}

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
    // Folding maps one unit to one unit, so texts of different length can't match.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// UTF-8 of text; false when it holds half a surrogate pair.
bool ToUtf8(std::u16string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        if (IsHighSurrogate(text[i])) {
            if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1])) {
                return false;
            }
            // Each half carries ten bits above 0x10000. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The low half is then skipped, or the next round would refuse it as
            // a stray.
            cp = 0x10000 + ((cp - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (IsLowSurrogate(text[i])) {
            return false;
        }
        AppendUtf8(out, cp);
    }
    return true;
}

// A name or path can stand in a line when it has no line break, no NUL and no broken pair.
bool Writable(std::u16string_view text, std::string& utf8) {
    for (char16_t c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\0') {
            return false;
        }
    }
    return ToUtf8(text, utf8);
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Only s is folded, so prefix must be given in lower case.
bool StartsNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads a quoted text at s[pos] == '"' up to its closing quote; pos ends after it. The escapes are
// \\ and \"; any other backslash stands for itself.
bool ReadQuoted(std::string_view s, std::size_t& pos, std::u16string& out) {
    std::string raw;
    for (std::size_t i = pos + 1; i < s.size(); ++i) {
        // The escaped character is taken here and never tested as a closing quote. "a\"b" gives
        // a"b, "C:\\x" gives C:\x, and "C:\x" gives C:\x as well.
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            raw.push_back(s[++i]);
        } else if (s[i] == '"') {
            pos = i + 1;
            // Bytes are gathered first and converted as a whole. Scanning them singly works
            // because no byte of a multi-byte UTF-8 character equals a quote or a backslash. pos
            // has moved even when the conversion fails.
            return StrictUtf8ToWide(raw, out);
        } else {
            raw.push_back(s[i]);
        }
    }
    return false;
}

// "xx,xx,..." with an optional trailing comma; false on anything else.
bool ReadHexBytes(std::string_view s, std::vector<std::uint8_t>& out) {
    s = TrimRight(TrimLeft(s));
    std::size_t i = 0;
    // Empty data is valid and gives no bytes, so "hex:" is an empty binary value. After a trailing
    // comma i equals the size and the loop ends, while an empty token between two commas is
    // refused. On failure out may hold the bytes read so far.
    while (i < s.size()) {
        std::size_t end = s.find(',', i);
        std::string_view token = TrimRight(TrimLeft(s.substr(i, end == s.npos ? s.npos : end - i)));
        if (token.empty() || token.size() > 2) {
            return false;
        }
        int value = 0;
        for (char c : token) {
            const int d = HexDigit(c);
            if (d < 0) {
                return false;
            }
            value = value * 16 + d;
        }
        out.push_back(static_cast<std::uint8_t>(value));
        if (end == s.npos) {
            break;
        }
        i = end + 1;
    }
    return true;
}

bool ReadHexNumber(std::string_view s, std::uint32_t& value) {
    // Eight digits are the most that fit in 32 bits, so the sum below can't overflow. Blanks are
    // not skipped: "dword: 1" fails here and its line is kept raw.
    if (s.empty() || s.size() > 8) {
        return false;
    }
    value = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) {
            return false;
        }
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

// Low byte first and no closing NUL, as RegistryValue holds strings: "A" becomes 41 00.
std::vector<std::uint8_t> StringBytes(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

// One logical value line: "name"=data or @=data.
bool ParseValueLine(std::string_view line, std::u16string& name, RegistryValue& value) {
    std::size_t pos = 0;
    // The caller passes a line that is not empty. For @ the name stays empty, which is the key's
    // default value.
    if (line.front() == '@') {
        pos = 1;
    } else {
        std::string utf8;
        // A name that AppendValue could not write back, such as one with a NUL, is refused here.
        // Its line then stays raw and survives the next write instead of being dropped.
        if (!ReadQuoted(line, pos, name) || !Writable(name, utf8)) {
            return false;
        }
    }
    std::string_view rest = TrimLeft(line.substr(pos));
    if (rest.empty() || rest.front() != '=') {
        return false;
    }
    rest = TrimRight(TrimLeft(rest.substr(1)));
    if (!rest.empty() && rest.front() == '"') {
        std::size_t end = 0;
        std::u16string text;
        // The closing quote must end the line. With anything after it, even a comment, the whole
        // line counts as not understood.
        if (!ReadQuoted(rest, end, text) || end != rest.size()) {
            return false;
        }
        value.type = kRegString;
        value.data = StringBytes(text);
        return true;
    }
    if (StartsNoCase(rest, "dword:")) {
        std::uint32_t number = 0;
        if (!ReadHexNumber(rest.substr(6), number)) {
            return false;
        }
        value.type = kRegDword;
        // Stored low byte first: dword:00000102 becomes 02 01 00 00.
        value.data = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                      static_cast<std::uint8_t>(number >> 16),
                      static_cast<std::uint8_t>(number >> 24)};
        return true;
    }
    if (StartsNoCase(rest, "hex:")) {
        value.type = kRegBinary;
        return ReadHexBytes(rest.substr(4), value.data);
    }
    if (StartsNoCase(rest, "hex(")) {
        // The type between the brackets is hexadecimal, so hex(b): is type 11. With empty brackets
        // the number is refused.
        const std::size_t close = rest.find("):");
        if (close == rest.npos || !ReadHexNumber(rest.substr(4, close - 4), value.type)) {
            return false;
        }
        return ReadHexBytes(rest.substr(close + 2), value.data);
    }
    return false;
}

// The reverse of ReadQuoted: each backslash and quote gets a backslash in front, so C:\a is
// written as "C:\\a".
void AppendQuoted(std::string& out, std::string_view utf8) {
    out.push_back('"');
    for (char c : utf8) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

// The text of a string value's bytes when it can be written quoted, else false.
bool QuotableString(const std::vector<std::uint8_t>& data, std::string& utf8) {
    // Half a code unit has no quoted form; the caller writes such data as hex(1).
    if (data.size() % 2 != 0) {
        return false;
    }
    std::u16string text;
    for (std::size_t i = 0; i < data.size(); i += 2) {
        const auto c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        // A line break would split the line. A closing NUL must be kept as well, since quoted text
        // is read back without one: 41 00 00 00 is therefore written as hex(1):41,00,00,00.
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
        text.push_back(c);
    }
    return ToUtf8(text, utf8);
}

void AppendHex(std::string& out, std::size_t lineStart, const std::vector<std::uint8_t>& data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
            if (out.size() - lineStart >= kHexLineWidth) {
                out += "\\\n  ";
                // The new line starts at its two blanks of indent, so they count towards the
                // width. ParseRegistryText trims them when it joins the lines.
                lineStart = out.size() - 2;
            }
        }
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0xF]);
    }
}

void AppendValue(std::string& out, const RegistryItem& item) {
    std::string name;
    if (!Writable(item.name, name)) {
        return;  // such a name can't be written; SetRegistryValue refuses it
    }
    const std::size_t lineStart = out.size();
    if (item.name.empty()) {
        out.push_back('@');
    } else {
        AppendQuoted(out, name);
    }
    out.push_back('=');
    const RegistryValue& value = item.value;
    std::string text;
    if (value.type == kRegString && QuotableString(value.data, text)) {
        AppendQuoted(out, text);
    } else if (value.type == kRegDword && value.data.size() == 4) {
        static constexpr char kDigits[] = "0123456789abcdef";
        out += "dword:";
        // The data is stored low byte first but the digits are written high byte first, so 02 01
        // 00 00 gives 00000102.
        for (int i = 3; i >= 0; --i) {
            out.push_back(kDigits[value.data[static_cast<std::size_t>(i)] >> 4]);
            out.push_back(kDigits[value.data[static_cast<std::size_t>(i)] & 0xF]);
        }
    } else {
        if (value.type == kRegBinary) {
            out += "hex:";
        } else {
            static constexpr char kDigits[] = "0123456789abcdef";
            out += "hex(";
            std::string digits;
            std::uint32_t t = value.type;
            // The digits come out lowest first and are put in front. The loop runs at least once,
            // so type 0 is written as hex(0):.
            do {
                digits.insert(digits.begin(), kDigits[t & 0xF]);
                t >>= 4;
            } while (t != 0);
            out += digits + "):";
        }
        AppendHex(out, lineStart, value.data);
    }
    out.push_back('\n');
}

void AppendRaw(std::string& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        out += line;
        out.push_back('\n');
    }
    // A kept group cut off at the end of the file by a continuation mark must not swallow the
    // line written after it: a comment line ends it, and the group stays one that isn't understood.
    const std::string_view last = lines.empty() ? std::string_view() : TrimRight(lines.back());
    // When the file is read back, the added line belongs to the group, whose last line then no
    // longer ends in a backslash. It is therefore added once and not again at each write.
    if (!last.empty() && last.back() == '\\') {
        out += ";\n";
    }
}

}  // namespace

// The pointer leads into keys and holds only until a key is added or removed.
RegistryKeyText* RegistryDocument::FindKey(std::u16string_view path) {
    for (RegistryKeyText& key : keys) {
        if (SameNoCase(key.path, path)) {
            return &key;
        }
    }
    return nullptr;
}

RegistryKeyText& RegistryDocument::AddKey(std::u16string_view path) {
    if (RegistryKeyText* key = FindKey(path)) {
        return *key;
    }
    // The spelling of the path that came first stays; a later one that differs only in letter case
    // finds this key. Growing the vector may move the keys, so earlier pointers and references to
    // them end here.
    keys.push_back(RegistryKeyText{std::u16string(path), {}});
    return keys.back();
}

const RegistryValue* FindRegistryValue(const RegistryKeyText& key, std::u16string_view name) {
    for (const RegistryItem& item : key.items) {
        // Raw lines have an empty name too. Without the isValue test, a search for the default
        // value could stop at a comment.
        if (item.isValue && SameNoCase(item.name, name)) {
            return &item.value;
        }
    }
    return nullptr;
}

void PutRegistryValue(RegistryKeyText& key, std::u16string_view name, RegistryValue value) {
    for (RegistryItem& item : key.items) {
        if (item.isValue && SameNoCase(item.name, name)) {
            // The item keeps its place and the spelling of its name; only type and data change.
            item.value = std::move(value);
            return;
        }
    }
    RegistryItem item;
    item.isValue = true;
    item.name = std::u16string(name);
    item.value = std::move(value);
    key.items.push_back(std::move(item));
}

RegistryDocument ParseRegistryText(std::string_view text) {
    RegistryDocument document;
    // Points into document.keys. It stays valid because AddKey is the only call here that grows
    // the vector, and its result is stored at once.
    RegistryKeyText* current = nullptr;
    bool headerSeen = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // One logical line: physical lines joined where one ends with a backslash.
        std::vector<std::string> physical;
        std::string logical;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == text.npos) {
                end = text.size();
            }
            std::string_view line = text.substr(pos, end - pos);
            // For a last line without a line feed this goes one past the end, which stops both
            // loops.
            pos = end + 1;
            while (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            physical.emplace_back(line);
            std::string_view part = TrimRight(physical.size() > 1 ? TrimLeft(line) : line);
            if (!part.empty() && part.back() == '\\') {
                part.remove_suffix(1);
                logical += part;
                continue;
            }
            logical += part;
            break;
        }
        const std::string_view line = TrimLeft(logical);
        if (line.empty()) {
            // Blank lines are not kept; FormatRegistryText puts in its own.
            continue;
        }
        // Only the first line that is not blank can be the header. It is not stored, since the
        // writer supplies one; any other first line goes on to the tests below.
        if (!headerSeen && current == nullptr && document.preamble.empty()) {
            headerSeen = true;
            if (line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00") {
                continue;
            }
        }
        if (line.front() == '[' && line.size() > 2 && line[1] != '-' && line.back() == ']') {
            std::u16string path;
            std::string utf8;
            // A path that can't be converted or written back does not open a section; its line is
            // kept raw further down.
            if (StrictUtf8ToWide(line.substr(1, line.size() - 2), path) && Writable(path, utf8) &&
                !path.empty()) {
                current = &document.AddKey(path);
                continue;
            }
        }
        // Before the first section there is no key to hold a value, so such a line goes to the
        // preamble.
        if (current != nullptr && (line.front() == '"' || line.front() == '@')) {
            std::u16string name;
            RegistryValue value;
            if (ParseValueLine(line, name, value)) {
                // A repeated name overwrites the earlier value in the earlier one's place.
                PutRegistryValue(*current, name, std::move(value));
                continue;
            }
        }
        if (current == nullptr) {
            // The lines go in unjoined, so continuation marks and indents are written back as they
            // were.
            document.preamble.insert(document.preamble.end(), physical.begin(), physical.end());
        } else {
            RegistryItem item;
            item.rawLines = std::move(physical);
            current->items.push_back(std::move(item));
        }
    }
    return document;
}

std::string FormatRegistryText(const RegistryDocument& document) {
    // The header goes out whether or not the text that was read had one, so a kept preamble line
    // is never first in the file.
    std::string out = "REGEDIT4\n\n";
    if (!document.preamble.empty()) {
        AppendRaw(out, document.preamble);
        // The reader drops this blank line, so repeated reading and writing does not pile up blank
        // lines.
        out.push_back('\n');
    }
    for (const RegistryKeyText& key : document.keys) {
        std::string path;
        // Such a path would not be read back as a section: an empty one, one starting with "-", or
        // one with a line break, a NUL or half a surrogate pair. The key is passed over together
        // with its items.
        if (!Writable(key.path, path) || path.empty() || path.front() == '-') {
            continue;
        }
        out += "[" + path + "]\n";
        for (const RegistryItem& item : key.items) {
            if (item.isValue) {
                AppendValue(out, item);
            } else {
                AppendRaw(out, item.rawLines);
            }
        }
        out.push_back('\n');
    }
    return out;
}

}  // namespace platform
