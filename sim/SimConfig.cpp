// Configuration of the simulator; see SimConfig.h.
#include "sim/SimConfig.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/FeedForms.h"

namespace sim {
namespace {

// Builds the simulator's settings in layers: Defaults fills in accounts and common profile items,
// and Apply changes them line by line from a text that ApplyFile can read from disk. Profiles are
// ordered lists of pairs, and SetItem replaces a value in place or appends a new key, so the reply
// order stays stable. At login time FindAccount looks up the user and ProfileFor merges the common
// items with the account's own, drops those it leaves out and fills in the placeholders.
void SetItem(std::vector<std::pair<std::string, std::string>>& items, const std::string& key,
             const std::string& value) {
    for (auto& item : items) {
        if (item.first == key) {
            item.second = value;
            return;
        }
    }
    items.emplace_back(key, value);
}

// A profile item must not break the welcome reply: "|" separates items, "]" ends the list.
bool SafeItem(const std::string& key, const std::string& value) {
    auto bad = [](const std::string& s) { return s.find_first_of("|]\r\n") != std::string::npos; };
    // Apply cuts items at their first "=", so the test for "=" in the key matters for the
    // leave-out form: "-_Book=1" is refused.
    return !key.empty() && key.find('=') == std::string::npos && !bad(key) && !bad(value);
}

bool ParseCount(const std::string& text, int low, int high, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // "30x" leaves end at the "x" and is refused. Empty text needs its own test, since end then
    // points at the terminator. A number too big for long is clamped by strtol and falls outside
    // the range.
    if (text.empty() || *end != '\0' || value < low || value > high) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

SimConfig SimConfig::Defaults() {
    SimConfig config;
    // Only {web} and {host} are replaced when the profile is built; the "%s" goes out as it
    // stands.
    config.profile = {{"_Book", "1"},
                      {"_ASL", "SIM"},
                      {"_UseHTTPTunneling", "0"},
                      {"_UrlNewsLrn", "http://{web}/news.html"},
                      {"_UrlGrafLrn", "http://{web}/grafico.html?cod=%s"},
                      {"_UrlHelpLrn", "http://{web}/lrn/help/index.html"}};
    // Each row holds user, password, overrides, reply text and left-out keys. An override with an
    // empty value still sends "_ASL=", while a left-out key is not sent at all.
    config.accounts = {
        {"demo", "demo", {}, "", {}},
        {"tunnel", "tunnel", {{"_UseHTTPTunneling", "1"}}, "", {}},
        {"base", "base", {{"_Book", "0"}}, "", {}},
        {"minimo", "minimo", {{"_ASL", ""}}, "", {"_Book"}},
        {"minimo-http", "minimo-http", {{"_ASL", ""}, {"_UseHTTPTunneling", "1"}}, "", {"_Book"}},
        {"scaduto", "scaduto", {}, "Abbonamento scaduto: rinnovarlo per accedere", {}}};
    return config;
}

bool SimConfig::Apply(const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = "line " + std::to_string(number) + ": " + why;
        }
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // ApplyFile reads in binary mode, so lines ending in CR LF still carry their CR here.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        std::istringstream words(line.substr(start));
        std::string keyword;
        words >> keyword;
        if (keyword == "account") {
            Account account;
            words >> account.user >> account.password;
            // The access server splits user and password at the first colon, so a user can't
            // contain one, but a password can.
            if (account.user.empty() || account.password.empty() ||
                account.user.find(':') != std::string::npos) {
                return fail("account needs a user (without \":\") and a password");
            }
            std::string item;
            while (words >> item) {
                // The reply runs to the end of the line and so has to come last. For
                // "reply=Abbonamento scaduto", item holds the first word, rest is " scaduto" with
                // its space, and substr(6) cuts off "reply=".
                if (item.rfind("reply=", 0) == 0) {
                    std::string rest;
                    std::getline(words, rest);
                    account.reply = item.substr(6) + rest;
                    break;
                }
                // A lone "-" fails the size test and is refused below for want of a "=".
                if (item.size() > 1 && item[0] == '-') {
                    if (!SafeItem(item.substr(1), "")) {
                        return fail("bad profile item \"" + item + "\"");
                    }
                    account.without.push_back(item.substr(1));
                    continue;
                }
                const size_t eq = item.find('=');
                if (eq == std::string::npos || !SafeItem(item.substr(0, eq), item.substr(eq + 1))) {
                    return fail("bad profile item \"" + item + "\"");
                }
                SetItem(account.profile, item.substr(0, eq), item.substr(eq + 1));
            }
            // A later line for the same user replaces the account whole; nothing of the old
            // overrides is merged. The old one goes only once the new line has proved good.
            auto same = [&](const Account& a) { return a.user == account.user; };
            accounts.erase(std::remove_if(accounts.begin(), accounts.end(), same), accounts.end());
            accounts.push_back(std::move(account));
        } else if (keyword == "profile") {
            std::string item;
            // Unlike the items of an account, a common item takes the rest of the line, so its
            // value may contain spaces.
            std::getline(words >> std::ws, item);
            const size_t eq = item.find('=');
            if (eq == std::string::npos || !SafeItem(item.substr(0, eq), item.substr(eq + 1))) {
                return fail("profile needs key=value without \"|\" or \"]\"");
            }
            SetItem(profile, item.substr(0, eq), item.substr(eq + 1));
        } else if (keyword == "update") {
            std::string version;
            std::string url;
            words >> version >> url;
            // The fixed keys pass the test, so only the values are judged. Both may be empty: a
            // bare "update" withdraws the offer.
            if (!SafeItem("v", version) || !SafeItem("u", url)) {
                return fail("bad update version or address");
            }
            updateVersion = version;
            updateUrl = url;
        } else {
            std::string value;
            words >> value;
            bool ok = false;
            if (keyword == "instruments") {
                ok = ParseCount(value, 40, 2000, &instruments);
            } else if (keyword == "rate") {
                ok = ParseCount(value, 0, 1000000, &rate);
            } else if (keyword == "compress") {
                ok = ParseCount(value, 0, 100, &compressPercent);
            } else if (keyword == "extras") {
                ok = ParseCount(value, 0, 3600, &extrasSeconds);
            } else if (keyword == "hold") {
                ok = ParseCount(value, 1, 29, &holdSeconds);
            } else if (keyword == "forms") {
                ok = ParseFeedForms(value, &forms);
            } else {
                return fail("unknown keyword \"" + keyword + "\"");
            }
            if (!ok) {
                return fail("bad value for " + keyword);
            }
        }
    }
    return true;
}

bool SimConfig::ApplyFile(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error != nullptr) {
            *error = "can't read " + path;
        }
        return false;
    }
    std::ostringstream text;
    // An empty file gives an empty text, which applies nothing and succeeds.
    text << file.rdbuf();
    if (!Apply(text.str(), error)) {
        if (error != nullptr) {
            *error = path + ", " + *error;
        }
        return false;
    }
    return true;
}

