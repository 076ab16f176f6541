// "My Documents" on Linux and the mapping of the program's file names into it. The names are
// converted from the program's code page to 16-bit text and written to the file system as UTF-8.
#include "platform/Documents.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/CodePage.h"

namespace platform {

namespace {

// Turns a device path under "My Documents" into a path in a per-user folder on the host.
// MapDeviceFileName splits and checks the name first, then asks DocumentsFolder for the base and
// appends the remaining parts. DocumentsFolder picks the folder anew on each call and creates it
// when missing, so a changed override or environment takes effect at the next call. The override
// is the only shared state, guarded by the mutex. An empty path reports failure throughout.
std::mutex folderMutex;
std::filesystem::path folderOverride;

constexpr std::u16string_view kDocumentsName = u"my documents";

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? static_cast<char16_t>(a[i] + 32) : a[i];
        char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? static_cast<char16_t>(b[i] + 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path HomeFolder() {
    if (const char* home = NonEmptyEnv("HOME")) {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
}

// The first source that is set wins: the override, LIRNATO_DOCUMENTS, XDG_DATA_HOME, then the home
// folder. The result may be relative or empty; DocumentsFolder deals with both.
std::filesystem::path ChosenFolder() {
    {
        std::lock_guard<std::mutex> guard(folderMutex);
        if (!folderOverride.empty()) {
            return folderOverride;
        }
    }
    if (const char* folder = NonEmptyEnv("LIRNATO_DOCUMENTS")) {
        return folder;
    }
    // A relative XDG_DATA_HOME is invalid and is ignored, as the base-directory rules ask.
    if (const char* data = NonEmptyEnv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return std::filesystem::path(data) / "lirnato";
    }
    std::filesystem::path home = HomeFolder();
    return home.empty() ? home : home / ".local" / "share" / "lirnato";
}

// Creates folder and its missing parents with mode 0700.
bool MakeFolders(const std::filesystem::path& folder) {
    std::error_code error;
    auto status = std::filesystem::status(folder, error);
    if (std::filesystem::is_directory(status)) {
        return true;
    }
    if (std::filesystem::exists(status)) {
        return false;
    }
    std::filesystem::path parent = folder.parent_path();
    // The recursion ends at an existing folder, at the root, which is its own parent, or at a
    // relative path's empty parent.
    if (!parent.empty() && parent != folder && !MakeFolders(parent)) {
        return false;
    }
    if (mkdir(folder.c_str(), 0700) == 0) {
        return true;
    }
    // Another process may have made the folder since the status check; that counts as success only
    // if it is a directory.
    return errno == EEXIST && std::filesystem::is_directory(folder, error);
}

}  // namespace

std::filesystem::path DocumentsFolder() {
    std::filesystem::path folder = ChosenFolder();
    if (folder.empty()) {
        return {};
    }
    std::error_code error;
    folder = std::filesystem::absolute(folder, error);
    folder = folder.lexically_normal();
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path()) {
        folder = folder.parent_path();  // "dir/" names dir
    }
    if (error || !MakeFolders(folder)) {
        return {};
    }
    return folder;
}

// An empty path removes the override. Nothing is checked or created here.
void SetDocumentsFolder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> guard(folderMutex);
    folderOverride = folder;
}

std::filesystem::path MapDeviceFileName(std::string_view deviceName) {
    // A temporary string from the conversion lives until the full expression ends, so the view
    // stays valid during the call.
    return MapDeviceFileName(std::u16string_view(MultiByteToWide(deviceName)));
}

std::filesystem::path MapDeviceFileName(std::u16string_view deviceName) {
    if (!deviceName.empty() && (deviceName.front() == u'\\' || deviceName.front() == u'/')) {
        deviceName.remove_prefix(1);
    }
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    // Running i up to size() itself closes the last part: "My Documents\a.txt" has 18 characters,
    // is cut at 12, and yields "a.txt" at 18.
    for (std::size_t i = 0; i <= deviceName.size(); ++i) {
        if (i == deviceName.size() || deviceName[i] == u'\\' || deviceName[i] == u'/') {
            parts.push_back(deviceName.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.empty() || !EqualsIgnoringAsciiCase(parts.front(), kDocumentsName)) {
        return {};
    }
    // Refusing ".." stops a name from climbing out of the folder. Empty parts also fail, so a
    // doubled or trailing separator is rejected.
    for (std::u16string_view part : parts) {
        if (part.empty() || part == u"." || part == u".." || part.find(u'\0') != part.npos) {
            return {};
        }
    }
    std::filesystem::path path = DocumentsFolder();
    if (path.empty()) {
        return {};
    }
    // Part 0 stands for the folder itself, so "My Documents" alone maps to it.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        path /= WideToUtf8(parts[i]);
    }
    return path;
}

}  // namespace platform
