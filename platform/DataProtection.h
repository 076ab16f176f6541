// The data-protection facility: small secrets (the remembered password) sealed for the current
// user with libsodium's secretbox under a random per-user key. The key is kept by the desktop's
// Secret Service when one answers within a short time, else in a key file of mode 0600 in the
// per-user config folder ($XDG_CONFIG_HOME/lirnato/protection.key, else ~/.config/lirnato/...).
// A sealed blob names which of the two keeps its key. Also the memory that holds secrets: locked
// out of swap and core dumps, wiped. Implemented in platform/posix/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace platform {

// Seals data into blob. Returns false, with blob empty, when no key can be had (the key file can't
// be read or written and no Secret Service answers) or libsodium can't start. Never writes data
// anywhere.
bool ProtectData(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& blob);

// Opens a blob made by ProtectData into data. Returns false, with data empty, for a blob that is
// not one of ours, has been altered, or whose key is gone or is another (another user, a new key
// file, a Secret Service that no longer answers).
bool UnprotectData(std::span<const std::uint8_t> blob, std::vector<std::uint8_t>& data);

// Overwrites memory that held a secret in a way the compiler does not drop.
void WipeMemory(void* data, std::size_t size);

// Areas that hold secrets start a page of their own, so that leaving them out of core dumps
// leaves out nothing else of theirs: alignas(kSecretAreaAlignment).
inline constexpr std::size_t kSecretAreaAlignment = 4096;

// Keeps the size bytes at data in memory: left out of core dumps (when data starts a page) and
// never swapped out (libsodium's sodium_mlock). Returns false when the system refuses the lock
// (RLIMIT_MEMLOCK); the area is then left out of dumps all the same and works as before.
bool LockSecretMemory(void* data, std::size_t size);

// Wipes the area and gives it back to ordinary memory (sodium_munlock).
void UnlockSecretMemory(void* data, std::size_t size);

// The key file's folder: the one given to SetDataProtectionFolder, else the default. An empty path
// when no home folder is known.
std::filesystem::path DataProtectionFolder();

// Moves the key file's folder (created mode 0700 when a key is first written); an empty path goes
// back to the default. Forgets the keys held in memory.
void SetDataProtectionFolder(const std::filesystem::path& folder);

// Whether the Secret Service is asked at all. It is by default unless the environment variable
// LIRNATO_SECRET_SERVICE is "0" or no session bus is named (DBUS_SESSION_BUS_ADDRESS); tests turn
// it off so that they never reach the user's keyring. Forgets the keys held in memory.
void SetSecretServiceEnabled(bool enabled);

}  // namespace platform
