// Replacing a file so that a crash or a full disk never leaves it truncated or empty: the new
// content is written beside the old file, flushed to disk, and renamed over it; and reading such a
// file back whole, within a size. Used for the program's own files (My Securities, the watchlists,
// the holdings, the local alerts, the settings file). Implemented in platform/posix/.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Replaces the file at path with bytes, giving it the permission bits mode. The folder must
// exist. Returns false, leaving the old file (or its absence) exactly as it was and no temporary
// file behind, when any step fails: the temporary file can't be made, a write or the flush fails
// (a full disk), or the rename fails; errno then says why (that step's error, ENOSPC for a full
// disk).
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           mode_t mode = 0600);

// Removes what replacements of path cut short by a crash left beside it: regular files of this
// user named after path and a dot and six letters or digits ("Lirnato.tab.a1B2c3"), the names
// ReplaceFileAtomically writes to. Nothing else is touched. Only while no replacement of path can
// be running (at the program's start). Returns how many were removed; one that can't be removed
// stays.
int RemoveStaleTemporaryFiles(const std::filesystem::path& path);

// What ReadSmallFile found.
enum class SmallFileRead { kRead, kMissing, kUnreadable };

// Reads the regular file at path whole into text (replacing what text held). kMissing for an
// empty path or no file there; kUnreadable, text holding what was read, when the file can't be
// opened or read, is no regular file, or holds (or grows while it is read to) more than maxBytes.
SmallFileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes,
                            std::string& text);

}  // namespace platform
