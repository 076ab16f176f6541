// The access-server list, the remembered credentials and the typed settings, over the registry
// file and the data-protection facility of the platform layer.
#include "session/SettingsStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/CodePage.h"
#include "platform/DataProtection.h"
#include "platform/Documents.h"
#include "platform/Log.h"
#include "session/LoginSequence.h"

// Turns typed registry values into the program's texts and numbers and back. RegistryKey reads
// convert between strings and numbers where the stored type differs from the wanted one; writes
// are collected in a RegistryWrites and handed to the platform in one call, even for a single
// value. LoadCredentials opens the key it is given, SaveCredentials needs one already open, and
// both work on the global UserName, Password and RememberPassword. A TextSetting opens the
// settings key itself at each read.
KeyedList ServerList;
// A page of its own, locked at start (LockSecretAreas).
alignas(platform::kSecretAreaAlignment) char Password[kPasswordSize] = {};
bool RememberPassword = false;

static_assert(kPasswordSize == kUserNameSize);

// Built-in servers: host names of the provider's network (reserved names until one is given in
// the settings key), with the access servers' port.
TextSetting AccessServer1(u"AccessServer1", "access1.lirnato.example:9901", IsHostAndPort);
TextSetting AccessServer2(u"AccessServer2", "access2.lirnato.example:9901", IsHostAndPort);
TextSetting ChartHost(u"ChartHost", "chart.lirnato.example", IsHostAndPort);
TextSetting AlertHost(u"AlertHost", "alert.lirnato.example", IsHostAndPort);
TextSetting HelpHost(u"HelpHost", "help.lirnato.example", IsHostAndPort);

namespace {

constexpr std::size_t kSettingTextSize = 256;

// Writes each 16-bit character low byte first, the order StringOf reads back: "A" becomes 41 00.
// No terminator is added here, and StringOf doesn't need one, as it also stops at the end of the
// data.
std::vector<std::uint8_t> StringData(const char* text) {
    std::vector<std::uint8_t> data;
    for (const char16_t c : platform::MultiByteToWide(text)) {
        data.push_back(static_cast<std::uint8_t>(c & 0xFF));
        data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return data;
}

// The 16-bit text of a string value, up to its first NUL and at most limit characters.
std::u16string StringOf(const std::vector<std::uint8_t>& data, std::size_t limit) {
    std::u16string text;
    // Reads whole pairs only, so an odd last byte is ignored: 5 bytes give at most two characters.
    for (std::size_t i = 0; i + 1 < data.size() && text.size() < limit; i += 2) {
        const auto c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == u'\0') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

// Low byte first. Missing high bytes count as zero and bytes after the fourth are ignored: 10 27
// (hex) gives 10000, and empty data gives 0.
std::int32_t NumberOf(const std::vector<std::uint8_t>& data) {
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(data.size(), 4); ++i) {
        number |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    }
    return static_cast<std::int32_t>(number);
}

// Leading decimal digits; a number beyond the 32-bit range stops at its largest value.
std::int32_t LeadingDigits(std::u16string_view text) {
    std::int64_t number = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') {
            break;
        }
        // Clamping at each digit keeps the 64-bit product far from overflow however long the text
        // is. Signs and spaces aren't digits, so "12ab" gives 12 and "-5" gives 0.
        number = std::min<std::int64_t>(number * 10 + (c - u'0'), INT32_MAX);
    }
    return static_cast<std::int32_t>(number);
}

bool IsStringType(std::uint32_t type) {
    return type == platform::kRegString || type == platform::kRegExpandString;
}

bool IsNumberType(std::uint32_t type) {
    return type == platform::kRegBinary || type == platform::kRegDword;
}

char* ToDestination(std::u16string_view text, char* destination, int capacity) {
    platform::WideToMultiByte(text, destination, capacity);
    return destination;
}

