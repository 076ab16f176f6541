// The quote list as text for other programs: the tab-separated and CSV forms of cell texts, and
// in the main window Ctrl+C on chosen rows and "Esporta..." read back, with a decimal comma and
// with a decimal point.
#include "ui/ListExport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>

#include "core/NumberText.h"
#include "tests/qt/MainWindowFixture.h"
#include "ui/QuoteColumns.h"

namespace {

using windowtest::Pump;
using windowtest::Responder;

TEST(ListExportTest, CellsAreJoinedAndQuotedAsTheirFormAsks) {
    const std::vector<ExportRow> rows{{u"Nome", u"Last"},
                                      {u"Alfa; \"A\"", u"1.234,5"},
                                      {u"Due\r\nrighe\tqui", u" 7"},
                                      {u"", u"x,y"}};
    EXPECT_EQ(TabSeparatedText(rows),
              u"Nome\tLast\nAlfa; \"A\"\t1.234,5\nDue  righe qui\t 7\n\tx,y\n");
    EXPECT_EQ(CsvText(rows, u';'),
              u"Nome;Last\r\n\"Alfa; \"\"A\"\"\";1.234,5\r\n"
              u"\"Due\r\nrighe\tqui\";\" 7\"\r\n;x,y\r\n");
    EXPECT_EQ(CsvText(rows, u','),
              u"Nome,Last\r\n\"Alfa; \"\"A\"\"\",\"1.234,5\"\r\n"
              u"\"Due\r\nrighe\tqui\",\" 7\"\r\n,\"x,y\"\r\n");
    EXPECT_EQ(TabSeparatedText({}), u"");
    EXPECT_EQ(CsvText({}, u','), u"");
    EXPECT_EQ(CsvSeparatorFor(u','), u';');
    EXPECT_EQ(CsvSeparatorFor(u'.'), u',');
}

class ListExportWindowTest : public windowtest::MainWindowFixture {
protected:
    // My Securities with three rows, the code and the best bid shown, values from the feed.
    void ShowValues() {
        StartSession("11A=ALFA\n11B=BETA \"B\"\n11C=GAMMA\n");
        List().SetColumnShown(kColumnCode, true);
        List().SetColumnShown(kColumnBid, true);
        Dispatch("a11Ar1234Cp1Bf1234B");
        Dispatch("a11Bt2");
        Dispatch("a11Cu3M5q2");
        Pump();
    }

    // "Esporta..." answered with path in its file dialog; the file's bytes.
    std::string Export(const std::filesystem::path& path) {
        responder->Then([path](QWidget* shown) {
            auto* dialog = qobject_cast<QFileDialog*>(shown);
            ASSERT_NE(dialog, nullptr);
            // Typed into its name field, as a person does, and taken with Return.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(path.string()));
            windowtest::Key(name, Qt::Key_Return);
        });
        Commands().exportList->trigger();
        Pump();
        return FileText(path);
    }
};

TEST_F(ListExportWindowTest, CtrlCCopiesTheChosenRowsAsTheCellsShowThem) {
    ShowValues();
    // Alfa, then Gamma with Ctrl: two rows chosen, no menu asked for.
    ClickRow("11A");
    Pump();
    const QRect gamma = List().visualRect(List().model()->index(RowOf("11C"), 0));
    const QPoint at = gamma.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, List().viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(List().viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, List().viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(List().viewport(), &release);
    Pump();
    ASSERT_EQ(responder->seen.size(), 1u);  // the first click's menu only
    windowtest::Key(&List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(windowtest::U8(QGuiApplication::clipboard()->text()),
              "Nome\t%\tTendenza\tLast\tCodice\tAcq\n"
              "Alfa\t+1,20\t+\t1.234,3\t11A\t1.234,2\n"
              "Gamma\t-2,00\t \t3,05\t11C\t\n");
}

TEST_F(ListExportWindowTest, TheExportedListReadsBackWithTheUsersDecimalSeparator) {
    const struct {
        char16_t decimal;
        char16_t thousands;
        const char* csv;
    } cases[] = {
        {u',', u'.',
         "\xEF\xBB\xBFNome;%;Tendenza;Last;Codice;Acq\r\n"
         "Alfa;+1,20;+;1.234,3;11A;1.234,2\r\n"
         "\"Beta \"\"B\"\"\";;-;2;11B;\r\n"
         "Gamma;-2,00;\" \";3,05;11C;\r\n"},
        {u'.', u',',
         "\xEF\xBB\xBFNome,%,Tendenza,Last,Codice,Acq\r\n"
         "Alfa,+1.20,+,\"1,234.3\",11A,\"1,234.2\"\r\n"
         "\"Beta \"\"B\"\"\",,-,2,11B,\r\n"
         "Gamma,-2.00,\" \",3.05,11C,\r\n"},
    };
    ShowValues();
    int n = 0;
    for (const auto& c : cases) {
        DecimalSeparator[0] = c.decimal;
        ThousandSeparator[0] = c.thousands;
        List().viewport()->update();
        EXPECT_EQ(Export(folder.Path() / ("lista" + std::to_string(n++) + ".csv")), c.csv)
            << static_cast<char>(c.decimal);
    }
    // A file that can't be written fails whole, leaving nothing behind.
    const std::filesystem::path missing = folder.Path() / "manca" / "lista.csv";
    EXPECT_FALSE(List().WriteCsv(QString::fromStdString(missing.string())));
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

}  // namespace
