// Cutting the blanks off both ends of a text, as the program's own text files are read (a field
// of a line, a line of a list). Pure, Qt-free.
#pragma once

#include <string_view>

// text without the characters of blanks at its start and end (all of it blank: empty). Never
// fails.
std::string_view TrimText(std::string_view text, std::string_view blanks = " \t");
