// The program's texts as Qt's strings: UTF-16 views and the 8-bit texts of the program's code page
// (platform/CodePage.h) to QString, and back to the code page.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// text as a QString. Never fails.
QString FromUtf16(std::u16string_view text);

// An 8-bit text of the program's code page as a QString; a null text is empty. Never fails.
QString FromCodePage(std::string_view text);
QString FromCodePage(const char* text);

// text in the program's code page; characters it lacks become what WideToMultiByte makes of them.
// Never fails.
std::string ToCodePage(const QString& text);
