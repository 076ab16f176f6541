// Tables and My Securities on the null back-end: loading and saving the file
// (also a save that fails half-way), the "S&P/MIB" stand-in, choosing a market
// table, the tables menu, the instrument popup menu and deleting from My
// Securities.
#include "ui/Tables.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <random>
#include <vector>

#include "UiFixture.h"

namespace {

using namespace platform;
using Items = std::vector<std::string>;

class TablesTest : public uitest::UiFixture {
protected:
    std::vector<std::u16string> MenuTexts(const null::TrackedMenu& menu) {
        std::vector<std::u16string> texts;
        for (const MenuItem& item : menu.items) {
            texts.push_back(item.text);
        }
        return texts;
    }
};

TEST_F(TablesTest, LoadsMySecuritiesFromTheFileSortedByNameWithoutRegardToCase) {
    const struct {
        const char* file;
        Items items;
    } cases[] = {
        {"A=Beta\nB=alpha\nX\n", {"B=alpha", "A=Beta"}},
        {"X=Name=More\n", {"X=Name=More"}},
        {"K=Same\nK=Same\n", {"K=Same", "K=Same"}},
        {"C=crlf\r\nD=last line without end", {"C=crlf", "D=last line without end"}},
        {"\n=no code\n", {"=no code"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        WriteMySecurities(c.file);
        ViewMode = 9003;
        LoadMySecurities();
        EXPECT_EQ(ViewMode, 0);
        EXPECT_EQ(CurrentCodeNames(), c.items) << c.file;
        // The key of each entry is its code.
        for (int i = 0; i < CurrentTable.Count(); ++i) {
            EXPECT_STREQ(CurrentTable.KeyAt(i),
                         static_cast<Instrument*>(CurrentTable.ObjectAt(i))->Code());
        }
    }
}

TEST_F(TablesTest, ALongLineGivesOneEntryOfItsFirst127CharactersAndNothingOfItsRest) {
    const std::string name(200, 'N');
    WriteMySecurities("L=" + name + "=tail\nM=x=" + std::string(130, 'y') +
                      "=z\n=" + std::string(130, 'w') + "\n" + std::string(130, 'v') + "=late\n");
    LoadMySecurities();
    // The rest of a line beyond the area never becomes entries of its own, even with an "=";
    // a line whose first "=" lies beyond it is none.
    EXPECT_EQ(CurrentCodeNames(), (Items{"L=" + std::string(125, 'N'), "=" + std::string(126, 'w'),
                                         "M=x=" + std::string(123, 'y')}));
}

// The lines of a file as a save writes them: each with its LF.
Items LinesOf(const std::string& text) {
    Items lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

TEST_F(TablesTest, ASaveChangesOnlyTheUsersChangeAndKeepsEveryOtherByte) {
    std::mt19937 random(64);
    std::string garbage;
    while (garbage.size() < 64 * 1024) {
        const auto byte = static_cast<char>(random() % 256);
        // Some short lines among the noise, so that entries are read from it too.
        garbage += random() % 40 == 0 ? '\n' : random() % 30 == 0 ? '=' : byte;
    }
    const std::string longLine = "ZZ=" + std::string(300, 'z') + "=more=\r\n";
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"over-long lines, CR LF, no entries, no last LF",
         "# titoli\r\nB=BETA\r\n" + longLine + "A=ALFA\nsenza uguale\n\nC=GAMMA"},
        {"64 KB of garbage", garbage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMySecurities(c.file);
        LoadMySecurities();
        ASSERT_GE(CurrentTable.Count(), 3);
        ASSERT_TRUE(SaveMySecurities());
        EXPECT_TRUE(ReadMySecurities() == c.file) << "a save without a change changed the file";

        // A deletion takes its own line and nothing else.
        auto* deleted = static_cast<Instrument*>(CurrentTable.ObjectAt(1));
        const std::string codeName = deleted->CodeNameText();
        null::ScriptMessageBoxAnswers({IDYES});
        ASSERT_TRUE(DeleteFromMySecurities(MainWindow, deleted));
        const Items before = LinesOf(c.file);
        Items after = LinesOf(ReadMySecurities());
        ASSERT_EQ(after.size() + 1, before.size());
        std::size_t gone = 0;
        while (gone < after.size() && after[gone] == before[gone]) {
            ++gone;
        }
        EXPECT_EQ(before[gone].substr(0, codeName.size()), codeName);
        Items expected = before;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(gone));
        if (gone == expected.size() && !expected.empty() && expected.back().back() != '\n') {
            expected.back() += '\n';  // no longer the last line: it ends as every other one
        }
        EXPECT_TRUE(after == expected);

        // An addition is one new line beside its neighbour by name; the rest stays.
        const std::string saved = ReadMySecurities();
        auto* added = new Instrument("NEW=NUOVO TITOLO");
        CurrentTable.Append("NEW", added);
        CurrentTable.Sort(CompareInstrumentNames);
        ASSERT_TRUE(SaveMySecurities());
        Items grown = LinesOf(ReadMySecurities());
        const auto at = std::find(grown.begin(), grown.end(), "NEW=NUOVO TITOLO\n");
        ASSERT_NE(at, grown.end());
        grown.erase(at);
        std::string rest;
        for (const std::string& line : grown) {
            rest += line;
        }
        EXPECT_TRUE(rest == saved || rest == saved + "\n");
    }
}

TEST_F(TablesTest, AFileThatCannotBeReadIsNeverReplaced) {
    AddTable("S&P/MIB", {"Z1=ZETA"});
    // Larger than any file of ours: read as unreadable, the stand-in shown, the file kept.
    { std::ofstream(MySecuritiesPath(), std::ios::binary) << "A=ALFA\n"; }
    std::filesystem::resize_file(MySecuritiesPath(), 17 * 1024 * 1024);
    LoadMySecurities();
    EXPECT_EQ(CurrentCodeNames(), (Items{"Z1=ZETA"}));
    EXPECT_FALSE(SaveMySecurities());
    EXPECT_EQ(std::filesystem::file_size(MySecuritiesPath()), 17u * 1024 * 1024);
    // Once it can be read, saves go on.
    std::filesystem::resize_file(MySecuritiesPath(), 7);
    LoadMySecurities();
    EXPECT_EQ(CurrentCodeNames(), (Items{"A=ALFA"}));
    EXPECT_TRUE(SaveMySecurities());
}

TEST_F(TablesTest, AMissingFileTakesTheSPMibTableAndWritesNothing) {
    AddTable("FTSE", {"F1=FTSE ONE"});
    AddTable("s&p/mib", {"Z1=ZETA", "A1=ALFA"});
    LoadMySecurities();
    EXPECT_EQ(CurrentCodeNames(), (Items{"A1=ALFA", "Z1=ZETA"}));
    EXPECT_FALSE(std::filesystem::exists(MySecuritiesPath()));
    // Copies, not the table's own Instruments.
    auto* table = static_cast<KeyedList*>(TableList.ObjectAt(1));
    EXPECT_EQ(CurrentTable.FindObject(table->ObjectAt(0)), -1);

    // Without such a table My Securities is empty; an empty file never falls
    // back.
    ReleaseInstrumentList(*table);
    delete table;
    TableList.RemoveAt(1);
    LoadMySecurities();
    EXPECT_EQ(CurrentTable.Count(), 0);
    AddTable("S&P/MIB", {"Z1=ZETA"});
    WriteMySecurities("");
    LoadMySecurities();
    EXPECT_EQ(CurrentTable.Count(), 0);
}

TEST_F(TablesTest, SavesCodeEqualsNameLinesInTableOrder) {
    ShowTable({"B=alpha", "A=Beta=More", "C=GAMMA SPA"});
    // A market table, or nothing loaded yet, never reaches the file.
    for (const std::int32_t mode : {9000, -1}) {
        ViewMode = mode;
        EXPECT_FALSE(SaveMySecurities());
    }
    EXPECT_FALSE(std::filesystem::exists(MySecuritiesPath()));
    ViewMode = 0;
    ASSERT_TRUE(SaveMySecurities());
    EXPECT_EQ(ReadMySecurities(), "B=alpha\nA=Beta=More\nC=GAMMA SPA\n");
    LoadMySecurities();
    EXPECT_EQ(CurrentCodeNames(), (Items{"B=alpha", "A=Beta=More", "C=GAMMA SPA"}));
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(TablesTest, ASaveThatRunsOutOfRoomLeavesTheOldFileWhole) {
    WriteMySecurities("OLD=Old Name\n");
    Items many;
    for (int i = 0; i < 400; ++i) {
        many.push_back("C" + std::to_string(i) + "=A NAME LONG ENOUGH TO FILL THE ROOM");
    }
    ShowTable(many);
    ViewMode = 0;
    // A file may grow to 4 KB only: the write fails as on a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveMySecurities();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadMySecurities(), "OLD=Old Name\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
    // A folder that is not there cannot take the file either.
    SetDocumentsFolder("/proc/no-such-folder/x");
    EXPECT_FALSE(SaveMySecurities());
    SetDocumentsFolder(folder);
}

TEST_F(TablesTest, SelectTableCopiesTheTableSortedAndRefusesOthers) {
    AddTable("FTSE", {"F2=ZULU", "F1=alfa"});
    AddTable("S&P/MIB", {"S1=UNO"});
    ShowTable({"M=Mine"});
    EXPECT_FALSE(SelectTable(2));
    EXPECT_FALSE(SelectTable(-1));
    EXPECT_EQ(CurrentCodeNames(), (Items{"M=Mine"}));
    EXPECT_EQ(ViewMode, -1);

    ASSERT_TRUE(SelectTable(0));
    EXPECT_EQ(ViewMode, 9000);
    EXPECT_EQ(CurrentCodeNames(), (Items{"F1=alfa", "F2=ZULU"}));
    // The rows of the old table are gone with its Instruments until the caller
    // refills.
    EXPECT_EQ(RowCount(QuoteListView), 0);
    ASSERT_TRUE(SelectTable(1));
    EXPECT_EQ(ViewMode, 9001);
    // Removing from the CurrentTable leaves the TableList alone.
    ReleaseInstrumentList(CurrentTable);
    EXPECT_EQ(static_cast<KeyedList*>(TableList.ObjectAt(1))->Count(), 1);
}

TEST_F(TablesTest, ReleasingTheShownTableLetsTheDetailsViewGo) {
    CreateDetailsView(MainWindow, {0, 0, 240, 300});
    AddTable("FTSE", {"F1=UNO"});
    ShowTable({"A=One"});
    ShowDetails(InstrumentAtRow(0));
    ASSERT_NE(DetailsInstrument, nullptr);
    ASSERT_TRUE(SelectTable(0));
    EXPECT_EQ(DetailsInstrument, nullptr);
}

TEST_F(TablesTest, TablesMenuShowsEachTableWithItsAmpersand) {
    TablesMenu = CreatePopupMenu();
    BuildTablesMenu();  // no tables yet
    EXPECT_EQ(GetMenuItemCount(TablesMenu), 0);
    EXPECT_EQ(LastTableCommand, 9000);
    AddTable("FTSE", {});
    AddTable("S&P/MIB", {});
    AddTable("A&&B", {});
    BuildTablesMenu();
    ASSERT_EQ(GetMenuItemCount(TablesMenu), 3);
    EXPECT_EQ(GetMenuString(TablesMenu, 9001, MF_BYCOMMAND), u"S&&P/MIB");
    EXPECT_EQ(GetMenuString(TablesMenu, 9002, MF_BYCOMMAND), u"A&&&&B");
    EXPECT_EQ(GetMenuItemID(TablesMenu, 0), 9000u);
    EXPECT_EQ(GetMenuState(TablesMenu, 9002, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(LastTableCommand, 9002);
}

TEST_F(TablesTest, ThePopupMenuOffersWhatTheViewAllows) {
    ShowTable({"A=ONE"});
    Instrument* item = InstrumentAtRow(0);
    const struct {
        int viewSelector;
        int viewMode;
        std::vector<std::u16string> texts;
        bool deleteGreyed;
    } cases[] = {
        {0, 0, {u"Grafico", u"Imposta Alert...", u"Dettagli", u"Elimina"}, false},
        {0, 9001, {u"Grafico", u"Imposta Alert...", u"Dettagli", u"Elimina"}, true},
        {1, 0, {u"Grafico", u"Imposta Alert...", u"Chiudi"}, false},
    };
    for (const auto& c : cases) {
        ViewSelector = c.viewSelector;
        ViewMode = c.viewMode;
        ShowInstrumentMenu(MainWindow, QuoteListView, {10, 40}, item);
        const std::vector<null::TrackedMenu> menus = null::TakeTrackedMenus();
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(MenuTexts(menus[0]), c.texts);
        EXPECT_EQ(menus[0].flags, TPM_LEFTALIGN | TPM_VCENTERALIGN | TPM_RETURNCMD);
        EXPECT_EQ(menus[0].owner, MainWindow);
        if (c.texts.size() == 4) {
            EXPECT_EQ((menus[0].items[3].flags & MF_GRAYED) != 0, c.deleteGreyed);
        }
    }
    // No Instrument, no menu.
    ShowInstrumentMenu(MainWindow, QuoteListView, {10, 40}, nullptr);
    EXPECT_TRUE(null::TakeTrackedMenus().empty());
}

TEST_F(TablesTest, DetailsAndChosenCommandsReachTheOwner) {
    ShowTable({"A=ONE"});
    Instrument* item = InstrumentAtRow(0);
    ViewSelector = 0;
    ViewMode = 9000;
    // "Elimina" is greyed in a market table: choosing it can't happen.
    null::ScriptMenuChoices({kInstrumentDetails, kInstrumentDelete, 0, kInstrumentChart});
    for (int i = 0; i < 4; ++i) {
        ShowInstrumentMenu(MainWindow, QuoteListView, {10, 40}, item);
    }
    const std::vector<uitest::PostedMessage> messages = TakePosted();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, 1030u);  // WM_SHOW_DETAILS
    EXPECT_EQ(messages[0].lParam, reinterpret_cast<LParam>(item));
    EXPECT_TRUE(null::TakeShownMessageBoxes().empty());
    EXPECT_EQ(CurrentTable.Count(), 1);
}

TEST_F(TablesTest, DeletingFromMySecuritiesAsksThenSavesRefillsAndShowsTheTable) {
    AddTable("S&P/MIB", {"A=ALFA", "B=BETA"});
    WriteMySecurities("A=ALFA\nB=BETA\n");
    LoadMySecurities();
    RefillQuoteList(kMySecuritiesTitle);
    ViewSelector = 0;
    Instrument* alfa = InstrumentAtRow(0);

    null::ScriptMenuChoices({kInstrumentDelete});
    null::ScriptMessageBoxAnswers({IDNO});
    ShowInstrumentMenu(MainWindow, QuoteListView, {5, 30}, alfa);
    std::vector<null::ShownMessageBox> boxes = null::TakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Eliminare \"Alfa\" dalla tabella \"I Miei Titoli\"?");
    EXPECT_EQ(boxes[0].caption, u"Confermare");
    EXPECT_EQ(boxes[0].style, MB_ICONQUESTION | MB_YESNO);
    EXPECT_EQ(CurrentTable.Count(), 2);
    EXPECT_TRUE(TakePosted().empty());

    null::ScriptMessageBoxAnswers({IDYES, IDYES});
    ASSERT_TRUE(DeleteFromMySecurities(MainWindow, alfa));
    EXPECT_EQ(CurrentCodeNames(), (Items{"B=BETA"}));
    EXPECT_EQ(ReadMySecurities(), "B=BETA\n");
    EXPECT_EQ(RowCount(QuoteListView), 1);
    EXPECT_EQ(GetColumn(QuoteListView, 0)->header, u"I Miei Titoli");
    std::vector<uitest::PostedMessage> messages = TakePosted();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, 1029u);  // WM_SHOW_TABLE
    // The market table keeps its own Instrument.
    EXPECT_EQ(static_cast<KeyedList*>(TableList.ObjectAt(0))->Count(), 2);

    // The last one goes too: an empty file, and an empty My Securities at the
    // next load.
    ASSERT_TRUE(DeleteFromMySecurities(MainWindow, InstrumentAtRow(0)));
    EXPECT_EQ(ReadMySecurities(), "");
    LoadMySecurities();
    EXPECT_EQ(CurrentTable.Count(), 0);

    // An Instrument that is not in the CurrentTable is not deleted.
    Instrument stranger("Q=QUI");
    null::ScriptMessageBoxAnswers({IDYES});
    EXPECT_FALSE(DeleteFromMySecurities(MainWindow, &stranger));
}

}  // namespace
