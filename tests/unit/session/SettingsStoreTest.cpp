// The settings store: the access servers from the file or the built-in settings, the remembered
// credentials around the login dialog (the password only protected), the reads by value type,
// and a registry that can't be used. Every file lives in a scratch folder; the Secret Service is
// off.
#include "session/SettingsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DataProtection.h"
#include "platform/Documents.h"
#include "platform/Log.h"
#include "session/LoginSequence.h"
#include "session/SystemReset.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Utf16Bytes.h"

namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        root = folder.Path();
        registry = root / "config" / "registry.reg";
        platform::SetRegistryFile(registry);
        platform::SetDocumentsFolder(root / "documents");
        platform::SetSecretServiceEnabled(false);
        platform::SetDataProtectionFolder(root / "config");
        Forget();
    }
    void TearDown() override {
        Forget();
        platform::SetRegistryFile({});
        platform::SetDocumentsFolder({});
        platform::SetDataProtectionFolder({});
    }
    // What a process starts with: no servers, credentials or overrides in memory.
    static void Forget() { ResetSystemState(); }
    std::string RegistryText() const { return FileText(registry); }
    // Writes a value straight into the settings key, as another program or a person would.
    static void Store(std::u16string_view name, std::uint32_t type,
                      const std::vector<std::uint8_t>& data) {
        const auto key = platform::OpenRegistryKey(platform::RegistryRoot::CurrentUser,
                                                   SettingsKeyPath, platform::RegistryOpen::Create);
        ASSERT_TRUE(platform::SetRegistryValue(key, name, type, data));
        platform::CloseRegistryKey(key);
    }
    std::vector<std::string> Servers() const {
        std::vector<std::string> out;
        for (int i = 0; i < ServerList.Count(); ++i) {
            out.emplace_back(ServerList.KeyAt(i));
        }
        return out;
    }

    TempFolder folder{"lirnato-settings"};
    fs::path root;
    fs::path registry;
};

TEST_F(SettingsStoreTest, ServerListComesFromTheFileElseTheBuiltInSettings) {
    LoadServerList();
    EXPECT_EQ(Servers(), (std::vector<std::string>{"access1.lirnato.example:9901",
                                                   "access2.lirnato.example:9901"}));

    // Every line is an entry, an empty one too, and no built-in server is added.
    ServerList.Clear();
    std::ofstream(root / "documents" / "LRN-Config.txt", std::ios::binary)
        << "alpha.example\r\n\nbeta.example:9901\n";
    LoadServerList();
    EXPECT_EQ(Servers(), (std::vector<std::string>{"alpha.example", "", "beta.example:9901"}));

    // An empty file: the built-in servers, as the settings key or an override names them; a
    // value that is not a host and port is ignored.
    ServerList.Clear();
    std::ofstream(root / "documents" / "LRN-Config.txt", std::ios::trunc);
    Store(u"AccessServer1", platform::kRegString, Utf16Bytes(u"127.0.0.1:4001"));
    Store(u"AccessServer2", platform::kRegString, Utf16Bytes(u"evil.example/x?y=1"));
    LoadServerList();
    EXPECT_EQ(Servers(),
              (std::vector<std::string>{"127.0.0.1:4001", "access2.lirnato.example:9901"}));
    ServerList.Clear();
    AccessServer2.Override("[::1]:4002");
    LoadServerList();
    EXPECT_EQ(Servers(), (std::vector<std::string>{"127.0.0.1:4001", "[::1]:4002"}));

    Store(u"HelpHost", platform::kRegString, Utf16Bytes(std::u16string(300, u'h')));
    EXPECT_EQ(HelpHost.Value(), "help.lirnato.example");  // too long: never cut to another host
    Store(u"ChartHost", platform::kRegDword, {1, 0, 0, 0});
    EXPECT_EQ(ChartHost.Value(), "chart.lirnato.example");
}

