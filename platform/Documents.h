// The program's "My Documents" on Linux: one per-user folder, by default $XDG_DATA_HOME/lirnato
// (else ~/.local/share/lirnato), moved by the environment variable LIRNATO_DOCUMENTS or by
// SetDocumentsFolder (the program's --documents option). Implemented in platform/posix/.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// The folder, created (with any missing parents, mode 0700) when it does not exist yet. Returns
// an empty path when it can't be created, is not a folder, or no home folder is known.
std::filesystem::path DocumentsFolder();

// Makes DocumentsFolder answer folder (a relative one is taken from the current folder) ahead of
// the environment; an empty path goes back to the environment and the default.
void SetDocumentsFolder(const std::filesystem::path& folder);

// The Linux path of a program's file name in "My Documents" ("My Documents\Lirnato.tab", with or
// without one leading backslash; the folder name in any case; "\" or "/" between the parts).
// The name is 8-bit text in the program's code page. Returns an empty path for a name outside "My
// Documents", one with an empty part, a "." or ".." part or a zero byte, or when DocumentsFolder
// fails. Parts below the folder are not created.
std::filesystem::path MapDeviceFileName(std::string_view deviceName);

// The same for a 16-bit name.
std::filesystem::path MapDeviceFileName(std::u16string_view deviceName);

}  // namespace platform
