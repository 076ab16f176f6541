// The registry on Linux: the keys under HKEY_CURRENT_USER live in one per-user text file in the
// REGEDIT4 form, by default $XDG_CONFIG_HOME/lirnato/registry.reg (else ~/.config/lirnato/...),
// moved by the environment variable LIRNATO_REGISTRY or by SetRegistryFile. Values keep their
// type and bytes exactly (dword, string, binary and any other type). The file is mode 0600 and is
// replaced atomically (written beside, flushed to disk, renamed); lines that can't be parsed are
// kept as they stand. The text form is here; the file and the key handles in platform/posix/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryRoot { CurrentUser };

// Value types, numbered as the registry stores them.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegString = 1;
inline constexpr std::uint32_t kRegExpandString = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

// A value's type and bytes. A string is its 16-bit code units, little-endian, without a NUL.
struct RegistryValue {
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> data;
};

// An open key; kNoRegistryKey is none.
using RegistryHandle = std::uint32_t;
inline constexpr RegistryHandle kNoRegistryKey = 0;

enum class RegistryOpen { Existing, Create };

// Opens the key at path ("Software\Vendor\Key", parts separated by "\", letter case ignored)
// under root. With RegistryOpen::Create a missing key is created and the file written. Returns
// kNoRegistryKey when the path has an empty part (errno EINVAL), there is no file for lack of a
// home (ENOENT), the file exists but can't be read (errno says why), the key is missing
// (Existing: ENOENT) or can't be written (Create: errno says why, ENOSPC for a full disk).
RegistryHandle OpenRegistryKey(RegistryRoot root, std::u16string_view path, RegistryOpen mode);

// Forgets the handle; closing kNoRegistryKey or an unknown handle does nothing.
void CloseRegistryKey(RegistryHandle key);

// The value called name (letter case ignored; the empty name is the key's default value) as the
// file now holds it. std::nullopt when the handle is not open, the file can't be read, or the key
// or the value does not exist.
std::optional<RegistryValue> QueryRegistryValue(RegistryHandle key, std::u16string_view name);

// Writes the value, creating the key again if it went meanwhile, and replaces the file. Returns
// false, leaving the file as it was, when the handle is not open or the file can't be read or
// written.
bool SetRegistryValue(RegistryHandle key, std::u16string_view name, std::uint32_t type,
                      std::span<const std::uint8_t> data);

// One value of SetRegistryValues.
struct NamedRegistryValue {
    std::u16string_view name;
    std::uint32_t type = kRegNone;
    std::span<const std::uint8_t> data;
};

// Writes every value, in order, with one replacement of the file: a crash leaves the file with
// all of them or with none. Returns false, leaving the file as it was, when the handle is not
// open (errno EBADF), a name can't be stored (EINVAL), or the file can't be read or written
// (errno says why: ENOSPC for a full disk, EACCES, EROFS, ...).
bool SetRegistryValues(RegistryHandle key, std::span<const NamedRegistryValue> values);

// Why the file can't be used, for a message; kNone when it can, or does not exist yet (the first
// write makes it).
enum class RegistryFileProblem {
    kNone,
    kNoFile,      // no home folder is known, so there is no file
    kNotAFile,    // a folder or something else stands in its place
    kTooLarge,    // more than 16 MB: no settings file of ours
    kUnreadable,  // it can't be opened or read
};
RegistryFileProblem CheckRegistryFile();

// The file in use: the one given to SetRegistryFile, else LIRNATO_REGISTRY, else the default.
// An empty path when no home folder is known.
std::filesystem::path RegistryFile();

// Makes the registry use file (its folder is created, mode 0700, at the first write); an empty
// path goes back to the environment and the default. Open handles stay valid and follow it.
void SetRegistryFile(const std::filesystem::path& file);

// --- The text form ------------------------------------------------------------------------------

// One line of a key's section: a value, or a line kept as it stood (a comment, or one that
// could not be parsed; continuation lines included).
struct RegistryItem {
    bool isValue = false;
    std::u16string name;
    RegistryValue value;
    std::vector<std::string> rawLines;
};

struct RegistryKeyText {
    std::u16string path;  // the full path, root name first: "HKEY_CURRENT_USER\Software\..."
    std::vector<RegistryItem> items;
};

struct RegistryDocument {
    std::vector<std::string> preamble;  // kept lines before the first key
    std::vector<RegistryKeyText> keys;

    // The key with this full path (letter case ignored), or nullptr.
    RegistryKeyText* FindKey(std::u16string_view path);
    // The key, appended with no values when missing.
    RegistryKeyText& AddKey(std::u16string_view path);
};

// The value called name in key (letter case ignored), or nullptr.
const RegistryValue* FindRegistryValue(const RegistryKeyText& key, std::u16string_view name);
// Sets the value called name in key, replacing one of that name or appending it.
void PutRegistryValue(RegistryKeyText& key, std::u16string_view name, RegistryValue value);

// Reads the text of a file (UTF-8; LF or CR LF; the header line "REGEDIT4" optional). Never
// fails: a line that is not understood is kept as a raw line of the key it stands in, a later
// value of the same name replaces an earlier one, and sections of the same key are merged.
RegistryDocument ParseRegistryText(std::string_view text);

// The text of a file: "REGEDIT4", then each key and its values. Strings that can be written as
// quoted text are ("name"="text"); one holding a control character, a NUL or a broken surrogate
// pair, or of an odd size, is written as hex(1) so that its bytes come back exactly.
std::string FormatRegistryText(const RegistryDocument& document);

}  // namespace platform