TEST_F(SettingsStoreTest, AServerFileOfTooManyLinesGivesTheFirstThousandAndSaysSo) {
    fs::create_directories(root / "documents");
    {
        std::ofstream file(root / "documents" / "LRN-Config.txt", std::ios::binary);
        for (int i = 0; i < 100000; ++i) {
            file << "host" << i << ".example:9901\n";
        }
    }
    EXPECT_FALSE(LoadServerList());
    ASSERT_EQ(ServerList.Count(), kMaxAccessServers);
    EXPECT_STREQ(ServerList.KeyAt(0), "host0.example:9901");
    EXPECT_STREQ(ServerList.KeyAt(kMaxAccessServers - 1), "host999.example:9901");

    ServerList.Clear();
    std::ofstream(root / "documents" / "LRN-Config.txt", std::ios::binary) << "one\ntwo\n";
    EXPECT_TRUE(LoadServerList());
    EXPECT_EQ(Servers(), (std::vector<std::string>{"one", "two"}));
}

// What /proc/self/smaps says of the mapping that holds address: its locked kilobytes and whether
// it is left out of core dumps ("dd" among its VmFlags).
struct MappingState {
    long lockedKb = -1;
    bool dontDump = false;
};
MappingState MappingOf(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    MappingState state;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            if (inside) {
                break;
            }
            inside = from <= at && at < to;
        } else if (inside && line.rfind("Locked:", 0) == 0) {
            state.lockedKb = std::atol(line.c_str() + 7);
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            state.dontDump = (line + " ").find(" dd ") != std::string::npos;
        }
    }
    return state;
}

TEST_F(SettingsStoreTest, ThePasswordAndTheTicketAreKeptOutOfSwapAndCoreDumpsAndWipedAtTheEnd) {
    // Whether a lock shows here at all: the system may refuse it (RLIMIT_MEMLOCK), and the
    // sanitizers' runtimes take mlock for a call that does nothing.
    alignas(platform::kSecretAreaAlignment) static char probe[64];
    const bool lockShows =
        platform::LockSecretMemory(probe, sizeof probe) && MappingOf(probe).lockedKb > 0;
    platform::UnlockSecretMemory(probe, sizeof probe);
    LockSecretAreas();
    LockSecretAreas();  // a second call changes nothing
    for (char* area : {Password, Ticket}) {
        const MappingState locked = MappingOf(area);
        if (lockShows) {
            EXPECT_GT(locked.lockedKb, 0);
        }
        EXPECT_TRUE(locked.dontDump);
    }

    std::strcpy(Password, "segreto");
    std::strcpy(Ticket, "TK-segreto");
    UnlockSecretAreas();
    EXPECT_EQ(std::count(Password, Password + kPasswordSize, '\0'), kPasswordSize);
    EXPECT_EQ(std::count(Ticket, Ticket + kTicketSize, '\0'), kTicketSize);
    EXPECT_FALSE(MappingOf(Password).dontDump);
    EXPECT_FALSE(MappingOf(Ticket).dontDump);
}

TEST_F(SettingsStoreTest, CredentialsRoundTripKeepsThePasswordOnlyProtected) {
    {
        RegistryKey key;
        LoadCredentials(key);
        EXPECT_STREQ(UserName, "");
        EXPECT_STREQ(Password, "");
        EXPECT_FALSE(RememberPassword);
        std::strcpy(UserName, "mario.rossi");
        std::strcpy(Password,
                    "Segreto\xE8"
                    "42");  // an accented letter of the code page
        RememberPassword = true;
        SaveCredentials(key);
        key.Close();
    }
    const std::string text = RegistryText();
    EXPECT_NE(text.find("\"RememberPassword\"=dword:00000001"), std::string::npos);
    EXPECT_NE(text.find("\"Uid\"=\"mario.rossi\""), std::string::npos);
    EXPECT_NE(text.find("\"Pw\"=hex:"), std::string::npos);
    EXPECT_EQ(text.find("Segreto"), std::string::npos);
    EXPECT_EQ(text.find("53,65,67,72"), std::string::npos);  // nor as hex bytes

    Forget();
    {
        RegistryKey key;
        LoadCredentials(key);
        EXPECT_STREQ(UserName, "mario.rossi");
        EXPECT_STREQ(Password,
                     "Segreto\xE8"
                     "42");
        EXPECT_TRUE(RememberPassword);

        // Unticked: the name stays stored and offered, the password goes.
        RememberPassword = false;
        SaveCredentials(key);
    }
    {
        RegistryKey key;
        LoadCredentials(key);
        EXPECT_STREQ(UserName, "mario.rossi");
        EXPECT_STREQ(Password, "");
        EXPECT_FALSE(RememberPassword);
        const auto pw = platform::QueryRegistryValue(
            platform::OpenRegistryKey(platform::RegistryRoot::CurrentUser, SettingsKeyPath,
                                      platform::RegistryOpen::Existing),
            u"Pw");
        ASSERT_TRUE(pw.has_value());
        EXPECT_EQ(pw->type, platform::kRegBinary);
        EXPECT_TRUE(pw->data.empty());
    }
}

