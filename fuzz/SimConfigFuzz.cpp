// Fuzzes the simulator's configuration file: any text applied over the built-in configuration
// either succeeds or names its first bad line, and in both cases leaves a configuration the
// servers can use: accounts with a user (without ":") and a password, profile items that can't
// break the welcome reply ("|", "]", CR, LF), counts within their ranges. Applying the same text
// twice gives what applying it once gave, with the same message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimConfig.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool Clean(const std::string& text) {
    return text.find_first_of("|]\r\n") == std::string::npos;
}

void CheckItems(const std::vector<std::pair<std::string, std::string>>& items) {
    for (const auto& [key, value] : items) {
        Check(!key.empty() && key.find('=') == std::string::npos && Clean(key) && Clean(value));
    }
}

bool Same(const sim::SimConfig& a, const sim::SimConfig& b) {
    if (a.accounts.size() != b.accounts.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.accounts.size(); ++i) {
        const sim::Account& x = a.accounts[i];
        const sim::Account& y = b.accounts[i];
        if (x.user != y.user || x.password != y.password || x.profile != y.profile ||
            x.reply != y.reply || x.without != y.without) {
            return false;
        }
    }
    return a.profile == b.profile && a.updateVersion == b.updateVersion &&
           a.updateUrl == b.updateUrl && a.instruments == b.instruments && a.rate == b.rate &&
           a.compressPercent == b.compressPercent && a.extrasSeconds == b.extrasSeconds &&
           a.holdSeconds == b.holdSeconds && a.forms == b.forms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sim::SimConfig once = sim::SimConfig::Defaults();
    std::string onceError;
    const bool onceOk = once.Apply(text, &onceError);
    Check(onceOk == onceError.empty());

    for (const sim::Account& account : once.accounts) {
        Check(!account.user.empty() && !account.password.empty() &&
              account.user.find(':') == std::string::npos);
        CheckItems(account.profile);
        for (const std::string& item : once.ProfileFor(account, "127.0.0.1:9904", "127.0.0.1")) {
            Check(Clean(item) && item.find('=') != std::string::npos);
        }
        Check(once.FindAccount(account.user) != nullptr);
    }
    CheckItems(once.profile);
    Check(Clean(once.updateVersion) && Clean(once.updateUrl));
    Check(once.instruments >= 40 && once.instruments <= 2000);
    Check(once.rate >= 0 && once.rate <= 1000000);
    Check(once.compressPercent >= 0 && once.compressPercent <= 100);
    Check(once.extrasSeconds >= 0 && once.extrasSeconds <= 3600);
    Check(once.holdSeconds >= 1 && once.holdSeconds <= 29);

    sim::SimConfig twice = once;
    std::string twiceError;
    Check(twice.Apply(text, &twiceError) == onceOk && twiceError == onceError);
    Check(Same(once, twice));
    return 0;
}
