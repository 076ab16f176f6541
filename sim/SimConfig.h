// The simulator's configuration: user accounts, the profile items of the welcome reply and the
// feed's settings, from built-in defaults and an optional text file of lines:
//
//   account <user> <password> [_Key=value ...] [-_Key ...] [reply=<text to the end of the line>]
//   profile <_Key>=<value>
//   update <version> [<address>]
//   instruments <count> | rate <lines per second> | compress <percent> | extras <seconds>
//   hold <seconds> | forms <families, see sim/FeedForms.h>
//
// "-_Key" leaves a common profile item out of the account's profile.
//
// "#" starts a comment line. In values, {web} stands for host:port of the web server and {host}
// for the advertised host.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sim {

struct Account {
    std::string user;
    std::string password;
    std::vector<std::pair<std::string, std::string>> profile;  // overrides of the common items
    std::string reply;  // when set, the access server answers this text instead of welcome
    std::vector<std::string> without;  // common items left out of this account's profile
};

struct SimConfig {
    std::vector<Account> accounts;
    std::vector<std::pair<std::string, std::string>> profile;  // in reply order
    std::string updateVersion;
    std::string updateUrl;
    int instruments = 300;
    int rate = 20;             // quote lines per second and client
    int compressPercent = 15;  // share of lines sent as compressed frames
    int extrasSeconds = 20;    // mean pause between spontaneous control lines; 0: none
    int holdSeconds = 20;      // longest wait of a tunnel poll with nothing to send
    unsigned forms = 0;        // FeedForm bits

    // The built-in configuration: accounts demo/demo (plain TCP), tunnel/tunnel (HTTP tunnel),
    // base/base (no order book), minimo/minimo and minimo-http/minimo-http (an empty "_ASL" and
    // no "_Book", over TCP and through the tunnel) and scaduto/scaduto (refused with a text).
    static SimConfig Defaults();

    // Applies a configuration text on top of this one. Returns false with a message naming the
    // first bad line; the lines before it stay applied.
    bool Apply(const std::string& text, std::string* error);

    // Reads and applies a file; false with a message when it can't be read or has a bad line.
    bool ApplyFile(const std::string& path, std::string* error);

    const Account* FindAccount(const std::string& user) const;

    // The profile items of an account, placeholders replaced: "key=value" texts.
    std::vector<std::string> ProfileFor(const Account& account, const std::string& webHost,
                                        const std::string& host) const;
};

// Replaces {web} and {host} in a value.
std::string ExpandPlaceholders(std::string value, const std::string& webHost,
                               const std::string& host);

}  // namespace sim