// Why a file could not be written, in Italian for the user: the causes a user can act on by
// name, any other by its number.
std::u16string WriteErrorText(int error) {
    switch (error) {
        case ENOSPC:
            return u"il disco \u00E8 pieno";
        case EDQUOT:
            return u"lo spazio concesso sul disco \u00E8 esaurito";
        case EROFS:
            return u"il disco \u00E8 di sola lettura";
        case EACCES:
        case EPERM:
            return u"accesso negato";
        case EFBIG:
            return u"il file \u00E8 troppo grande";
        case EISDIR:
            return u"al posto del file c'\u00E8 una cartella";
        case ENOENT:
        case ENOTDIR:
            return u"la cartella non esiste";
        case EIO:
            return u"errore di lettura o scrittura del disco";
        default: {
            const std::string number = std::to_string(error);
            return u"errore di sistema " + std::u16string(number.begin(), number.end());
        }
    }
}

}  // namespace

bool RegistryKey::Open(platform::RegistryRoot root, std::u16string_view path) {
    Close();
    errno = 0;
    key_ = platform::OpenRegistryKey(root, path, platform::RegistryOpen::Create);
    if (!IsOpen()) {
        error_ = errno;
    }
    return IsOpen();
}

void RegistryKey::Close() {
    if (IsOpen()) {
        platform::CloseRegistryKey(key_);
        key_ = platform::kNoRegistryKey;
    }
}

std::int32_t RegistryKey::ReadNumber(std::u16string_view name, std::int32_t defaultValue) const {
    const auto value = platform::QueryRegistryValue(key_, name);
    if (!value) {
        return defaultValue;
    }
    if (IsStringType(value->type)) {
        // The byte count as limit never cuts anything, since there are at most half as many
        // characters.
        return LeadingDigits(StringOf(value->data, value->data.size()));
    }
    if (IsNumberType(value->type)) {
        return NumberOf(value->data);
    }
    return defaultValue;
}

char* RegistryKey::ReadText(std::u16string_view name, char* destination, int capacity,
                            const char* defaultText) const {
    // There is no room even for the NUL, so destination is left untouched.
    if (capacity <= 0) {
        return destination;
    }
    const auto value = platform::QueryRegistryValue(key_, name);
    if (!value) {
        const std::string_view text = defaultText != nullptr ? defaultText : "";
        std::u16string wide(static_cast<std::size_t>(capacity) + 1, u'\0');
        const int n = platform::MultiByteToWide(text, wide.data(), capacity + 1);
        wide.resize(static_cast<std::size_t>(n));
        return ToDestination(wide, destination, capacity);
    }
    if (IsStringType(value->type)) {
        return ToDestination(StringOf(value->data, static_cast<std::size_t>(capacity)), destination,
                             capacity);
    }
    if (IsNumberType(value->type)) {
        const std::string digits = std::to_string(NumberOf(value->data));
        return ToDestination(std::u16string(digits.begin(), digits.end()), destination, capacity);
    }
    // A value that is neither text nor number gives an empty text, not the default; ReadNumber
    // returns its default in that case.
    destination[0] = '\0';
    return destination;
}

char* RegistryKey::ReadSecret(std::u16string_view name, char* destination, int capacity,
                              const char* defaultText) const {
    if (capacity <= 0) {
        return destination;
    }
    const auto value = platform::QueryRegistryValue(key_, name);
    // Binary data must not reach ReadText, which would turn its first four bytes into decimal
    // digits. A missing value gets the default there, and a string value is taken as it stands.
    if (!value || value->type != platform::kRegBinary) {
        return ReadText(name, destination, capacity, defaultText);
    }
    std::vector<std::uint8_t> plain;
    platform::UnprotectData(value->data, plain);  // failure leaves it empty
    std::size_t length = 0;
    // Keeps one place for the NUL: a capacity of 128 takes at most 127 characters. Data that can't
    // be decrypted gives an empty text, not defaultText.
    while (length < plain.size() && length + 1 < static_cast<std::size_t>(capacity) &&
           plain[length] != 0) {
        destination[length] = static_cast<char>(plain[length]);
        ++length;
    }
    destination[length] = '\0';
    // The decrypted copy would otherwise stay behind in freed heap memory. The copy in destination
    // is the caller's to wipe.
    platform::WipeMemory(plain.data(), plain.size());
    return destination;
}

