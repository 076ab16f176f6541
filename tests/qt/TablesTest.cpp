// Tables and My Securities: loading and saving the file (a save that fails half way, one killed
// half way, lines that are no entries), the "S&P/MIB" stand-in, choosing a market table, adding
// search results, removing an instrument, and the signals around every change of the table.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "platform/AtomicFile.h"
#include "tests/qt/DialogDriver.h"
#include "tests/qt/QuoteListFixture.h"
#include "tests/support/ForkTestChild.h"
#include "ui/SearchResultsDialog.h"

namespace {

using quotetest::AddTable;
using quotetest::Items;

class TablesTest : public quotetest::QuoteListFixture {
protected:
    // Puts texts as the SearchResults items, in order.
    static void SetSearchResults(const Items& texts) {
        SearchResults.Clear();
        for (const std::string& text : texts) {
            SearchResults.Append(text);
        }
    }
    int FileCount() const {
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder.Path()),
                                              std::filesystem::directory_iterator()));
    }
};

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
    AddTable("FTSE", {"F=FTSE"});
    for (const auto& c : cases) {
        WriteMySecurities(c.file);
        ASSERT_TRUE(tables->SelectTable(0));
        tables->LoadMySecurities();
        EXPECT_EQ(tables->ViewMode(), 0);
        EXPECT_EQ(CurrentCodeNames(), c.items) << c.file;
        // The key of each entry is its code.
        const KeyedList& table = tables->CurrentTable();
        for (int i = 0; i < table.Count(); ++i) {
            EXPECT_STREQ(table.KeyAt(i), static_cast<Instrument*>(table.ObjectAt(i))->Code());
        }
    }
}

TEST_F(TablesTest, ALongLineGivesOneEntryOfItsFirst127CharactersAndNothingOfItsRest) {
    const std::string name(200, 'N');
    WriteMySecurities("L=" + name + "=tail\nM=x=" + std::string(130, 'y') +
                      "=z\n=" + std::string(130, 'w') + "\n" + std::string(130, 'v') + "=late\n");
    tables->LoadMySecurities();
    // The rest of a line beyond 127 characters never becomes an entry of its own, even with an
    // "="; a line whose first "=" lies beyond them is none.
    EXPECT_EQ(CurrentCodeNames(), (Items{"L=" + std::string(125, 'N'), "=" + std::string(126, 'w'),
                                         "M=x=" + std::string(123, 'y')}));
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
        tables->LoadMySecurities();
        ASSERT_GE(tables->CurrentTable().Count(), 3);
        ASSERT_TRUE(tables->SaveMySecurities());
        EXPECT_TRUE(ReadMySecurities() == c.file) << "a save without a change changed the file";

        // A deletion takes its own line and nothing else.
        auto* deleted = static_cast<Instrument*>(tables->CurrentTable().ObjectAt(1));
        const std::string codeName = deleted->CodeNameText();
        ASSERT_TRUE(tables->Remove(deleted));
        const Items before = LinesOf(c.file);
        const Items after = LinesOf(ReadMySecurities());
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
        ASSERT_EQ(tables->AddSearchResults({"NEW=NUOVO TITOLO"}), 1);
        tables->SortByName();
        ASSERT_TRUE(tables->SaveMySecurities());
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
    WriteMySecurities("A=ALFA\n");
    std::filesystem::resize_file(MySecuritiesPath(), 17 * 1024 * 1024);
    tables->LoadMySecurities();
    EXPECT_EQ(CurrentCodeNames(), (Items{"Z1=ZETA"}));
    EXPECT_FALSE(tables->SaveMySecurities());
    // A removal stays in memory.
    EXPECT_TRUE(tables->Remove(static_cast<Instrument*>(tables->CurrentTable().ObjectAt(0))));
    EXPECT_EQ(tables->CurrentTable().Count(), 0);
    EXPECT_EQ(std::filesystem::file_size(MySecuritiesPath()), 17u * 1024 * 1024);
    // Once it can be read, saves go on.
    std::filesystem::resize_file(MySecuritiesPath(), 7);
    tables->LoadMySecurities();
    EXPECT_EQ(CurrentCodeNames(), (Items{"A=ALFA"}));
    EXPECT_TRUE(tables->SaveMySecurities());
}

