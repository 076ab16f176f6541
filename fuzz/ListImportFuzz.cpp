// Fuzzes the import of a list of codes: any bytes give codes and skipped lines without a crash.
// Checks that every code taken is one IsImportableCode accepts, that no two differ only in letter
// case, that there are at most kMaxImportCodes of them, that the skipped lines are in order and
// within the text's lines, and that the report names at most kReportedSkips of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "ui/ListImport.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

std::string Lowered(std::string text) {
    for (char& c : text) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ImportedList list = ReadImportedList(text);
    Check(list.codes.size() <= kMaxImportCodes);
    std::unordered_set<std::string> seen;
    for (const std::string& code : list.codes) {
        Check(IsImportableCode(code));
        Check(seen.insert(Lowered(code)).second);
    }
    int lines = 1;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    int before = 0;
    for (const SkippedLine& skipped : list.skipped) {
        Check(skipped.line > before && skipped.line <= lines);
        before = skipped.line;
    }
    const std::string report = ImportReport(static_cast<int>(list.codes.size()), list.skipped);
    std::size_t named = 0;
    for (std::size_t at = report.find("\nRiga "); at != std::string::npos;
         at = report.find("\nRiga ", at + 1)) {
        ++named;
    }
    Check(named <= kReportedSkips && named <= list.skipped.size());
    return 0;
}
