// The import of a list of codes: the codes and skipped lines of CSV and plain texts (separators,
// quotes, header, byte order mark, broken and oversized lines), the report of what was skipped,
// and in the main window "Importa..." through its file dialog into My Securities.
#include "ui/ListImport.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>

#include "tests/qt/MainWindowFixture.h"
#include "ui/Tables.h"

namespace {

using windowtest::Pump;

// The codes, each followed by a space, and the skipped lines as "line:why " with why one of
// L(ong), N(o code), B(ad code), Q(uote open), M(any).
std::string Summary(const ImportedList& list) {
    std::string text;
    for (const std::string& code : list.codes) {
        text += code + ' ';
    }
    text += '|';
    for (const SkippedLine& skipped : list.skipped) {
        text += ' ' + std::to_string(skipped.line) + ':' + "LNBQM"[static_cast<int>(skipped.why)];
    }
    return text;
}

TEST(ListImportTest, CodesAreTakenFromEachFormAndBrokenLinesNamed) {
    std::string many;
    for (std::size_t i = 0; i <= kMaxImportCodes; ++i) {
        many += "C" + std::to_string(i) + "\n";
    }
    const struct {
        const char* what;
        std::string text;
        const char* summary;
    } cases[] = {
        {"plain lines, CR LF, blank lines, spaces", "11A\r\n\r\n  11B \n11C", "11A 11B 11C |"},
        {"header with a byte order mark, semicolons and decimal commas",
         "\xEF\xBB\xBF"
         "Codice;Quantit\xC3\xA0;Prezzo\r\n11A;100;1,5\r\n\"11B\";\"2\";\"3,5\"\r\n",
         "11A 11B |"},
        {"the list's own export: the code from its column, quoted names with commas",
         "Nome,%,Last,Codice\r\n\"Beta, \"\"B\"\"\",+1.20,\"1,234.3\",11B\r\nAlfa,,2,11A\r\n",
         "11B 11A |"},
        {"tabs, over the semicolons of a name", "11A\tEni; Spa\t3\n\"11B\"\t\t\n", "11A 11B |"},
        {"a header word over codes", "Titolo,Qta\n11A,1\n", "11A |"},
        {"a first line of no code is a header, not a loss", "I Miei Titoli\n11A\n", "11A |"},
        {"code;name: the first line is a code", "11A;Alfa\n11B;Beta\n", "11A 11B |"},
        {"a single field on the first line leaves the separator to the next", "11A\n11B,5\n",
         "11A 11B |"},
        {"bad, missing and too long codes",
         "11A\nAB C\n;5\n11=X\n" + std::string(33, 'K') + "\n" + std::string(32, 'K') + "\n",
         "11A KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK | 2:B 3:N 4:B 5:B"},
        {"a header's code column missing on a line", "Qta;Codice\n5\n5;11A\n", "11A | 2:N"},
        {"a quote left open costs its own line only", "11A\n\"11B\n11C\n", "11A 11C | 2:Q"},
        {"a line end inside quotes belongs to the field", "11A\n\"11\nA\";1\n11B\n",
         "11A 11B | 2:B"},
        {"a line too long, also inside an open quote",
         std::string(kMaxImportLine + 1, 'A') + "\n11B\n\"" + std::string(kMaxImportLine, 'x') +
             "\n11C",
         "11B 11C | 1:L 3:L"},
        {"a line just long enough",
         std::string(kMaxImportCode, 'A') + ";" +
             std::string(kMaxImportLine - kMaxImportCode - 1, ' ') + "\n",
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA |"},
        {"the same code in another case once", "11a\n11A\n11b\n", "11a 11b |"},
        {"a zero byte and control characters are no code", std::string("11A\n1\0A\n\x01\n11B", 13),
         "11A 11B | 2:B 3:B"},
        {"no text", "", "|"},
        {"a file too big gives nothing", std::string(kMaxImportFile + 1, '\n'), "|"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Summary(ReadImportedList(c.text)), c.summary) << c.what;
    }
    // Beyond the most codes a list takes, the lines are skipped and say so.
    const ImportedList full = ReadImportedList(many);
    EXPECT_EQ(full.codes.size(), kMaxImportCodes);
    ASSERT_EQ(full.skipped.size(), 1u);
    EXPECT_EQ(full.skipped[0].line, static_cast<int>(kMaxImportCodes) + 1);
    EXPECT_EQ(full.skipped[0].why, ImportSkip::kTooMany);
}

TEST(ListImportTest, TheReportNamesTheFirstSkippedLinesAndCountsTheRest) {
    const std::vector<SkippedLine> skipped{{2, ImportSkip::kBadCode}, {3, ImportSkip::kNoCode},
                                           {5, ImportSkip::kTooLong}, {8, ImportSkip::kOpenQuote},
                                           {9, ImportSkip::kTooMany}, {10, ImportSkip::kTooMany},
                                           {12, ImportSkip::kTooMany}};
    EXPECT_EQ(ImportReport(4, skipped),
              "Titoli aggiunti: 4.\nRighe saltate: 7.\nRiga 2: codice non valido\n"
              "Riga 3: codice mancante\nRiga 5: riga troppo lunga\nRiga 8: virgolette non "
              "chiuse\nRiga 9: troppi titoli\n... e altre 2.");
    EXPECT_EQ(ImportReport(1, {{4, ImportSkip::kBadCode}}),
              "Titoli aggiunti: 1.\nRighe saltate: 1.\nRiga 4: codice non valido");
    EXPECT_EQ(ImportReport(2, {}), "");
    EXPECT_EQ(ImportReport(0, {}), "Nessun titolo nuovo da aggiungere.");
}

class ListImportWindowTest : public windowtest::MainWindowFixture {
protected:
    // "Importa..." answered with path in its file dialog, typed into its name field as a person
    // does and taken with Return.
    void Import(const std::filesystem::path& path) {
        responder->Then([path](QWidget* shown) {
            auto* dialog = qobject_cast<QFileDialog*>(shown);
            ASSERT_NE(dialog, nullptr);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(path.string()));
            windowtest::Key(name, Qt::Key_Return);
        });
        ASSERT_TRUE(Commands().importList->isEnabled());
        Commands().importList->trigger();
        Pump();
    }
};

TEST_F(ListImportWindowTest, ImportedCodesJoinMySecuritiesAndTheSkippedLinesAreSaid) {
    StartSession("11Z=ZETA\n");
    // From a market table: a code of the feed's tables comes with its name and its own case; a
    // code none holds names itself; one held already is not added again.
    TableItem(QStringLiteral("Titoli"))->trigger();
    Pump();
    const std::filesystem::path path = folder.Path() / "lista.csv";
    std::ofstream(path, std::ios::binary)
        << "\xEF\xBB\xBF"
           "Codice;Quantit\xC3\xA0\r\n11a;5\r\n11z;1\r\nXX Y;2\r\n11Q\r\n";
    Import(path);
    ASSERT_EQ(responder->seen.size(), 2u);
    EXPECT_EQ(responder->seen[1].kind, "box");
    EXPECT_EQ(responder->seen[1].text,
              "Titoli aggiunti: 2.\nRighe saltate: 1.\nRiga 4: codice non valido");
    EXPECT_EQ(window->ViewMode(), kMySecuritiesView);
    EXPECT_EQ(ShownCodes(), "11Q 11A 11Z ");
    const std::string saved = ReadMySecurities();
    EXPECT_NE(saved.find("11Z=ZETA\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("11A=ALFA\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("11Q=11Q\n"), std::string::npos) << saved;
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 3) << saved;

    // The same file again adds nothing and says so; the file stays as it was.
    Import(path);
    ASSERT_EQ(responder->seen.size(), 4u);
    EXPECT_EQ(responder->seen[3].text,
              "Titoli aggiunti: 0.\nRighe saltate: 1.\nRiga 4: codice non valido");
    EXPECT_EQ(ReadMySecurities(), saved);
}

TEST_F(ListImportWindowTest, AFileTooBigIsRefusedAndChangesNothing) {
    StartSession("11Z=ZETA\n");
    const std::filesystem::path path = folder.Path() / "grande.txt";
    std::ofstream(path, std::ios::binary) << "11A\n" << std::string(kMaxImportFile, '\n');
    Import(path);
    ASSERT_EQ(responder->seen.size(), 2u);
    EXPECT_EQ(responder->seen[1].kind, "box");
    EXPECT_EQ(responder->seen[1].title, "Errore");
    EXPECT_NE(responder->seen[1].text.find("troppo grande"), std::string::npos);
    EXPECT_EQ(ShownCodes(), "11Z ");
    EXPECT_EQ(ReadMySecurities(), "11Z=ZETA\n");
}

}  // namespace
