// The settings store: the access servers read at start from "My Documents\LRN-Config.txt" into
// the ServerList (else the two built-in ones), the remembered credentials in the registry key
// HKEY_CURRENT_USER\Software\Quorvia\VXT ("RememberPassword", "Uid", "Pw", the password only in
// protected form), the RegistryKey wrapper, and the typed settings with their defaults (the
// built-in servers and web hosts), readable from the same key. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/KeyedList.h"
#include "platform/Registry.h"

inline constexpr int kPasswordSize = 128;
inline constexpr int kAccessServerPort = 9901;
inline constexpr const char* kAccessServerFileName = "My Documents\\LRN-Config.txt";
// Under HKEY_CURRENT_USER.
inline constexpr const char16_t* SettingsKeyPath = u"Software\\Quorvia\\VXT";

// The access servers, one address ("host" or "host:port") per entry, in the order they are tried.
extern KeyedList ServerList;
// The password typed or remembered, NUL-terminated (at most 127 characters).
extern char Password[kPasswordSize];
// The box "Ricorda la password".
extern bool RememberPassword;

// Values gathered to be written together by RegistryKey::Write, so that a crash leaves the
// settings file with all of them or with none (a user name never beside another save's
// password). The same forms as RegistryKey's single writes; a protected text is sealed when it
// is added.
class RegistryWrites {
public:
    // A 4-byte DWORD value.
    void Number(std::u16string_view name, std::int32_t value);
    // A string value of text's 16-bit code units, no NUL.
    void Text(std::u16string_view name, const char* text);
    // text protected for the current user as a binary value; an empty text, or one that can't be
    // protected, is an empty value, never plain text.
    void Secret(std::u16string_view name, const char* text);

private:
    friend class RegistryKey;
    struct Value {
        std::u16string name;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
    };
    std::vector<Value> values_;
};

// A registry key opened for the length of one "Login..." command. Texts cross it as 8-bit
// code-page text and are stored as 16-bit strings. Failures are silent: reads give their
// defaults, writes are dropped; Error says why the last Open or Write failed.
class RegistryKey {
public:
    RegistryKey() = default;
    // Closes a key still open, so that no handle outlives its wrapper.
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Closes a key held before, then opens the key at path, creating it when missing. Returns
    // false when it can't be opened or created (the registry file can't be read or written).
    bool Open(platform::RegistryRoot root, std::u16string_view path);
    // Closes the key when one is open.
    void Close();
    bool IsOpen() const { return key_ != platform::kNoRegistryKey; }
    // The errno of the last Open or Write that failed (ENOSPC for a full disk); 0 when none did.
    int Error() const { return error_; }

    // A DWORD or binary value as a 32-bit number (up to 4 bytes, little-endian), a string as its
    // leading decimal digits (0 without any); the default for a missing value, type none or any
    // other type, and when no key is open.
    std::int32_t ReadNumber(std::u16string_view name, std::int32_t defaultValue) const;

    // The value as text into destination (room for capacity bytes, always NUL-terminated, at most
    // capacity - 1 characters): a string as it stands, a DWORD or binary value as its decimal
    // number; the default for a missing value (or no open key); empty for another type.
    // Returns destination.
    char* ReadText(std::u16string_view name, char* destination, int capacity,
                   const char* defaultText) const;

    // Like ReadText, but a binary value is a protected password: unprotected, cut to capacity - 1
    // characters; one that can't be unprotected reads as an empty text. A string value is taken
    // as a password in plain text (an old file); it is protected at the next write.
    char* ReadSecret(std::u16string_view name, char* destination, int capacity,
                     const char* defaultText) const;

