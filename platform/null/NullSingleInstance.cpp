// The null back-end's single-instance check: names claimed inside this process, so that a test
// can play a second start by claiming again.
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/SingleInstance.h"

namespace platform {

namespace {

struct Claims {
    std::mutex mutex;
    std::map<std::string, std::function<void()>> held;
    std::string mine;
};

Claims& TheClaims() {
    static Claims claims;
    return claims;
}

}  // namespace

bool ClaimSingleInstance(std::u16string_view windowClass, std::function<void()> activate) {
    Claims& claims = TheClaims();
    std::string name = SingleInstanceName(windowClass);
    std::function<void()> first;
    {
        std::lock_guard lock(claims.mutex);
        auto it = claims.held.find(name);
        if (it == claims.held.end()) {
            claims.held.emplace(name, std::move(activate));
            claims.mine = name;
            return true;
        }
        first = it->second;
    }
    if (first) {
        first();
    }
    return false;
}

void ReleaseSingleInstance() {
    Claims& claims = TheClaims();
    std::lock_guard lock(claims.mutex);
    claims.held.erase(claims.mine);
    claims.mine.clear();
}

}  // namespace platform
