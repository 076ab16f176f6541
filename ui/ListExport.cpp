// The quote list as tab-separated and CSV text.
#include "ui/ListExport.h"

std::u16string TabSeparatedText(const std::vector<ExportRow>& rows) {
    std::u16string text;
    for (const ExportRow& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) {
                text += u'\t';
            }
            for (char16_t unit : row[c]) {
                text += unit == u'\t' || unit == u'\r' || unit == u'\n' ? u' ' : unit;
            }
        }
        text += u'\n';
    }
    return text;
}

std::u16string CsvText(const std::vector<ExportRow>& rows, char16_t separator) {
    std::u16string text;
    for (const ExportRow& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) {
                text += separator;
            }
            const std::u16string& cell = row[c];
            const bool quoted = cell.find_first_of(std::u16string{separator, u'"', u'\r', u'\n'}) !=
                                    std::u16string::npos ||
                                (!cell.empty() && (cell.front() == u' ' || cell.back() == u' '));
            if (!quoted) {
                text += cell;
                continue;
            }
            text += u'"';
            for (char16_t unit : cell) {
                if (unit == u'"') {
                    text += u'"';
                }
                text += unit;
            }
            text += u'"';
        }
        text += u"\r\n";
    }
    return text;
}

char16_t CsvSeparatorFor(char16_t decimalSeparator) {
    return decimalSeparator == u',' ? u';' : u',';
}
