// The program's texts to and from QString.
#include "ui/QtText.h"

#include "platform/CodePage.h"

QString FromUtf16(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromCodePage(std::string_view text) {
    return FromUtf16(platform::MultiByteToWide(text));
}

QString FromCodePage(const char* text) {
    return text == nullptr ? QString() : FromCodePage(std::string_view(text));
}

std::string ToCodePage(const QString& text) {
    const std::u16string wide = text.toStdU16String();
    std::string narrow(wide.size() * 2 + 1, '\0');
    const int length =
        platform::WideToMultiByte(wide, narrow.data(), static_cast<int>(narrow.size()));
    narrow.resize(static_cast<std::size_t>(length));
    return narrow;
}
