// The per-user name of the single-instance check; the claim itself is the back-end's.
#include "platform/SingleInstance.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

// Joins a fixed prefix, the login name and the window class; UserName falls back to the numeric
// user id, and Allowed decides which characters are kept.
std::string UserName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    uid_t uid = getuid();
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return found->pw_name;
    }
    return std::to_string(uid);
}

bool Allowed(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

}  // namespace

std::string SingleInstanceName(std::u16string_view windowClass) {
    std::string name = "lirnato-";
    for (char c : UserName()) {
        // The cast keeps bytes from 0x80 up from turning negative. Bytes are replaced singly, so a
        // two-byte UTF-8 letter becomes "__".
        name.push_back(Allowed(static_cast<unsigned char>(c)) ? c : '_');
    }
    name.push_back('-');
    for (char16_t c : windowClass) {
        // Narrowing loses nothing, as Allowed accepts ASCII characters alone.
        name.push_back(Allowed(c) ? static_cast<char>(c) : '_');
    }
    return name;
}

}  // namespace platform
