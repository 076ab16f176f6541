// Atomic file replacement with POSIX calls: mkstemp beside the target, write, fsync, rename,
// then fsync the folder so that the rename itself survives a crash; and the removal of the
// temporary files that a crash left.
#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace platform {

namespace {

// mkstemp's suffix: six characters, each a letter or a digit.
constexpr std::size_t kTemporarySuffix = 6;

bool IsTemporaryName(std::string_view name, std::string_view target) {
    if (name.size() != target.size() + 1 + kTemporarySuffix ||
        name.substr(0, target.size()) != target || name[target.size()] != '.') {
        return false;
    }
    for (const char c : name.substr(target.size() + 1)) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Flushes the folder's entry of a renamed file to disk.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The first step that fails says why, whatever the clean-up does to errno afterwards.
    int cause = 0;
    auto failed = [&cause] {
        cause = errno;
        return false;
    };
    bool done = (::fchmod(fd, mode) == 0 || failed()) && (WriteAll(fd, bytes) || failed()) &&
                (::fsync(fd) == 0 || failed());
    if (::close(fd) != 0 && done) {
        done = failed();
    }
    done = done && (::rename(temporary.c_str(), path.c_str()) == 0 || failed());
    if (!done) {
        ::unlink(temporary.c_str());
        errno = cause;
        return false;
    }
    // The new content is in place; a folder that can't be flushed only leaves the rename to the
    // file system's own time.
    SyncFolder(path.parent_path());
    return true;
}

int RemoveStaleTemporaryFiles(const std::filesystem::path& path) {
    const std::string target = path.filename().string();
    if (target.empty()) {
        return 0;
    }
    const std::filesystem::path parent = path.parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return 0;
    }
    DIR* listing = ::fdopendir(folderFd);
    if (listing == nullptr) {
        ::close(folderFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryName(entry->d_name, target)) {
            continue;
        }
        // Looked at without following a link: only our own regular files go.
        struct stat st {};
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::unlinkat(folderFd, entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);  // closes folderFd too
    return removed;
}

SmallFileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes,
                            std::string& text) {
    text.clear();
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return path.empty() || errno == ENOENT ? SmallFileRead::kMissing
                                               : SmallFileRead::kUnreadable;
    }
    struct stat st {};
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<std::uintmax_t>(st.st_size) <= maxBytes;
    char chunk[8192];
    while (read) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            read = got == 0;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
        // The file grew while it was read.
        read = text.size() <= maxBytes;
    }
    ::close(fd);
    return read ? SmallFileRead::kRead : SmallFileRead::kUnreadable;
}

}  // namespace platform
