// The registry's file and its key handles. Every operation reads the file afresh and every write
// replaces it whole: a temporary file beside it (mode 0600) is written, flushed to disk and
// renamed over it, then the folder is flushed, so that a crash leaves the old file or the new one.
// A file that exists but can't be read is never replaced, so that nothing in it is lost.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "platform/UserFolders.h"

namespace platform {

namespace {

constexpr std::u16string_view kCurrentUserName = u"HKEY_CURRENT_USER";
// Bigger files are not ours; they are left alone rather than read into memory.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

std::mutex registryMutex;
std::filesystem::path fileOverride;
std::map<RegistryHandle, std::u16string> openKeys;
RegistryHandle nextHandle = 1;

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path ChosenFile() {
    if (!fileOverride.empty()) {
        return fileOverride;
    }
    if (const char* file = NonEmptyEnv("LIRNATO_REGISTRY")) {
        return file;
    }
    const std::filesystem::path folder = UserConfigFolder();
    return folder.empty() ? folder : folder / "registry.reg";
}

// Reads the file into document. A missing file reads as an empty one; false, errno saying why,
// when it exists but can't be read whole.
bool Load(const std::filesystem::path& file, RegistryDocument& document) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        document = {};
        return errno == ENOENT;
    }
    struct stat st {};
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        const int cause = !known ? errno : !S_ISREG(st.st_mode) ? EISDIR : EFBIG;
        close(fd);
        errno = cause;
        return false;
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int cause = errno;
            close(fd);
            errno = cause;
            return false;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > static_cast<std::size_t>(kMaxFileSize)) {
            close(fd);
            errno = EFBIG;
            return false;
        }
    }
    close(fd);
    document = ParseRegistryText(text);
    return true;
}

bool Save(const std::filesystem::path& file, const RegistryDocument& document) {
    return MakePrivateFolders(file.parent_path()) &&
           ReplaceFileAtomically(file, FormatRegistryText(document), 0600);
}

// "HKEY_CURRENT_USER\" and the path without outer backslashes; empty when a part is empty.
std::u16string FullPath(RegistryRoot root, std::u16string_view path) {
    (void)root;  // the current user's keys are the only ones the program has
    while (!path.empty() && path.front() == u'\\') {
        path.remove_prefix(1);
    }
    while (!path.empty() && path.back() == u'\\') {
        path.remove_suffix(1);
    }
    if (path.find(u"\\\\") != path.npos) {
        return {};
    }
    std::u16string full(kCurrentUserName);
    if (!path.empty()) {
        full += u'\\';
        full += path;
    }
    return full;
}

// No line break, no NUL and no half of a surrogate pair: what a line of the file can hold.
bool NameCanBeStored(std::u16string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c == u'\r' || c == u'\n' || c == u'\0') {
            return false;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

RegistryHandle OpenRegistryKey(RegistryRoot root, std::u16string_view path, RegistryOpen mode) {
    const std::u16string full = FullPath(root, path);
    if (full.empty() || !NameCanBeStored(full)) {
        errno = EINVAL;
        return kNoRegistryKey;
    }
    std::lock_guard<std::mutex> guard(registryMutex);
    const std::filesystem::path file = ChosenFile();
    RegistryDocument document;
    if (file.empty()) {
        errno = ENOENT;
        return kNoRegistryKey;
    }
    if (!Load(file, document)) {
        return kNoRegistryKey;
    }
    if (document.FindKey(full) == nullptr) {
        if (mode == RegistryOpen::Existing) {
            errno = ENOENT;
            return kNoRegistryKey;
        }
        document.AddKey(full);
        if (!Save(file, document)) {
            return kNoRegistryKey;
        }
    }
    const RegistryHandle handle = nextHandle++;
    if (nextHandle == kNoRegistryKey) {
        nextHandle = 1;
    }
    openKeys[handle] = full;
    return handle;
}

void CloseRegistryKey(RegistryHandle key) {
    std::lock_guard<std::mutex> guard(registryMutex);
    openKeys.erase(key);
}

std::optional<RegistryValue> QueryRegistryValue(RegistryHandle key, std::u16string_view name) {
    std::lock_guard<std::mutex> guard(registryMutex);
    const auto open = openKeys.find(key);
    RegistryDocument document;
    if (open == openKeys.end() || !Load(ChosenFile(), document)) {
        return std::nullopt;
    }
    const RegistryKeyText* keyText = document.FindKey(open->second);
    const RegistryValue* value = keyText ? FindRegistryValue(*keyText, name) : nullptr;
    if (value == nullptr) {
        return std::nullopt;
    }
    return *value;
}

bool SetRegistryValue(RegistryHandle key, std::u16string_view name, std::uint32_t type,
                      std::span<const std::uint8_t> data) {
    const NamedRegistryValue value{name, type, data};
    return SetRegistryValues(key, std::span(&value, 1));
}

bool SetRegistryValues(RegistryHandle key, std::span<const NamedRegistryValue> values) {
    for (const NamedRegistryValue& value : values) {
        if (!NameCanBeStored(value.name)) {
            errno = EINVAL;
            return false;
        }
    }
    std::lock_guard<std::mutex> guard(registryMutex);
    const auto open = openKeys.find(key);
    const std::filesystem::path file = ChosenFile();
    RegistryDocument document;
    if (open == openKeys.end() || file.empty()) {
        errno = open == openKeys.end() ? EBADF : ENOENT;
        return false;
    }
    if (!Load(file, document)) {
        return false;
    }
    RegistryKeyText& keyText = document.AddKey(open->second);
    for (const NamedRegistryValue& named : values) {
        RegistryValue value;
        value.type = named.type;
        value.data.assign(named.data.begin(), named.data.end());
        PutRegistryValue(keyText, named.name, std::move(value));
    }
    return Save(file, document);
}

RegistryFileProblem CheckRegistryFile() {
    std::lock_guard<std::mutex> guard(registryMutex);
    const std::filesystem::path file = ChosenFile();
    if (file.empty()) {
        return RegistryFileProblem::kNoFile;
    }
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) {
        return errno == ENOENT ? RegistryFileProblem::kNone : RegistryFileProblem::kUnreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        return RegistryFileProblem::kNotAFile;
    }
    if (st.st_size > kMaxFileSize) {
        return RegistryFileProblem::kTooLarge;
    }
    RegistryDocument document;
    return Load(file, document) ? RegistryFileProblem::kNone : RegistryFileProblem::kUnreadable;
}

std::filesystem::path RegistryFile() {
    std::lock_guard<std::mutex> guard(registryMutex);
    return ChosenFile();
}

void SetRegistryFile(const std::filesystem::path& file) {
    std::lock_guard<std::mutex> guard(registryMutex);
    fileOverride = file;
}

}  // namespace platform
