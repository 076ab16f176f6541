// Whether a running process's memory holds a text where a core dump of it would: in its readable
// mappings that are anonymous or written to (the heap, the stacks, the data of the program and its
// libraries; what the kernel's default dump filter writes), leaving out those marked to stay out
// of dumps (VmFlags "dd") and the files mapped read-only (their text is the file's). Read through
// /proc/PID/mem, which a test may read of its own process and, as the parent or as root, of a
// program it started. The reading goes through a buffer that is itself left out, so that a search
// of the test's own process never finds its own copy; the caller keeps the needle out of the
// search as well (in dump-excluded memory) when it searches itself.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace dumpable {

// Built with a sanitizer, the program's runtime reads the environment it was started with from
// /proc/self/environ before main and keeps that copy in memory of its own, out of the program's
// reach: an environment variable's text is then in memory a dump holds whatever the program does.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kRuntimeKeepsEnvironment = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kRuntimeKeepsEnvironment = true;
#else
inline constexpr bool kRuntimeKeepsEnvironment = false;
#endif
#else
inline constexpr bool kRuntimeKeepsEnvironment = false;
#endif

// The answer of Holds.
enum class Found { kNo, kYes, kUnreadable };

// How GoogleTest prints one.
inline void PrintTo(Found found, std::ostream* out) {
    *out << (found == Found::kNo ? "no" : found == Found::kYes ? "yes" : "unreadable");
}

namespace detail {

struct Mapping {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    bool readable = false;
    bool writable = false;
    bool fileBacked = false;
    bool special = false;  // [vvar], [vsyscall]: the kernel's, not the process's data
    bool dontDump = false;
};

inline std::vector<Mapping> Mappings(pid_t pid) {
    std::vector<Mapping> mappings;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream head(line);
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::string perms;
        std::string offset;
        std::string device;
        unsigned long inode = 0;
        if (head >> std::hex >> from >> dash >> to && dash == '-' &&
            head >> perms >> offset >> device >> std::dec >> inode) {
            std::string path;
            std::getline(head >> std::ws, path);
            Mapping mapping;
            mapping.from = from;
            mapping.to = to;
            mapping.readable = perms.size() > 1 && perms[0] == 'r';
            mapping.writable = perms.size() > 1 && perms[1] == 'w';
            mapping.fileBacked = inode != 0;
            mapping.special = path == "[vvar]" || path == "[vsyscall]" || path == "[vvar_vclock]";
            mappings.push_back(mapping);
        } else if (!mappings.empty() && line.rfind("VmFlags:", 0) == 0) {
            mappings.back().dontDump = (line + " ").find(" dd ") != std::string::npos;
        }
    }
    return mappings;
}

}  // namespace detail

// Whether the dumpable memory of process pid holds needle (not empty); kUnreadable when its
// mappings or memory can't be read at all. Mappings larger than 1 GiB are passed over: what is
// that large is reserved address space (a sanitizer's shadow), not data.
inline Found Holds(pid_t pid, std::string_view needle) {
    constexpr std::size_t kChunk = 1 << 20;
    constexpr std::uintptr_t kLargest = std::uintptr_t{1} << 30;
    if (needle.empty() || needle.size() >= kChunk) {
        return Found::kUnreadable;
    }
    const std::vector<detail::Mapping> mappings = detail::Mappings(pid);
    const int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (mappings.empty() || memory < 0) {
        if (memory >= 0) {
            ::close(memory);
        }
        return Found::kUnreadable;
    }
    // The buffer and the needle's copy, in a mapping left out of the search (and of dumps).
    const std::size_t room = kChunk + needle.size();
    void* area = ::mmap(nullptr, room + needle.size(), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) {
        ::close(memory);
        return Found::kUnreadable;
    }
    ::madvise(area, room + needle.size(), MADV_DONTDUMP);
    char* buffer = static_cast<char*>(area);
    char* pattern = buffer + room;
    std::memcpy(pattern, needle.data(), needle.size());

    Found found = Found::kNo;
    bool readAny = false;
    for (const detail::Mapping& mapping : mappings) {
        if (!mapping.readable || mapping.dontDump || mapping.special ||
            (mapping.fileBacked && !mapping.writable) || mapping.to - mapping.from > kLargest) {
            continue;
        }
        // Chunks that overlap by the needle's length less one, so that none is missed at a seam.
        std::size_t carried = 0;
        for (std::uintptr_t at = mapping.from; at < mapping.to && found == Found::kNo;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uintptr_t>(kChunk, mapping.to - at));
            const ssize_t got = ::pread(memory, buffer + carried, want, static_cast<off_t>(at));
            if (got <= 0) {
                carried = 0;
                at += want;  // a page that can't be read (a guard page): the next chunk
                continue;
            }
            readAny = true;
            const std::size_t held = carried + static_cast<std::size_t>(got);
            if (::memmem(buffer, held, pattern, needle.size()) != nullptr) {
                found = Found::kYes;
                break;
            }
            carried = std::min(held, needle.size() - 1);
            std::memmove(buffer, buffer + held - carried, carried);
            at += static_cast<std::uintptr_t>(got);
        }
        if (found == Found::kYes) {
            break;
        }
    }
    ::explicit_bzero(buffer, room + needle.size());
    ::munmap(area, room + needle.size());
    ::close(memory);
    return readAny || found == Found::kYes ? found : Found::kUnreadable;
}

}  // namespace dumpable
