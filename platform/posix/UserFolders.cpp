// Per-user folders from the environment and the password database.
#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

// An empty variable counts as unset, so the caller moves on to its next source.
const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::filesystem::path UserConfigFolder() {
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base-directory rules ask.
    if (const char* config = NonEmptyEnv("XDG_CONFIG_HOME");
        config != nullptr && config[0] == '/') {
        return std::filesystem::path(config) / "lirnato";
    }
    std::filesystem::path home;
    if (const char* value = NonEmptyEnv("HOME")) {
        home = value;
    } else if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir) {
        home = entry->pw_dir;
    }
    // With no home found the result stays empty; appending would give the relative
    // ".config/lirnato", which depends on the working directory.
    return home.empty() ? home : home / ".config" / "lirnato";
}

bool MakePrivateFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) {
        return true;
    }
    std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !MakePrivateFolders(parent)) {
        return false;
    }
    if (mkdir(folder.c_str(), 0700) == 0) {
        return true;
    }
    if (errno != EEXIST) {
        return false;
    }
    // Made meanwhile by another, or something that is no folder in its place.
    if (std::filesystem::is_directory(folder, error)) {
        return true;
    }
    errno = ENOTDIR;
    return false;
}

}  // namespace platform