TEST_F(SettingsStoreTest, OldPlainPasswordIsReadAndStoredProtectedAtTheNextConfirmation) {
    Store(u"RememberPassword", platform::kRegString, Utf16Bytes(u"1"));
    Store(u"Uid", platform::kRegString, Utf16Bytes(u"anna"));
    Store(u"Pw", platform::kRegString, Utf16Bytes(u"vecchia"));
    RegistryKey key;
    LoadCredentials(key);
    EXPECT_TRUE(RememberPassword);
    EXPECT_STREQ(Password, "vecchia");
    SaveCredentials(key);
    EXPECT_EQ(RegistryText().find("vecchia"), std::string::npos);
    Password[0] = '\0';
    key.ReadSecret(u"Pw", Password, kPasswordSize, "");
    EXPECT_STREQ(Password, "vecchia");

    // A blob sealed under a key that is gone reads as an empty password.
    fs::remove(root / "config" / "protection.key");
    platform::SetDataProtectionFolder(root / "config");
    EXPECT_STREQ(key.ReadSecret(u"Pw", Password, kPasswordSize, "dflt"), "");
}

TEST_F(SettingsStoreTest, ReadsFollowTheValueType) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        std::int32_t number;  // ReadNumber with default 7
        const char* text;     // ReadText with capacity 6 and default "dflt"
    };
    const std::vector<Case> cases = {
        {"missing", 0xFFFFFFFF, {}, 7, "dflt"},
        {"none", platform::kRegNone, {1}, 7, ""},
        {"digits then text", platform::kRegString, Utf16Bytes(u"42abc"), 42, "42abc"},
        {"no digits", platform::kRegString, Utf16Bytes(u"x1"), 0, "x1"},
        {"long text", platform::kRegExpandString, Utf16Bytes(u"123456789"), 123456789, "12345"},
        {"dword", platform::kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}, -1, "-1"},
        {"short binary", platform::kRegBinary, {0x10, 0x01}, 272, "272"},
        {"multi", 7, Utf16Bytes(u"a"), 7, ""},
    };
    for (const Case& c : cases) {
        if (c.type != 0xFFFFFFFF) {
            Store(std::u16string(c.name, c.name + std::strlen(c.name)), c.type, c.data);
        }
    }
    RegistryKey key;
    ASSERT_TRUE(key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath));
    for (const Case& c : cases) {
        const std::u16string name(c.name, c.name + std::strlen(c.name));
        EXPECT_EQ(key.ReadNumber(name, 7), c.number) << c.name;
        char text[6] = "?????";
        EXPECT_STREQ(key.ReadText(name, text, 6, "dflt"), c.text) << c.name;
    }
}