void RegistryWrites::Number(std::u16string_view name, std::int32_t value) {
    // Going through unsigned bits keeps negative numbers intact: -2 is stored as FE FF FF FF, and
    // NumberOf turns it back into -2.
    const auto bits = static_cast<std::uint32_t>(value);
    values_.push_back(
        {std::u16string(name),
         platform::kRegDword,
         {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)}});
}

void RegistryWrites::Text(std::u16string_view name, const char* text) {
    values_.push_back(
        {std::u16string(name), platform::kRegString, StringData(text != nullptr ? text : "")});
}

void RegistryWrites::Secret(std::u16string_view name, const char* text) {
    std::vector<std::uint8_t> blob;
    // A null or empty text still adds a value, an empty binary one, so that writing it replaces
    // the secret stored under that name.
    if (text != nullptr && text[0] != '\0') {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
        platform::ProtectData(std::span(bytes, std::strlen(text)), blob);  // failure: empty
    }
    values_.push_back({std::u16string(name), platform::kRegBinary, std::move(blob)});
}

void RegistryKey::WriteNumber(std::u16string_view name, std::int32_t value) {
    RegistryWrites writes;
    writes.Number(name, value);
    // The result is dropped here; a caller that must know whether the value was stored uses Write
    // with its own batch.
    Write(writes);
}

void RegistryKey::WriteText(std::u16string_view name, const char* text) {
    RegistryWrites writes;
    writes.Text(name, text);
    Write(writes);
}

void RegistryKey::WriteSecret(std::u16string_view name, const char* text) {
    RegistryWrites writes;
    writes.Secret(name, text);
    Write(writes);
}

bool RegistryKey::Write(const RegistryWrites& writes) {
    std::vector<platform::NamedRegistryValue> values;
    values.reserve(writes.values_.size());
    for (const RegistryWrites::Value& value : writes.values_) {
        values.push_back({value.name, value.type, value.data});
    }
    errno = 0;
    if (!platform::SetRegistryValues(key_, values)) {
        error_ = errno;
        return false;
    }
    return true;
}

bool LoadServerList() {
    const std::filesystem::path file =
        platform::MapDeviceFileName(std::string_view(kAccessServerFileName));
    bool whole = true;
    if (!file.empty()) {
        // The limit is the room left beside the entries already in the list.
        whole = ServerList.LoadLines(file.string(), kMaxAccessServers - ServerList.Count(),
                                     kMaxAccessServerFileBytes);
    }
    // Covers a missing file as well as one that yields no entry. Order matters: BringUpNetwork
    // maps the first entry, and ConnectToAccessServers tries them from the first on.
    if (ServerList.Count() == 0) {
        ServerList.Append(AccessServer1.Value());
        ServerList.Append(AccessServer2.Value());
    }
    return whole;
}

bool IsFirstStart() {
    const std::filesystem::path file =
        platform::MapDeviceFileName(std::string_view(kAccessServerFileName));
    std::error_code failed;
    if (!file.empty() && std::filesystem::exists(file, failed)) {
        return false;
    }
    RegistryKey key;
    key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath);
    char user[kUserNameSize] = {};
    key.ReadText(u"Uid", user, kUserNameSize, "");
    return user[0] == '\0';
}

void LoadCredentials(RegistryKey& key) {
    UserName[0] = '\0';
    platform::WipeMemory(Password, sizeof Password);
    key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath);
    RememberPassword = key.ReadNumber(u"RememberPassword", 0) != 0;
    // The user name of the last login is offered whether or not its password was remembered.
    key.ReadText(u"Uid", UserName, kUserNameSize, "");
    if (RememberPassword) {
        key.ReadSecret(u"Pw", Password, kPasswordSize, "");
    }
}

