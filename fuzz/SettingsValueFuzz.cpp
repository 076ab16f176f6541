// Fuzzes the typed settings values and the protected password as the settings file brings them:
// a value of any type and bytes read as a number, a text and a secret through RegistryKey, the
// same bytes as a host setting (TextSetting), and as a protected blob (UnprotectData), also a
// genuine blob with one byte changed. Input: a type byte, a byte of capacity and choices, then
// the value's bytes. Compared with plain models: a number from up to four little-endian bytes or
// a string's leading digits; a text of one byte per character of the string up to its first NUL
// (a surrogate pair is one), cut to the capacity; a blob opens only when it is genuine and
// unchanged, into the text sealed.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/DataProtection.h"
#include "platform/Registry.h"
#include "session/SettingsStore.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

std::filesystem::path registryFile;

// The run's folder goes with the run.
struct Folder {
    std::filesystem::path path;
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
Folder folder;

bool Prepare() {
    // In memory where there is such a folder: the file is rewritten for every input.
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", failed)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    folder.path = base / ("lirnato-settings-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder.path);
    registryFile = folder.path / "registry.reg";
    platform::SetRegistryFile(registryFile);
    platform::SetSecretServiceEnabled(false);
    platform::SetDataProtectionFolder(folder.path);
    return true;
}

std::u16string Units(const std::vector<std::uint8_t>& data) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    return units;
}

std::int32_t ModelNumber(std::uint32_t type, const std::vector<std::uint8_t>& data) {
    if (type == platform::kRegString || type == platform::kRegExpandString) {
        std::int64_t number = 0;
        for (const char16_t c : Units(data)) {
            if (c < u'0' || c > u'9') {
                break;
            }
            number = std::min<std::int64_t>(number * 10 + (c - u'0'), INT32_MAX);
        }
        return static_cast<std::int32_t>(number);
    }
    if (type == platform::kRegBinary || type == platform::kRegDword) {
        std::uint32_t number = 0;
        for (std::size_t i = 0; i < data.size() && i < 4; ++i) {
            number |= static_cast<std::uint32_t>(data[i]) << (8 * i);
        }
        return static_cast<std::int32_t>(number);
    }
    return 7;  // the default asked for
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    static const bool prepared = Prepare();
    (void)prepared;
    if (size < 2) {
        return 0;
    }
    const std::uint32_t type = input[0] < 8 ? input[0] : input[0] * 0x01010101u;
    const int capacity = 1 + (input[1] & 0x7F);
    const bool sealed = (input[1] & 0x80) != 0;
    const std::vector<std::uint8_t> data(input + 2, input + size);

    // The protected form of the bytes as a text, one byte changed where the data's first byte
    // says, when asked for; else the bytes themselves as the "Pw" value.
    std::vector<std::uint8_t> plain(data.begin(), data.end());
    std::vector<std::uint8_t> blob = data;
    bool changed = false;
    if (sealed) {
        Check(platform::ProtectData(plain, blob));
        if (!data.empty() && (data[0] & 1) != 0) {
            blob[data[0] % blob.size()] ^= static_cast<std::uint8_t>(1 + (data.size() & 0x7F));
            changed = true;
        }
    }

    platform::RegistryDocument document;
    platform::RegistryKeyText& key = document.AddKey(u"HKEY_CURRENT_USER\\Software\\Quorvia\\VXT");
    platform::PutRegistryValue(key, u"V", {type, data});
    platform::PutRegistryValue(key, u"Pw", {platform::kRegBinary, blob});
    platform::PutRegistryValue(key, u"ChartHost", {type, data});
    std::ofstream(registryFile, std::ios::binary | std::ios::trunc)
        << platform::FormatRegistryText(document);

    RegistryKey settings;
    Check(settings.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath));
    Check(settings.ReadNumber(u"V", 7) == ModelNumber(type, data));

    std::vector<char> text(static_cast<std::size_t>(capacity) + 8, '\x55');
    Check(settings.ReadText(u"V", text.data(), capacity, "dflt") == text.data());
    const std::size_t length = ::strnlen(text.data(), static_cast<std::size_t>(capacity));
    Check(length < static_cast<std::size_t>(capacity));
    for (std::size_t i = static_cast<std::size_t>(capacity); i < text.size(); ++i) {
        Check(text[i] == '\x55');  // nothing beyond the area
    }
    if (type == platform::kRegString || type == platform::kRegExpandString) {
        // Up to the first NUL, at most capacity units, one byte a character (a surrogate pair is
        // one), cut to capacity - 1.
        std::u16string units = Units(data);
        units.resize(
            std::min({units.find(u'\0'), units.size(), static_cast<std::size_t>(capacity)}));
        std::size_t characters = 0;
        for (std::size_t i = 0; i < units.size(); ++i, ++characters) {
            if (units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size() &&
                units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
                ++i;
            }
        }
        Check(length == std::min(characters, static_cast<std::size_t>(capacity - 1)));
    } else if (type == platform::kRegBinary || type == platform::kRegDword) {
        const std::string digits = std::to_string(ModelNumber(type, data));
        Check(std::string(text.data()) == digits.substr(0, static_cast<std::size_t>(capacity - 1)));
    } else {
        Check(length == 0);
    }

    char secret[kPasswordSize];
    settings.ReadSecret(u"Pw", secret, kPasswordSize, "dflt");
    if (sealed && !changed) {
        std::string expected(plain.begin(), plain.end());
        expected =
            expected.substr(0, std::min(expected.find('\0'), std::size_t{kPasswordSize - 1}));
        Check(expected == secret);
    } else {
        Check(secret[0] == '\0');  // never the bytes as they stand, never a changed blob's
    }
    std::vector<std::uint8_t> opened;
    const bool open = platform::UnprotectData(blob, opened);
    Check(open == (sealed && !changed) && (open ? opened == plain : opened.empty()));
    settings.Close();

    // A host setting: the stored text only when it is a whole host and port, else the default.
    const std::string host = ChartHost.Value();
    Check(host == ChartHost.Default() || (IsHostAndPort(host) && host.size() < 256));
    return 0;
}
