// Saves cut short by a crash: a child process saves the remembered credentials (or My Securities)
// in a loop, alternating two contents, and is killed with SIGKILL at a random moment, many times
// over. After every kill the file must hold one whole save or the other: never the user name of
// one save beside the password of the other, never an old password beside an unticked box, never
// a damaged file; and what the kills left beside it goes at the next start. The kill moments come
// from a fixed seed, spread over a few save times.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/Instrument.h"
#include "platform/AtomicFile.h"
#include "platform/DataProtection.h"
#include "platform/Documents.h"
#include "platform/Registry.h"
#include "session/LoginSequence.h"
#include "session/SettingsStore.h"
#include "tests/support/ForkTestChild.h"
#include "tests/support/TempFolder.h"
#include "ui/ApplicationShell.h"
#include "ui/Tables.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKills = 200;

class CrashDuringSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        registry = folder.Path() / "registry.reg";
        platform::SetRegistryFile(registry);
        platform::SetDocumentsFolder(folder.Path());
        platform::SetSecretServiceEnabled(false);
        platform::SetDataProtectionFolder(folder.Path());
        ResetProgramState();
    }
    void TearDown() override {
        ResetProgramState();
        platform::SetRegistryFile({});
        platform::SetDocumentsFolder({});
        platform::SetDataProtectionFolder({});
    }

    // Kills a child running save (which never returns) kKills times at random moments within
    // about three times saveTime from its first save, and calls check after each kill.
    template <typename Save, typename Check>
    void KillDuringSaves(std::chrono::microseconds saveTime, Save save, Check check) {
        std::mt19937 random(15);
        std::uniform_int_distribution<long> moment(0, 3 * saveTime.count() + 200);
        for (int kill = 0; kill < kKills; ++kill) {
            int started[2];
            ASSERT_EQ(::pipe(started), 0);
            const pid_t child = ForkTestChild();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The moment counts from here, whatever the start of a process costs.
                ::close(started[0]);
                const char go = 1;
                (void)!::write(started[1], &go, 1);
                save();
                ::_exit(0);
            }
            ::close(started[1]);
            pollfd ready{started[0], POLLIN, 0};
            ASSERT_EQ(::poll(&ready, 1, 10'000), 1) << "the child did not start";
            ::close(started[0]);
            ::usleep(static_cast<useconds_t>(moment(random)));
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";
            check(kill);
            if (::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure()) {
                return;
            }
        }
    }

    // The temporary files beside file that the kills left.
    static int Leftovers(const fs::path& file) {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            const std::string name = entry.path().filename().string();
            count += name.rfind(file.filename().string() + ".", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    TempFolder folder{"lirnato-crash"};
    fs::path registry;
};

struct Credentials {
    std::int32_t remember;
    const char* user;
    const char* password;  // stored only while remember is 1
};

void Confirm(RegistryKey& key, const Credentials& c) {
    std::strcpy(UserName, c.user);
    std::strcpy(Password, c.password);
    RememberPassword = c.remember != 0;
    SaveCredentials(key);
}

TEST_F(CrashDuringSaveTest, CredentialsAreAlwaysThoseOfOneWholeConfirmation) {
    const Credentials ticked{1, "alfa.rossi", "primo-segreto"};
    const Credentials unticked{0, "beta.bianchi", "secondo-segreto"};
    RegistryKey key;
    ASSERT_TRUE(key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath));
    // The key file exists before the first child: every child seals under the same key.
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) {
        Confirm(key, i % 2 == 0 ? unticked : ticked);
    }
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - started) /
                          4;

    int tickedSeen = 0;
    int untickedSeen = 0;
    KillDuringSaves(
        saveTime,
        [&] {
            for (unsigned n = 0;; ++n) {
                Confirm(key, n % 2 == 0 ? ticked : unticked);
            }
        },
        [&](int kill) {
            SCOPED_TRACE("kill " + std::to_string(kill));
            const std::string text = FileText(registry);
            // Whole: the file reads back as the program writes it.
            ASSERT_EQ(platform::FormatRegistryText(platform::ParseRegistryText(text)), text);
            RegistryKey reader;
            ASSERT_TRUE(reader.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath));
            const std::int32_t remember = reader.ReadNumber(u"RememberPassword", -1);
            char user[kUserNameSize];
            char password[kPasswordSize];
            reader.ReadText(u"Uid", user, kUserNameSize, "?");
            reader.ReadSecret(u"Pw", password, kPasswordSize, "?");
            if (remember == 1) {
                EXPECT_STREQ(user, ticked.user);
                EXPECT_STREQ(password, ticked.password);
                ++tickedSeen;
            } else {
                EXPECT_EQ(remember, 0);
                EXPECT_STREQ(user, unticked.user);
                EXPECT_STREQ(password, "");  // never the ticked save's password
                ++untickedSeen;
            }
        });
    // Saves did complete between the kills: the check saw both confirmations.
    EXPECT_GT(tickedSeen, 0);
    EXPECT_GT(untickedSeen, 0);
    // What the kills left beside the file goes at the next start, and only that.
    const int leftovers = Leftovers(registry);
    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(registry), leftovers);
    EXPECT_EQ(Leftovers(registry), 0);
    EXPECT_TRUE(fs::exists(registry));
}

TEST_F(CrashDuringSaveTest, MySecuritiesIsAlwaysOneWholeSaveWithItsOtherLinesKept) {
    // A line that is no entry, one over the 127-character area, and CR LF ends: kept as they are.
    const std::string before = "# i miei titoli\nA1=ALFA\r\nZZ=ZULU " + std::string(200, 'z') +
                               "=tail\nB2=BETA\nrumore senza uguale\n";
    const std::string after = "# i miei titoli\nA1=ALFA\r\nZZ=ZULU " + std::string(200, 'z') +
                              "=tail\nB2=BETA\nC3=GAMMA\nrumore senza uguale\n";
    const fs::path file = folder.Path() / "Lirnato.tab";
    std::ofstream(file, std::ios::binary) << before;
    LoadMySecurities();
    ASSERT_EQ(CurrentTable.Count(), 3);
    auto toggle = [] {
        auto* added = new Instrument("C3=GAMMA");
        CurrentTable.Append("C3", added);
        CurrentTable.Sort(CompareInstrumentNames);
        const bool saved = SaveMySecurities();
        CurrentTable.RemoveAt(CurrentTable.FindObject(added));
        delete added;
        return SaveMySecurities() && saved;
    };
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(toggle());
    ASSERT_TRUE(toggle());
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - started) /
                          4;
    ASSERT_EQ(FileText(file), before);

    int beforeSeen = 0;
    int afterSeen = 0;
    KillDuringSaves(
        saveTime,
        [&] {
            for (;;) {
                toggle();
            }
        },
        [&](int kill) {
            const std::string text = FileText(file);
            if (text == before) {
                ++beforeSeen;
            } else {
                ASSERT_EQ(text, after) << "kill " << kill;
                ++afterSeen;
            }
        });
    EXPECT_GT(beforeSeen, 0);
    EXPECT_GT(afterSeen, 0);
    const int leftovers = Leftovers(file);
    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(file), leftovers);
    EXPECT_EQ(Leftovers(file), 0);
}

}  // namespace
