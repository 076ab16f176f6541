// Watchlists' names and their file names.
#include "ui/WatchlistNames.h"

#include <string>

#include "platform/CodePage.h"
#include "platform/Documents.h"

namespace {

bool KeptAsIs(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == ' ' || byte == '-' || byte == '_';
}

int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;  // lower-case digits are not the form written
}

std::string Escaped(std::string_view utf8Name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : utf8Name) {
        const auto byte = static_cast<unsigned char>(c);
        if (KeptAsIs(byte)) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        }
    }
    return escaped;
}

}  // namespace

bool IsValidWatchlistName(std::string_view utf8Name) {
    std::u16string wide;
    if (utf8Name.empty() || !platform::StrictUtf8ToWide(utf8Name, wide)) {
        return false;
    }
    if (wide.front() == u' ' || wide.back() == u' ' || wide.size() > kMaxWatchlistName) {
        return false;
    }
    for (const char16_t c : wide) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            return false;
        }
    }
    // The list's title is shown (and its columns kept) as text of the program's code page: a
    // name must come back from it unchanged.
    char narrow[kMaxWatchlistName * 2 + 1];
    const int length = platform::WideToMultiByte(wide, narrow, sizeof narrow);
    if (platform::MultiByteToWide(std::string_view(narrow, static_cast<std::size_t>(length))) !=
        wide) {
        return false;
    }
    return kWatchlistFilePrefix.size() + Escaped(utf8Name).size() + kWatchlistFileSuffix.size() <=
           kMaxWatchlistFileName;
}

std::string WatchlistFileName(std::string_view utf8Name) {
    if (!IsValidWatchlistName(utf8Name)) {
        return {};
    }
    std::string name(kWatchlistFilePrefix);
    name += Escaped(utf8Name);
    name += kWatchlistFileSuffix;
    return name;
}

std::optional<std::string> WatchlistNameOfFile(std::string_view fileName) {
    if (fileName.size() > kMaxWatchlistFileName || !fileName.starts_with(kWatchlistFilePrefix) ||
        !fileName.ends_with(kWatchlistFileSuffix)) {
        return std::nullopt;
    }
    const std::string_view escaped =
        fileName.substr(kWatchlistFilePrefix.size(), fileName.size() - kWatchlistFilePrefix.size() -
                                                         kWatchlistFileSuffix.size());
    std::string name;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            name += escaped[i];
            continue;
        }
        if (i + 2 >= escaped.size()) {
            return std::nullopt;
        }
        const int high = HexValue(escaped[i + 1]);
        const int low = HexValue(escaped[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Only the one form: no two files stand for the same list.
    if (WatchlistFileName(name) != fileName) {
        return std::nullopt;
    }
    return name;
}

std::filesystem::path WatchlistPath(std::string_view utf8Name) {
    if (utf8Name == kFirstWatchlistName) {
        return platform::MapDeviceFileName(kFirstWatchlistFile);
    }
    const std::string file = WatchlistFileName(utf8Name);
    if (file.empty()) {
        return {};
    }
    const std::filesystem::path folder = platform::DocumentsFolder();
    return folder.empty() ? folder : folder / file;
}