    // Writes a 4-byte DWORD value.
    void WriteNumber(std::u16string_view name, std::int32_t value);
    // Writes text as a string value (its 16-bit code units, no NUL).
    void WriteText(std::u16string_view name, const char* text);
    // Protects text for the current user and writes it as a binary value; an empty text, or one
    // that can't be protected, is written as an empty value, never in plain text.
    void WriteSecret(std::u16string_view name, const char* text);
    // Writes every gathered value with one replacement of the file. Returns false, the file as it
    // was, when no key is open or the file can't be read or written.
    bool Write(const RegistryWrites& writes);

private:
    platform::RegistryHandle key_ = platform::kNoRegistryKey;
    int error_ = 0;
};

// The most access servers taken from the file, and the most of it read: more would only hold
// the UI thread at start (each is tried in turn by a login).
inline constexpr int kMaxAccessServers = 1000;
inline constexpr std::size_t kMaxAccessServerFileBytes = 1024 * 1024;

// Fills the ServerList from the access-server file, one entry per line (an empty line too), at
// most kMaxAccessServers of them from its first kMaxAccessServerFileBytes bytes, and appends the
// two built-in access servers when it is then empty. Returns false when the file held more (they
// are left out, for the caller to say so); true otherwise. A missing or unreadable file is not
// reported.
bool LoadServerList();

// The program's first start for this user: no access-server file and no user name remembered in
// the settings (a settings file that can't be read counts as holding none). Reads nothing secret.
bool IsFirstStart();

// Before the login dialog: empties UserName and Password, opens key at SettingsKeyPath, reads
// RememberPassword and the user name and, only when RememberPassword is set, the password. A key
// that can't be opened leaves the fields empty and the box unticked.
void LoadCredentials(RegistryKey& key);

// Why the remembered credentials can't be read from the settings file or kept in it, in Italian
// for a message box (the file is too large, is a folder, can't be read, or there is no home
// folder for it); empty when nothing is wrong with it.
std::u16string SettingsFileProblemText();

// After the login dialog was confirmed: writes "RememberPassword", "Uid" and "Pw" (the password
// when RememberPassword is set, else empty) into key, the three in one replacement of the file.
// Returns true when they were written. Returns false when key is not open or the file can't be
// written (a full disk, a folder that can't be written): the file keeps the pair saved before,
// the log has a warning with the cause (never the password), and why, when given, gets the
// Italian text for the user, the cause in it ("Impossibile salvare le credenziali ...").
bool SaveCredentials(RegistryKey& key, std::u16string* why = nullptr);

// A typed setting with its default: a value of that name in the settings key overrides the
// default, and Override (the demo, tests) overrides both for this run without writing anything.
// Values that fail the setting's check are ignored.
class TextSetting {
public:
    using Check = bool (*)(std::string_view value);
    TextSetting(const char16_t* name, const char* defaultValue, Check check)
        : name_(name), default_(defaultValue), check_(check) {}

    // The override, else the value read from the registry file, else the default.
    std::string Value() const;
    const char* Default() const { return default_; }
    const char16_t* Name() const { return name_; }
    void Override(std::string value) { override_ = std::move(value); }
    void ClearOverride() { override_.reset(); }

private:
    const char16_t* name_;
    const char* default_;
    Check check_;
    std::optional<std::string> override_;
};

// A host with an optional port ("name", "name:port", "1.2.3.4:port", "[::1]:port"), at most 255
// characters: nothing that could add a path, a query, credentials or a header to an address.
bool IsHostAndPort(std::string_view value);

// The two built-in access servers (settings "AccessServer1" and "AccessServer2"), addresses with
// the port 9901 by default.
extern TextSetting AccessServer1;
extern TextSetting AccessServer2;
// The hosts of the built-in chart, alert-list and help addresses (settings "ChartHost",
// "AlertHost", "HelpHost"; a host with an optional port).
extern TextSetting ChartHost;
extern TextSetting AlertHost;
extern TextSetting HelpHost;

// The ServerList emptied, the Password wiped, RememberPassword clear and every setting's override
// dropped. The program's start, the tests.
void ResetSettingsStore();