std::u16string SettingsFileProblemText() {
    const std::u16string file = platform::Utf8ToWide(platform::RegistryFile().string());
    std::u16string why;
    // Three of the problems only fill in the middle of the sentence built at the end. With no
    // folder there is no file to name, so that case has its own sentence; no problem gives an
    // empty text.
    switch (platform::CheckRegistryFile()) {
        case platform::RegistryFileProblem::kNone:
            return {};
        case platform::RegistryFileProblem::kNoFile:
            return u"Non c'\u00E8 una cartella per le impostazioni: le credenziali non possono "
                   u"essere ricordate.";
        case platform::RegistryFileProblem::kNotAFile:
            why = u"non \u00E8 un file";
            break;
        case platform::RegistryFileProblem::kTooLarge:
            why = u"\u00E8 troppo grande";
            break;
        case platform::RegistryFileProblem::kUnreadable:
            why = u"non si pu\u00F2 leggere";
            break;
    }
    return u"Il file delle impostazioni " + file + u" " + why +
           u": le credenziali ricordate non possono essere lette n\u00E9 salvate.";
}

bool SaveCredentials(RegistryKey& key, std::u16string* why) {
    if (key.IsOpen()) {
        // One replacement: a crash leaves the name and the password of the same confirmation,
        // and an unticked box never leaves the old password behind.
        RegistryWrites writes;
        writes.Number(u"RememberPassword", RememberPassword ? 1 : 0);
        writes.Text(u"Uid", UserName);
        writes.Secret(u"Pw", RememberPassword ? Password : "");
        if (key.Write(writes)) {
            return true;
        }
    }
    // The cause of the open or the write that failed; what was typed stays out of the log.
    const int error = key.Error();
    const std::string file = platform::RegistryFile().string();
    platform::Log(platform::LogLevel::Warning, "settings: the credentials were not saved to " +
                                                   file + ": " +
                                                   std::generic_category().message(error) +
                                                   " (errno " + std::to_string(error) + ")");
    if (why != nullptr) {
        *why = u"Impossibile salvare le credenziali nel file delle impostazioni " +
               platform::Utf8ToWide(file) + u": " + WriteErrorText(error) +
               u". Restano quelle salvate in precedenza.";
    }
    return false;
}

// Checks the characters, not the shape: the port is optional, and "[::1]:9901" passes as well as a
// plain host name. Slashes, spaces, "@" and control characters are refused, so a value can't add a
// path or a user part to an address built from it. The limit of 255 is the longest text that fits
// kSettingTextSize with its NUL.
bool IsHostAndPort(std::string_view value) {
    if (value.empty() || value.size() > 255 || value.front() == '-' || value.front() == ':') {
        return false;
    }
    return std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
    });
}

// An override wins over the registry, and the registry over the default. Nothing is cached, so a
// changed registry value counts from the next call.
std::string TextSetting::Value() const {
    if (override_) {
        return *override_;
    }
    const platform::RegistryHandle key = platform::OpenRegistryKey(
        platform::RegistryRoot::CurrentUser, SettingsKeyPath, platform::RegistryOpen::Existing);
    const auto value = platform::QueryRegistryValue(key, name_);
    platform::CloseRegistryKey(key);
    if (value && IsStringType(value->type)) {
        // A value too long for the area is refused whole: a cut host would name another one.
        const std::u16string wide = StringOf(value->data, kSettingTextSize);
        char text[kSettingTextSize];
        ToDestination(wide, text, kSettingTextSize);
        // StringOf stops at 256 characters, so a size of 256 means that text was cut; 255 is the
        // longest taken. A refused value falls through to the default.
        if (wide.size() < kSettingTextSize && (check_ == nullptr || check_(text))) {
            return text;
        }
    }
    return default_;
}

// Resets memory only: the values in the registry stay, and the settings read them again once their
// overrides are gone. UserName is not touched here.
void ResetSettingsStore() {
    ServerList.Clear();
    ::explicit_bzero(Password, sizeof Password);
    RememberPassword = false;
    for (TextSetting* setting :
         {&AccessServer1, &AccessServer2, &ChartHost, &AlertHost, &HelpHost}) {
        setting->ClearOverride();
    }
}
