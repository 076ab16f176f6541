// Instrument: construction from code=name, the owned texts and the two display texts.
#include "core/Instrument.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/KeyedList.h"

namespace {

// Result areas of DisplayName and CodeNameText, shared by every Instrument.
char displayNameArea[128];
char codeNameArea[128];

// Gives an owned, terminated copy of text up to its first NUL, or nullptr when memory runs out. A
// code or name that could not be copied therefore reads as one that was never set.
std::unique_ptr<char[]> CopyText(std::string_view text) {
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    std::unique_ptr<char[]> copy(new (std::nothrow) char[text.size() + 1]);
    if (copy) {
        std::memcpy(copy.get(), text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

// Letters of the program's code page (Windows-1252), classified without the C library so that the
// process locale cannot change them.
bool IsUpper1252(unsigned char c) {
    // 0xD7 lies among the accented capitals but is the multiplication sign, so it is excluded. The
    // division sign 0xF7 is its counterpart in the lower-case range.
    return (c >= 'A' && c <= 'Z') || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F ||
           (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

bool IsLower1252(unsigned char c) {
    return (c >= 'a' && c <= 'z') || c == 0x83 || c == 0x9A || c == 0x9C || c == 0x9E ||
           c == 0xB5 || (c >= 0xDF && c != 0xF7);
}

bool IsLetter1252(unsigned char c) {
    // The ordinal indicators are letters without case.
    return IsUpper1252(c) || IsLower1252(c) || c == 0xAA || c == 0xBA;
}

unsigned char ToLower1252(unsigned char c) {
    switch (c) {
        case 0x8A:
        case 0x8C:
        case 0x8E:
            return static_cast<unsigned char>(c + 0x10);
        // The lower-case form of 0x9F is 0xFF, which neither fixed offset reaches. The three cases
        // above move by 0x10 (0x8A to 0x9A), the ranges below by 0x20.
        case 0x9F:
            return 0xFF;
        default:
            break;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<unsigned char>(c + 0x20);
    }
    return c;
}

// Only the first two characters decide, so a code starting with 30 gives 4. A null code is
// accepted because CopyText may have failed.
int BookColumnsOf(const char* code) {
    if (code == nullptr || code[0] == '\0' || code[1] == '\0') {
        return 0;
    }
    const std::string_view prefix(code, 2);
    if (prefix == "11" || prefix == "27" || prefix == "26" || prefix == "17" || prefix == "12") {
        return 6;
    }
    return prefix == "30" ? 4 : 0;
}

}  // namespace

Instrument::Instrument() = default;

Instrument::Instrument(std::string_view codeName) {
    // Cut at the NUL before the search, so that an "=" behind it does not count as the separator.
    codeName = codeName.substr(0, std::min(codeName.find('\0'), codeName.size()));
    const std::size_t equals = codeName.find('=');
    if (equals == std::string_view::npos) {
        return;
    }
    // Only the first "=" splits: "A=B=C" gives code "A" and name "B=C".
    code = CopyText(codeName.substr(0, equals));
    name = CopyText(codeName.substr(equals + 1));
    bookColumns = BookColumnsOf(code.get());
}

// The copy is made before the old text is freed, so text may view the current code. bookColumns
// keeps its value.
void Instrument::SetCode(std::string_view text) {
    code = CopyText(text);
}

void Instrument::SetName(std::string_view text) {
    name = CopyText(text);
}

void Instrument::SetWebCode(std::string_view text) {
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const std::size_t n = std::min(text.size(), sizeof(webCode) - 1);
    std::memcpy(webCode, text.data(), n);
    webCode[n] = '\0';
}

const char* Instrument::DisplayName() const {
    char* out = displayNameArea;
    std::size_t length = 0;
    if (name) {
        // A word's first letter is kept as stored, never raised, and later letters are lowered.
        // Any non-letter starts a new word, which is why "S.P.A." keeps its capitals.
        bool wordStart = true;
        for (const char* in = name.get(); *in != '\0' && length < sizeof(displayNameArea) - 1;
             ++in) {
            const auto c = static_cast<unsigned char>(*in);
            if (IsLetter1252(c)) {
                out[length++] = static_cast<char>(wordStart ? c : ToLower1252(c));
                wordStart = false;
            } else {
                out[length++] = static_cast<char>(c);
                wordStart = true;
            }
        }
    }
    out[length] = '\0';

    // The conjunction "e" stays lower-case in a title ("Credito e Risparmio"); only the first.
    if (char* lone = std::strstr(out, " E "); lone != nullptr) {
        // lone points at the space before the letter, so index 1 is the "E" itself.
        lone[1] = 'e';
    }

    // Abbreviation dots after lower-case letters go ("ITAL." gives "Ital"); those after a
    // capital stay ("S.P.A.").
    while (length > 2 && out[length - 1] == '.' &&
           (IsLower1252(static_cast<unsigned char>(out[length - 2])) || out[length - 2] == '.')) {
        // "Ital." has a lower-case "l" before its dot and becomes "Ital"; a run of dots is taken
        // off one by one. The length check leaves texts of two characters or fewer alone.
        out[--length] = '\0';
    }
    return out;
}

const char* Instrument::CodeNameText() const {
    const std::string_view parts[] = {code ? code.get() : "", "=", name ? name.get() : ""};
    std::size_t length = 0;
    for (const std::string_view part : parts) {
        // The room left shrinks with each part and keeps one byte for the terminator: a
        // 100-character code and the "=" leave 26 characters for the name.
        const std::size_t n = std::min(part.size(), sizeof(codeNameArea) - 1 - length);
        std::memcpy(codeNameArea + length, part.data(), n);
        length += n;
    }
    codeNameArea[length] = '\0';
    return codeNameArea;
}

// Every attached object must be an Instrument made with new and appear only once in the list,
// since each pointer is deleted as it comes. Other lists pointing to the same Instruments are left
// with dangling pointers.
void ReleaseInstrumentList(KeyedList& list) {
    for (int i = 0; i < list.Count(); ++i) {
        delete static_cast<Instrument*>(list.ObjectAt(i));
    }
    list.Clear();
}