// The pointer leads into accounts and holds only until that vector changes.
const Account* SimConfig::FindAccount(const std::string& user) const {
    for (const Account& account : accounts) {
        if (account.user == user) {
            return &account;
        }
    }
    return nullptr;
}

std::string ExpandPlaceholders(std::string value, const std::string& webHost,
                               const std::string& host) {
    for (const auto& [token, replacement] :
         {std::pair<std::string, std::string>{"{web}", webHost}, {"{host}", host}}) {
        // The search goes on behind the inserted text, so a replacement that contains its own
        // token can't loop forever.
        for (size_t at = value.find(token); at != std::string::npos;
             at = value.find(token, at + replacement.size())) {
            value.replace(at, token.size(), replacement);
        }
    }
    return value;
}

std::vector<std::string> SimConfig::ProfileFor(const Account& account, const std::string& webHost,
                                               const std::string& host) const {
    std::vector<std::pair<std::string, std::string>> items = profile;
    for (const auto& [key, value] : account.profile) {
        SetItem(items, key, value);
    }
    std::vector<std::string> out;
    for (const auto& [key, value] : items) {
        // Tested after the merge, so a left-out key wins over an override of the same key.
        if (std::find(account.without.begin(), account.without.end(), key) !=
            account.without.end()) {
            continue;
        }
        out.push_back(key + "=" + ExpandPlaceholders(value, webHost, host));
    }
    return out;
}

}  // namespace sim
