// The per-user folders of the program's own files on Linux, after the XDG base-directory rules:
// where the settings and the password key live, and how missing folders are made. Implemented in
// platform/posix/UserFolders.cpp; the documents folder has its own rules (platform/Documents.h).
#pragma once

#include <filesystem>

namespace platform {

// $XDG_CONFIG_HOME/lirnato when XDG_CONFIG_HOME is an absolute path, else $HOME/.config/lirnato
// (HOME, or the user's entry in the password database). Empty when no home can be found.
std::filesystem::path UserConfigFolder();

// Makes folder and its missing parents with mode 0700 (existing folders keep their mode). True
// when the folder exists afterwards; true for an empty path (the current folder). False otherwise,
// errno saying why (ENOTDIR when a file stands in the way, EACCES, ENOSPC, ...).
bool MakePrivateFolders(const std::filesystem::path& folder);

}  // namespace platform
