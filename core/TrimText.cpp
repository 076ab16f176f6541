// TrimText: the text between its leading and trailing blanks.
#include "core/TrimText.h"

std::string_view TrimText(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
