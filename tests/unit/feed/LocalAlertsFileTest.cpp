// The local alerts' file: which lines are alerts, that nothing a person wrote is lost when the
// program writes the file again, and the file in the documents folder (missing, unreadable).
#include "feed/LocalAlertsFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Documents.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(LocalAlertsFileTest, LinesAreReadTolerantlyAndAnythingElseIsNoAlert) {
    struct Case {
        const char* line;
        bool alert;
        const char* code = "";
        AlertCondition condition = AlertCondition::kPriceAtOrAbove;
        double value = 0;
        AlertState state = AlertState::kArmed;
        const char* name = "";
    };
    const Case cases[] = {
        {"11ENI;prezzo>=;12.5;attivo;ENI SPA\n", true, "11ENI", AlertCondition::kPriceAtOrAbove,
         12.5, AlertState::kArmed, "ENI SPA"},
        {" 11ENI ; PREZZO<= ; 9,75 ; Scattato ; ENI; SPA \r\n", true, "11ENI",
         AlertCondition::kPriceAtOrBelow, 9.75, AlertState::kFired, "ENI; SPA"},
        {"X;var%>=;+2", true, "X", AlertCondition::kChangeAtOrAbove, 2},
        {"X;var%<=;-3.5;spento", true, "X", AlertCondition::kChangeAtOrBelow, -3.5,
         AlertState::kOff},
        {"X;var%<=;-3;;", true, "X", AlertCondition::kChangeAtOrBelow, -3},
        {"# a comment;prezzo>=;1", false},
        {"   \n", false},
        {"X;prezzo>=", false},   // no value
        {"X;prezzo>;1", false},  // unknown condition
        {"X;prezzo>=;1e3", true, "X", AlertCondition::kPriceAtOrAbove, 1000},
        {"X;prezzo>=;1e999", false},  // beyond a double
        {"X;prezzo>=;1.2.3", false},
        {"X;prezzo>=;nan", false},
        {"X;prezzo>=;1;acceso", false},  // unknown state
        {";prezzo>=;1", false},          // no code
        {"x1;prezzo>=;1", false},        // no feed code has a lower-case letter
        {"X;prezzo>=;1;attivo;A\tB", false},
    };
    for (const Case& c : cases) {
        const std::optional<LocalAlert> alert = ParseLocalAlertLine(c.line);
        ASSERT_EQ(alert.has_value(), c.alert) << c.line;
        if (alert) {
            EXPECT_EQ(alert->code, c.code) << c.line;
            EXPECT_EQ(alert->condition, c.condition) << c.line;
            EXPECT_DOUBLE_EQ(alert->value, c.value) << c.line;
            EXPECT_EQ(alert->state, c.state) << c.line;
            EXPECT_EQ(alert->name, c.name) << c.line;
            // What the program writes reads back as the same alert.
            EXPECT_EQ(ParseLocalAlertLine(FormatLocalAlertLine(*alert)), alert) << c.line;
        }
    }
    EXPECT_FALSE(ParseLocalAlertLine(std::string_view("X;prezzo>=;1\0", 13)));
    LocalAlert third{"11A", "ALFA", AlertCondition::kPriceAtOrAbove, 0.1 + 0.2, AlertState::kFired};
    EXPECT_EQ(FormatLocalAlertLine(third), "11A;prezzo>=;0.30000000000000004;scattato;ALFA");
}

TEST(LocalAlertsFileTest, ASaveChangesOnlyWhatChangedAndKeepsEveryOtherLine) {
    const std::string text =
        "# mine\n"
        "11A ; prezzo>= ; 12,50 ; attivo ; ALFA\r\n"
        "not an alert at all\n"
        "11B;var%<=;-2;attivo;BETA\n"
        "\n"
        "11C;prezzo<=;3;spento;GAMMA";  // no LF at the end
    LocalAlerts alerts;
    const LocalAlertsText parsed = ParseLocalAlertsText(text, alerts);
    EXPECT_EQ(alerts.Count(), 3);
    EXPECT_EQ(parsed.unreadable, 1);
    EXPECT_EQ(JoinLocalAlertsLines(ArrangeLocalAlertsLines(alerts, parsed.lines)), text);

    // 11A fires, 11B goes, a new one comes: 11A's line in the program's form, 11B's line gone,
    // the new one at the end after the last line got its LF; the rest byte for byte.
    ASSERT_EQ(alerts.ApplyQuoteLine("a11Ar13", -1).size(), 1u);
    alerts.Remove(1);
    alerts.Add({"11D", "DELTA", AlertCondition::kChangeAtOrAbove, 1, AlertState::kArmed});
    const auto lines = ArrangeLocalAlertsLines(alerts, parsed.lines);
    EXPECT_EQ(JoinLocalAlertsLines(lines),
              "# mine\n"
              "11A;prezzo>=;12.5;scattato;ALFA\n"
              "not an alert at all\n"
              "\n"
              "11C;prezzo<=;3;spento;GAMMA\n"
              "11D;var%>=;1;attivo;DELTA\n");
    // Read again, the same alerts.
    LocalAlerts again;
    ParseLocalAlertsText(JoinLocalAlertsLines(lines), again);
    ASSERT_EQ(again.Count(), alerts.Count());
    for (int i = 0; i < alerts.Count(); ++i) {
        EXPECT_EQ(again.At(i), alerts.At(i));
    }
}

class LocalAlertsFileInFolderTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetDocumentsFolder(folder.Path()); }
    void TearDown() override { platform::SetDocumentsFolder({}); }
    std::filesystem::path File() const { return folder.Path() / "Lirnato-Avvisi.txt"; }

    TempFolder folder{"lirnato-alerts"};
};

TEST_F(LocalAlertsFileInFolderTest, ANewFileGetsItsHeaderAndIsReadBack) {
    LocalAlertsFile file;
    LocalAlerts alerts;
    EXPECT_EQ(file.Load(alerts), LocalAlertsFile::Read::kMissing);
    alerts.Add({"11A", "ALFA", AlertCondition::kPriceAtOrAbove, 12, AlertState::kArmed});
    ASSERT_TRUE(file.Save(alerts));
    EXPECT_EQ(FileText(File()), std::string(kLocalAlertsHeader) + "11A;prezzo>=;12;attivo;ALFA\n");
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    LocalAlertsFile other;
    LocalAlerts read;
    EXPECT_EQ(other.Load(read), LocalAlertsFile::Read::kRead);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.At(0), alerts.At(0));
    EXPECT_FALSE(read.TakeChanged());  // reading is no change to be saved
}

TEST_F(LocalAlertsFileInFolderTest, AFileThatCantBeReadIsNeverWrittenOver) {
    // Too large, and a folder in its place.
    const std::string large(kMaxLocalAlertsFile + 1, '#');
    std::ofstream(File(), std::ios::binary) << large;
    LocalAlertsFile file;
    LocalAlerts alerts;
    EXPECT_EQ(file.Load(alerts), LocalAlertsFile::Read::kUnreadable);
    alerts.Add({"11A", "", AlertCondition::kPriceAtOrAbove, 1, AlertState::kArmed});
    EXPECT_FALSE(file.Save(alerts));
    EXPECT_EQ(FileText(File()), large);

    std::filesystem::remove(File());
    std::filesystem::create_directory(File());
    EXPECT_EQ(file.Load(alerts), LocalAlertsFile::Read::kUnreadable);
    EXPECT_FALSE(file.Save(alerts));
    EXPECT_TRUE(std::filesystem::is_directory(File()));
}

}  // namespace
