// The first start: with no access-server file and no remembered login the window says what is
// needed and offers "Login..." and the demo, whose buttons open the login dialog and start the
// demo the program was given; a login from there takes the offer away. A file or a remembered user
// name means the program was set up before: the splash alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "platform/Documents.h"
#include "platform/Registry.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SettingsStore.h"
#include "tests/qt/ProgramTest.h"
#include "ui/MainWindow.h"

namespace {

using simtest::FindInWindow;
using simtest::PumpUntil;
using simtest::Window;

class FirstStartEndToEndTest : public simtest::ProgramTest {
protected:
    FirstStartEndToEndTest() : ProgramTest("lirnato-first-start") {}

    static bool Shown(const char* name) {
        QWidget* widget = FindInWindow(QString::fromLatin1(name));
        return widget != nullptr && widget->isVisible();
    }
};

TEST_F(FirstStartEndToEndTest, OnlyAProgramNeverSetUpOffersTheLoginAndTheDemo) {
    struct Case {
        const char* name;
        bool serverFile;
        bool rememberedUser;
        bool offered;
    };
    const Case cases[] = {
        {"nothing set up", false, false, true},
        {"an access-server file", true, false, false},
        {"a remembered user name", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.serverFile) {
            std::ofstream(platform::MapDeviceFileName(std::string_view(kAccessServerFileName)))
                << "127.0.0.1:1\n";
        }
        if (c.rememberedUser) {
            std::strcpy(UserName, "rossi");
            RegistryKey key;
            key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath);
            ASSERT_TRUE(SaveCredentials(key));
            UserName[0] = '\0';
        }
        StartProgram();
        PumpUntil([] { return Window()->isVisible(); });
        EXPECT_EQ(Shown("firstStart"), c.offered);
        if (c.offered) {
            auto* text = qobject_cast<QLabel*>(FindInWindow(QStringLiteral("firstStartText")));
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->text().contains(QStringLiteral("nome utente e la password")));
            EXPECT_TRUE(Shown("firstStartLogin"));
            // The demo's button comes with a way to start it.
            EXPECT_FALSE(Shown("firstStartDemo"));
            int demoStarts = 0;
            Window()->SetDemoStart([&] { ++demoStarts; });
            ASSERT_TRUE(Shown("firstStartDemo"));
            qobject_cast<QPushButton*>(FindInWindow(QStringLiteral("firstStartDemo")))->click();
            EXPECT_EQ(demoStarts, 1);
        }
        EndRunningProgram();
        std::filesystem::remove(
            platform::MapDeviceFileName(std::string_view(kAccessServerFileName)));
        std::filesystem::remove(platform::RegistryFile());
    }
}

TEST_F(FirstStartEndToEndTest, TheOffersLoginButtonLogsInAndTheOfferGoes) {
    StartSimulator(200, {"--compress", "0"});
    ASSERT_FALSE(HasFatalFailure());
    StartProgram(simulator_.Ports().access);
    ASSERT_TRUE(PumpUntil([] { return Shown("firstStart"); }));
    bool dialogShown = false;
    simtest::WhenDialogShows(QStringLiteral("loginDialog"), [&](QDialog* dialog) {
        dialogShown = true;
        dialog->findChild<QLineEdit*>(QStringLiteral("loginUser"))->setText("demo");
        dialog->findChild<QLineEdit*>(QStringLiteral("loginPassword"))->setText("demo");
        simtest::Button(dialog, QStringLiteral("OK"))->click();
    });
    qobject_cast<QPushButton*>(FindInWindow(QStringLiteral("firstStartLogin")))->click();
    EXPECT_TRUE(dialogShown);
    ASSERT_TRUE(PumpUntil([] { return IsConnected && simtest::FirstTableShown(); }, 20'000));
    EXPECT_FALSE(Shown("firstStart"));
}

}  // namespace