TEST_F(TablesTest, OnlyAMissingFileTakesTheSPMibTableAndItIsNotWritten) {
    AddTable("FTSE", {"F1=FTSE ONE"});
    AddTable("s&p/mib", {"Z1=ZETA", "A1=ALFA"});
    tables->LoadMySecurities();
    EXPECT_EQ(CurrentCodeNames(), (Items{"A1=ALFA", "Z1=ZETA"}));
    EXPECT_FALSE(std::filesystem::exists(MySecuritiesPath()));
    // Copies, not the table's own Instruments.
    auto* table = static_cast<KeyedList*>(TableList.ObjectAt(1));
    EXPECT_EQ(tables->CurrentTable().FindObject(table->ObjectAt(0)), -1);

    // Without such a table My Securities is empty; an empty file never falls back.
    ReleaseTableList();
    tables->LoadMySecurities();
    EXPECT_EQ(tables->CurrentTable().Count(), 0);
    AddTable("S&P/MIB", {"Z1=ZETA"});
    WriteMySecurities("");
    tables->LoadMySecurities();
    EXPECT_EQ(tables->CurrentTable().Count(), 0);
}

TEST_F(TablesTest, SavesCodeEqualsNameLinesInTableOrderAndOnlyMySecurities) {
    WriteMySecurities("B=alpha\nA=Beta=More\n");
    AddTable("FTSE", {"F1=FTSE ONE"});
    // Nothing loaded yet, or a market table shown: the file is never reached.
    EXPECT_FALSE(tables->SaveMySecurities());
    ASSERT_TRUE(tables->SelectTable(0));
    EXPECT_FALSE(tables->SaveMySecurities());
    EXPECT_FALSE(tables->Remove(static_cast<Instrument*>(tables->CurrentTable().ObjectAt(0))));
    EXPECT_EQ(CurrentCodeNames(), (Items{"F1=FTSE ONE"}));
    EXPECT_EQ(ReadMySecurities(), "B=alpha\nA=Beta=More\n");

    std::filesystem::remove(MySecuritiesPath());
    AddTable("S&P/MIB", {"C=GAMMA SPA", "A=Beta=More", "B=alpha"});
    tables->LoadMySecurities();
    ASSERT_TRUE(tables->SaveMySecurities());
    EXPECT_EQ(ReadMySecurities(), "B=alpha\nA=Beta=More\nC=GAMMA SPA\n");
    tables->LoadMySecurities();
    EXPECT_EQ(CurrentCodeNames(), (Items{"B=alpha", "A=Beta=More", "C=GAMMA SPA"}));
    // Nothing is left beside the file but the settings.
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(TablesTest, ASaveThatRunsOutOfRoomLeavesTheOldFileWhole) {
    Items many;
    for (int i = 0; i < 400; ++i) {
        many.push_back("C" + std::to_string(i) + "=A NAME LONG ENOUGH TO FILL THE ROOM");
    }
    AddTable("S&P/MIB", many);
    tables->LoadMySecurities();  // no file: the stand-in
    WriteMySecurities("OLD=Old Name\n");
    // A file may grow to 4 KB only: the write fails as on a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = tables->SaveMySecurities();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadMySecurities(), "OLD=Old Name\n");
    EXPECT_EQ(FileCount(), 1);
    // A folder that is not there cannot take the file either.
    platform::SetDocumentsFolder("/proc/no-such-folder/x");
    EXPECT_FALSE(tables->SaveMySecurities());
    platform::SetDocumentsFolder(folder.Path());
}

TEST_F(TablesTest, SelectTableCopiesTheTableSortedAndRefusesOthers) {
    AddTable("FTSE", {"F2=ZULU", "F1=alfa"});
    AddTable("S&P/MIB", {"S1=UNO"});
    int before = 0;
    const QObject listening;
    QObject::connect(tables.get(), &Tables::TableAboutToChange, &listening,
                     [&before] { ++before; });
    EXPECT_FALSE(tables->SelectTable(2));
    EXPECT_FALSE(tables->SelectTable(-1));
    EXPECT_EQ(tables->ViewMode(), -1);
    EXPECT_EQ(before, 0);

    ASSERT_TRUE(tables->SelectTable(0));
    EXPECT_EQ(tables->ViewMode(), 9000);
    EXPECT_EQ(CurrentCodeNames(), (Items{"F1=alfa", "F2=ZULU"}));
    ASSERT_TRUE(tables->SelectTable(1));
    EXPECT_EQ(tables->ViewMode(), 9001);
    EXPECT_EQ(CurrentCodeNames(), (Items{"S1=UNO"}));
    // The table's own Instruments stay with the TableList.
    tables.reset();
    model.reset();
    EXPECT_EQ(static_cast<KeyedList*>(TableList.ObjectAt(0))->Count(), 2);
    EXPECT_STREQ(
        static_cast<Instrument*>(static_cast<KeyedList*>(TableList.ObjectAt(0))->ObjectAt(0))
            ->Name(),
        "ZULU");
}

// Every change of the table is framed by the two signals, the Instruments still alive at the
// first (a view that lets go of them then never reads a freed one); a refused change sends none.
TEST_F(TablesTest, EveryChangeOfTheTableIsAnnouncedBeforeAndAfter) {
    AddTable("FTSE", {"F1=UNO", "F2=DUE"});
    WriteMySecurities("A=ALFA\nB=BETA\n");
    std::vector<std::string> events;
    const QObject listening;
    QObject::connect(tables.get(), &Tables::TableAboutToChange, &listening, [&] {
        std::string seen = "before";
        const KeyedList& table = tables->CurrentTable();
        for (int i = 0; i < table.Count(); ++i) {
            seen += std::string(" ") + static_cast<const Instrument*>(table.ObjectAt(i))->Name();
        }
        events.push_back(seen);
    });
    QObject::connect(tables.get(), &Tables::TableChanged, &listening, [&] {
        events.push_back("after " + std::to_string(tables->CurrentTable().Count()));
    });
    tables->LoadMySecurities();
    tables->Remove(static_cast<Instrument*>(tables->CurrentTable().ObjectAt(0)));
    Instrument stranger("Q=QUI");
    tables->Remove(&stranger);
    tables->AddSearchResults({"N=NUOVO"});
    tables->AddSearchResults({"N=NUOVO"});  // nothing new
    tables->SortByName();
    tables->SelectTable(0);
    EXPECT_EQ(events,
              (Items{"before", "after 2", "before ALFA BETA", "after 1", "before BETA", "after 2",
                     "before BETA NUOVO", "after 2", "before BETA NUOVO", "after 2"}));
}

TEST_F(TablesTest, SearchResultsGoIntoMySecuritiesOnlyOnceEach) {
    const Items answer{"A=ALFA {MTA}",    "  B=BETA  ",       "b=beta again", "=NO CODE",
                       "NO EQUALS {x=y}", "C=GAMMA {Borsa} ", "A=ALFA TWICE"};
    WriteMySecurities("Z=ZETA\n");
    AddTable("FTSE", {"F1=UNO"});
    ASSERT_TRUE(tables->SelectTable(0));

    // A market table shown: nothing new keeps it on screen, untouched.
    EXPECT_EQ(tables->AddSearchResults({answer[3], answer[4]}), 0);
    EXPECT_EQ(tables->ViewMode(), 9000);
    EXPECT_EQ(CurrentCodeNames(), (Items{"F1=UNO"}));

    // Something new: My Securities, read beside the table, becomes the table, the additions at
    // its end (the caller sorts); the same code twice, in any case, is added once.
    const Items picked{answer[0], answer[1], answer[2], answer[5], answer[6], answer[0]};
    EXPECT_EQ(tables->AddSearchResults(picked), 3);
    EXPECT_EQ(tables->ViewMode(), 0);
    EXPECT_EQ(CurrentCodeNames(), (Items{"Z=ZETA", "A=ALFA", "B=BETA", "C=GAMMA"}));
    EXPECT_EQ(static_cast<KeyedList*>(TableList.ObjectAt(0))->Count(), 1);

    // Shown already: held codes are not added again.
    EXPECT_EQ(tables->AddSearchResults(picked), 0);
    tables->SortByName();
    ASSERT_TRUE(tables->SaveMySecurities());
    EXPECT_EQ(ReadMySecurities(), "A=ALFA\nB=BETA\nC=GAMMA\nZ=ZETA\n");
    EXPECT_EQ(tables->AddSearchResults({}), 0);
}

// The results dialog runs its own loop, in which the feed goes on: the answer to a second search
// may replace the SearchResults while the first answer's rows are up. What the user ticked is
// what gets added.
TEST_F(TablesTest, TheTickedResultsAreAddedThoughAnotherAnswerCameMeanwhile) {
    WriteMySecurities("Z=ZETA\n");
    tables->LoadMySecurities();
    SetSearchResults({"A1=ALFA {MTA}", "B2=BETA {MTA}"});
    SearchResultsDialog dialog(SearchResults, [this](const std::vector<std::string>& ticked) {
        return tables->AddSearchResults(ticked);
    });
    dialogtest::Show(dialog);
    SetSearchResults({"X9=ICS {Altra}", "Y8=YPSILON {Altra}"});
    dialogtest::Press(dialog.List(), Qt::Key_Space, QStringLiteral(" "));  // ALFA, the first row
    dialogtest::Press(dialog.List(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(CurrentCodeNames(), (Items{"Z=ZETA", "A1=ALFA"}));
}

TEST_F(TablesTest, RemovingDeletesTheInstrumentAndSavesMySecurities) {
    AddTable("S&P/MIB", {"A=ALFA", "B=BETA"});
    WriteMySecurities("A=ALFA\nB=BETA\n");
    tables->LoadMySecurities();
    auto* alfa = static_cast<Instrument*>(tables->CurrentTable().ObjectAt(0));
    ASSERT_TRUE(tables->Remove(alfa));
    EXPECT_EQ(CurrentCodeNames(), (Items{"B=BETA"}));
    EXPECT_EQ(ReadMySecurities(), "B=BETA\n");
    // The market table keeps its own Instrument.
    EXPECT_EQ(static_cast<KeyedList*>(TableList.ObjectAt(0))->Count(), 2);

    // The last one goes too: an empty file, and an empty My Securities at the next load.
    ASSERT_TRUE(tables->Remove(static_cast<Instrument*>(tables->CurrentTable().ObjectAt(0))));
    EXPECT_EQ(ReadMySecurities(), "");
    tables->LoadMySecurities();
    EXPECT_EQ(tables->CurrentTable().Count(), 0);

    Instrument stranger("Q=QUI");
    EXPECT_FALSE(tables->Remove(&stranger));
    EXPECT_FALSE(tables->Remove(nullptr));
}

TEST_F(TablesTest, ARemovalWhoseSaveFailsIsWrittenByTheNextSave) {
    WriteMySecurities("A=ALFA\nB=BETA\nC=GAMMA\n");
    tables->LoadMySecurities();
    platform::SetDocumentsFolder("/proc/no-such-folder/x");
    ASSERT_TRUE(tables->Remove(static_cast<Instrument*>(tables->CurrentTable().ObjectAt(1))));
    platform::SetDocumentsFolder(folder.Path());
    EXPECT_EQ(ReadMySecurities(), "A=ALFA\nB=BETA\nC=GAMMA\n");
    ASSERT_TRUE(tables->SaveMySecurities());
    EXPECT_EQ(ReadMySecurities(), "A=ALFA\nC=GAMMA\n");
}

// A child process saves My Securities in a loop, alternating two contents, and is killed with
// SIGKILL at a random moment, many times over. After every kill the file holds one whole save
// or the other, with its other lines as they were; what the kills left beside it goes at the
// next start. The moments come from a fixed seed, spread over a few save times.
TEST_F(TablesTest, AKilledSaveLeavesOneWholeSaveWithItsOtherLinesKept) {
    constexpr int kKills = 200;
    const std::string before = "# i miei titoli\nA1=ALFA\r\nZZ=ZULU " + std::string(200, 'z') +
                               "=tail\nB2=BETA\nrumore senza uguale\n";
    const std::string after = "# i miei titoli\nA1=ALFA\r\nZZ=ZULU " + std::string(200, 'z') +
                              "=tail\nB2=BETA\nC3=GAMMA\nrumore senza uguale\n";
    WriteMySecurities(before);
    tables->LoadMySecurities();
    ASSERT_EQ(tables->CurrentTable().Count(), 3);
    Tables& shown = *tables;
    auto toggle = [&shown] {
        shown.AddSearchResults({"C3=GAMMA"});
        shown.SortByName();
        const bool saved = shown.SaveMySecurities();
        const int at = shown.CurrentTable().Find("C3");
        return shown.Remove(static_cast<Instrument*>(shown.CurrentTable().ObjectAt(at))) && saved;
    };
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(toggle());
    ASSERT_TRUE(toggle());
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - started) /
                          4;
    ASSERT_EQ(ReadMySecurities(), before);

    std::mt19937 random(15);
    std::uniform_int_distribution<long> moment(0, 3 * saveTime.count() + 200);
    int beforeSeen = 0;
    int afterSeen = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ForkTestChild();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The moment counts from here, whatever the start of a process costs.
            ::close(ready[0]);
            const char go = 1;
            (void)!::write(ready[1], &go, 1);
            for (;;) {
                toggle();
            }
        }
        ::close(ready[1]);
        pollfd go{ready[0], POLLIN, 0};
        ASSERT_EQ(::poll(&go, 1, 10'000), 1) << "the child did not start";
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(moment(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";
        const std::string text = ReadMySecurities();
        if (text == before) {
            ++beforeSeen;
        } else {
            ASSERT_EQ(text, after) << "kill " << kill;
            ++afterSeen;
        }
    }
    EXPECT_GT(beforeSeen, 0);
    EXPECT_GT(afterSeen, 0);
    // Only the settings file and My Securities' leftovers stand beside it.
    int leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        leftovers += entry.path().filename().string().rfind("Lirnato.tab.", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(MySecuritiesPath()), leftovers);
    EXPECT_TRUE(std::filesystem::exists(MySecuritiesPath()));
}

}  // namespace