TEST_F(SettingsStoreTest, RegistryThatCannotBeOpenedGivesDefaultsAndWritesNothing) {
    fs::create_directories(registry);  // in the way of the file: it can be neither read nor made
    RegistryKey key;
    LoadCredentials(key);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_FALSE(RememberPassword);
    EXPECT_EQ(key.ReadNumber(u"RememberPassword", 5), 5);
    std::strcpy(UserName, "nuovo");
    RememberPassword = true;
    std::u16string why;
    EXPECT_FALSE(SaveCredentials(key, &why));
    EXPECT_EQ(why, u"Impossibile salvare le credenziali nel file delle impostazioni " +
                       platform::Utf8ToWide(registry.string()) +
                       u": al posto del file c'\u00E8 una cartella. Restano quelle salvate in "
                       u"precedenza.");
    EXPECT_TRUE(fs::is_directory(registry));
    EXPECT_TRUE(fs::is_empty(registry));
    EXPECT_EQ(AccessServer1.Value(), "access1.lirnato.example:9901");
}

// A confirmation whose save fails (no room for the file, a file in the folder's place, a
// read-only folder, a folder in the file's place) keeps the pair saved before, leaves nothing
// beside the file, says why in Italian for the user and logs the cause once, never the password.
TEST_F(SettingsStoreTest, ASaveThatFailsKeepsTheOldPairAndSaysWhy) {
    const fs::path config = registry.parent_path();
    struct Case {
        const char* what;
        std::function<void()> make;  // after the key was opened
        const char16_t* cause;
        bool noRoom;        // files may not grow past 64 bytes: the write fails as on a full disk
        bool oldPairThere;  // the file is still there to keep it
        bool rootWrites;    // root writes all the same: the case is left out
    };
    const Case cases[] = {
        {"no room for the file", [] {}, u"il file \u00E8 troppo grande", true, true, false},
        {"a file in the folder's place",
         [&] {
             fs::remove_all(config);
             std::ofstream(config) << "x";
         },
         u"la cartella non esiste", false, false, false},
        {"a folder in the file's place",
         [&] {
             fs::remove(registry);
             fs::create_directory(registry);
         },
         u"al posto del file c'\u00E8 una cartella", false, false, false},
        {"a read-only folder",
         [&] { fs::permissions(config, fs::perms::owner_read | fs::perms::owner_exec); },
         u"accesso negato", false, true, true},
    };
    static std::string logged;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootWrites && ::geteuid() == 0) {
            continue;
        }
        fs::remove_all(config);
        Forget();
        {
            RegistryKey key;
            LoadCredentials(key);
            std::strcpy(UserName, "vecchio");
            std::strcpy(Password, "PrimaPw1");
            RememberPassword = true;
            ASSERT_TRUE(SaveCredentials(key));
        }
        const std::string before = RegistryText();
        Forget();
        RegistryKey key;
        LoadCredentials(key);
        ASSERT_TRUE(key.IsOpen());
        std::strcpy(Password, "NuovaPw2");
        c.make();

        logged.clear();
        platform::SetLogSinkForTesting([](std::string_view line) { logged += line; });
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
        if (c.noRoom) {
            rlimit small = old;
            small.rlim_cur = 64;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        std::u16string why;
        const bool saved = SaveCredentials(key, &why);
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, previous);
        platform::SetLogSinkForTesting(nullptr);
        if (fs::is_directory(config)) {
            fs::permissions(config, fs::perms::owner_all);
        } else {
            fs::remove(config);
        }

        EXPECT_FALSE(saved);
        EXPECT_EQ(why, u"Impossibile salvare le credenziali nel file delle impostazioni " +
                           platform::Utf8ToWide(registry.string()) + u": " + c.cause +
                           u". Restano quelle salvate in precedenza.");
        if (c.oldPairThere) {
            EXPECT_EQ(RegistryText(), before);
            EXPECT_EQ(platform::RemoveStaleTemporaryFiles(registry), 0);
        }
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        EXPECT_NE(logged.find("warning: settings: the credentials were not saved to " +
                              registry.string() + ": "),
                  std::string::npos)
            << logged;
        EXPECT_EQ(logged.find("NuovaPw2"), std::string::npos) << logged;
    }
}

}  // namespace
