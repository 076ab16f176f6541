// Watchlists beside My Securities: a list's name and its file (no name leaves the documents
// folder), a list made, filled from a market table's row menu and from a search result, switched
// with Ctrl+2 and back, renamed and deleted after the question, its file read back; and a file
// edited by hand whose bad lines are reported once and never lost.
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QStatusBar>
#include <filesystem>
#include <string>

#include "tests/qt/MainWindowFixture.h"
#include "ui/Tables.h"
#include "ui/WatchlistNames.h"
#include "ui/Watchlists.h"

namespace windowtest {
namespace {

struct NameCase {
    const char* name;
    const char* file;  // "" for a name that can be no list's
};

// Every byte that could make a path (or a hidden, or a second form of the same name) is escaped;
// what is no name at all is refused.
TEST(WatchlistNamesTest, ANameGivesOneFileInTheFolderAndTheFileGivesTheNameBack) {
    const NameCase cases[] = {
        {"Preferiti", "Lista Preferiti.tab"},
        {"Energia & Gas", "Lista Energia %26 Gas.tab"},
        {"../x", "Lista %2E%2E%2Fx.tab"},
        {"a\\b", "Lista a%5Cb.tab"},
        {"Città 100%", "Lista Citt%C3%A0 100%25.tab"},
        {"\xe2\x82\xac uro", "Lista %E2%82%AC uro.tab"},  // the euro sign is of the code page
        {"", ""},
        {" lead", ""},
        {"trail ", ""},
        {"tab\there", ""},
        {"\xf0\x9f\x93\x88 chart", ""},  // not of the code page
        {"\xc3", ""},                    // malformed UTF-8
        {"0123456789012345678901234567890123456789",
         "Lista "
         "0123456789012345678901234567890123456789.tab"},
        {"01234567890123456789012345678901234567890", ""},  // 41 characters
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WatchlistFileName(c.name), c.file);
        if (*c.file != '\0') {
            EXPECT_EQ(WatchlistNameOfFile(c.file), std::optional<std::string>(c.name));
        }
    }
    // Only the one form stands for a list: the folder's other files are none.
    for (const char* file :
         {"Lirnato.tab", "Lista .tab", "Lista %2e%2e.tab", "Lista %41.tab", "Lista x%2.tab",
          "Lista x%.tab", "Lista x.tab.a1B2c3", "Lista x.TAB", "Lista %2F.tab"}) {
        SCOPED_TRACE(file);
        if (std::string(file) == "Lista %2F.tab") {
            EXPECT_EQ(WatchlistNameOfFile(file), std::optional<std::string>("/"));
        } else {
            EXPECT_EQ(WatchlistNameOfFile(file), std::nullopt);
        }
    }
}

TEST(WatchlistNamesTest, EveryListsPathIsAFileOfTheDocumentsFolder) {
    TempFolder folder("lirnato-lists");
    platform::SetDocumentsFolder(folder.Path());
    EXPECT_EQ(WatchlistPath("I Miei Titoli"), folder.Path() / "Lirnato.tab");
    for (const char* name : {"../../etc/passwd", "/tmp/x", "..", "a/../../b"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = WatchlistPath(name);
        EXPECT_EQ(path.parent_path(), folder.Path());
        EXPECT_EQ(path.filename().string().find('/'), std::string::npos);
    }
    EXPECT_TRUE(WatchlistPath("").empty());
    platform::SetDocumentsFolder({});
}

class WatchlistsTest : public MainWindowFixture {
protected:
    // Answers the name dialog with name and "OK".
    static Responder::Act TypeName(const QString& name) {
        return [name](QWidget* dialog) {
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("watchlistName"));
            ASSERT_NE(field, nullptr);
            field->setText(name);
            Responder::Press(QStringLiteral("OK"))(dialog);
        };
    }

    std::filesystem::path ListFile(const std::string& file) const { return folder.Path() / file; }

    // The status bar's passing message.
    std::string StatusMessage() const { return U8(window->statusBar()->currentMessage()); }

    // The item of "Tabelle" that is list name.
    QAction* ListItem(const QString& name) const { return TableItem(name); }

    // The results dialog, once it is up.
    QPointer<QWidget> results_;
};

TEST_F(WatchlistsTest, AListIsMadeFilledSwitchedRenamedAndDeleted) {
    StartSession("11Z=ZETA\n");
    // A name that is My Securities' is refused and asked for again; then the list is made and
    // shown, empty, with its own item (Ctrl+2).
    responder->Then(TypeName(QStringLiteral("i miei titoli")))
        .Then(Responder::Press(QStringLiteral("OK")))
        .Then(TypeName(QStringLiteral("Preferiti")));
    Key(Focused(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    Pump();
    ASSERT_EQ(responder->seen.size(), 3u);
    EXPECT_EQ(responder->seen[0].kind, "dialog:watchlistNameDialog");
    EXPECT_EQ(responder->seen[0].title, "Nuova lista");
    EXPECT_EQ(responder->seen[1].text, "Esiste già una lista \"i miei titoli\".");
    EXPECT_EQ(window->ViewMode(), kWatchlistView);
    EXPECT_EQ(U8(window->QuoteModel().Title()), "Preferiti");
    EXPECT_EQ(ShownCodes(), "");
    EXPECT_EQ(FileText(ListFile("Lista Preferiti.tab")), "");
    ASSERT_NE(ListItem(QStringLiteral("Preferiti")), nullptr);
    EXPECT_FALSE(ListItem(QStringLiteral("Preferiti"))->isEnabled());
    EXPECT_TRUE(Commands().renameList->isEnabled());

    // From a market table's row menu: "Aggiungi a", "Preferiti" (the list is not shown: its file
    // alone takes it, the table stays on screen).
    TableItem("S&P/MIB")->trigger();
    Pump();
    responder->Then(Responder::Choose(QStringLiteral("Aggiungi a"))).Then([](QWidget* lists) {
        auto* menu = qobject_cast<QMenu*>(lists);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), "addToListMenu");
        Responder::Choose(QStringLiteral("Preferiti"))(lists);
    });
    ClickRow("11B");
    Pump();
    EXPECT_EQ(responder->seen.back().items,
              (std::vector<std::string>{"I Miei Titoli", "Preferiti", "-", "Nuova lista..."}));
    EXPECT_EQ(FileText(ListFile("Lista Preferiti.tab")), "11B=BETA\n");
    EXPECT_EQ(StatusMessage(), "Aggiunto alla lista \"Preferiti\".");
    EXPECT_EQ(window->ViewMode(), kTableViewBase);

    // From a search result's menu, the dialog staying open until cancelled.
    Dispatch("ILIST-BEGIN");
    Dispatch("ILIST:1:11Q=AAA QUARTO{MTA}");
    responder
        ->Then([this](QWidget* dialog) {
            auto* results = dialog->findChild<QTableView*>("searchResultsList");
            ASSERT_NE(results, nullptr);
            const QPoint at = results->visualRect(results->model()->index(0, 0)).center();
            QCoreApplication::postEvent(
                results->viewport(), new QContextMenuEvent(QContextMenuEvent::Mouse, at,
                                                           results->viewport()->mapToGlobal(at)));
            results_ = dialog;
        })
        .Then(Responder::Choose(QStringLiteral("Aggiungi a")))
        .Then([this](QWidget* lists) {
            Responder::Choose(QStringLiteral("Preferiti"))(lists);
            QMetaObject::invokeMethod(results_, "reject", Qt::QueuedConnection);
        });
    Dispatch("ILIST-END");
    Pump(100);
    ASSERT_EQ(responder->Left(), 0u);
    // Added at the end, in the user's order (by name it would come first).
    EXPECT_EQ(FileText(ListFile("Lista Preferiti.tab")), "11B=BETA\n11Q=AAA QUARTO\n");
    EXPECT_EQ(FileText(MySecuritiesPath()), "11Z=ZETA\n");

    // Ctrl+2 shows it as kept, Ctrl+1 goes back to My Securities, Ctrl+2 again to the list.
    Key(Focused(), Qt::Key_2, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(window->ShownWatchlist(), "Preferiti");
    EXPECT_EQ(ShownCodes(), "11B 11Q ");
    TakeSent();
    Key(Focused(), Qt::Key_1, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(window->ViewMode(), kMySecuritiesView);
    EXPECT_EQ(ShownCodes(), "11Z ");
    Key(Focused(), Qt::Key_2, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(ShownCodes(), "11B 11Q ");
    EXPECT_EQ(TakeSent().back(), "AS-*,+11B?,11Q?\r\n");

    // The user's own order: a row moved up with Alt+Up, the file following, the row kept.
    List().clearSelection();
    List().selectRow(RowOf("11Q"));
    Key(Focused(), Qt::Key_Up, Qt::AltModifier);
    Pump();
    EXPECT_EQ(ShownCodes(), "11Q 11B ");
    EXPECT_EQ(List().SelectedInstrument()->Code(), std::string("11Q"));
    EXPECT_EQ(FileText(ListFile("Lista Preferiti.tab")), "11Q=AAA QUARTO\n11B=BETA\n");
    Key(Focused(), Qt::Key_Up, Qt::AltModifier);  // at the top already
    Pump();
    EXPECT_EQ(ShownCodes(), "11Q 11B ");

    // Renamed: the file goes with it, lines and all.
    responder->Then(TypeName(QStringLiteral("Energia & Gas")));
    Commands().renameList->trigger();
    Pump();
    EXPECT_EQ(responder->seen.back().title, "Rinomina lista");
    EXPECT_FALSE(std::filesystem::exists(ListFile("Lista Preferiti.tab")));
    EXPECT_EQ(FileText(ListFile("Lista Energia %26 Gas.tab")), "11Q=AAA QUARTO\n11B=BETA\n");
    EXPECT_EQ(U8(window->QuoteModel().Title()), "Energia & Gas");
    EXPECT_EQ(TableItem(QStringLiteral("Preferiti")), nullptr);
    EXPECT_EQ(U8(ListItem(QStringLiteral("Energia & Gas"))->text()), "Energia && Gas");

    // Deleted only after "Sì"; then My Securities is shown.
    responder->Then(Responder::Press(QStringLiteral("No")));
    Commands().deleteList->trigger();
    Pump();
    EXPECT_EQ(responder->seen.back().text, "Eliminare la lista \"Energia & Gas\"?");
    EXPECT_TRUE(std::filesystem::exists(ListFile("Lista Energia %26 Gas.tab")));
    responder->Then(Responder::Press(QStringLiteral("Sì")));
    Commands().deleteList->trigger();
    Pump();
    EXPECT_FALSE(std::filesystem::exists(ListFile("Lista Energia %26 Gas.tab")));
    EXPECT_EQ(window->ViewMode(), kMySecuritiesView);
    EXPECT_EQ(window->Lists().Names().size(), 0u);
    EXPECT_EQ(ListItem(QStringLiteral("Energia & Gas")), nullptr);
    EXPECT_EQ(FileText(MySecuritiesPath()), "11Z=ZETA\n");
}

// A list file edited by hand: what can be read is shown, the rest said once and kept through an
// addition to the file unseen and a removal from the list shown.
TEST_F(WatchlistsTest, AHandEditedFileKeepsItsBadLinesAndSaysSoOnce) {
    const std::string longLine(200, 'x');
    {
        std::ofstream(ListFile("Lista Vecchia.tab"), std::ios::binary) << "11A=ALFA\nrubbish\n\n"
                                                                       << longLine << "\n11B=BETA";
    }
    StartSession("11Z=ZETA\n");
    TableItem("Titoli")->trigger();
    Pump();
    responder->Then(Responder::Choose(QStringLiteral("Aggiungi a")))
        .Then(Responder::Choose(QStringLiteral("Vecchia")));
    ClickRow("11C");
    Pump();
    EXPECT_EQ(FileText(ListFile("Lista Vecchia.tab")),
              "11A=ALFA\nrubbish\n\n" + longLine + "\n11B=BETA\n11C=GAMMA\n");

    responder->Then(Responder::Press(QStringLiteral("OK")));
    Key(Focused(), Qt::Key_2, Qt::ControlModifier);
    Pump();
    ASSERT_FALSE(responder->seen.empty());
    EXPECT_EQ(responder->seen.back().text,
              "La lista \"Vecchia\" ha 2 righe che non si possono leggere: restano nel file così "
              "come sono.");
    EXPECT_EQ(ShownCodes(), "11A 11B 11C ");

    // A search's "Aggiungi" that brings My Securities nothing new leaves the list as it was, the
    // lines of its file among it.
    Dispatch("ILIST-BEGIN");
    Dispatch("ILIST:1:11Z=ZETA");
    responder->Then([](QWidget* dialog) {
        Key(dialog->findChild<QTableView*>("searchResultsList"), Qt::Key_Space);
        Responder::Press(QStringLiteral("Aggiungi"))(dialog);
    });
    Dispatch("ILIST-END");
    Pump();
    EXPECT_EQ(window->ShownWatchlist(), "Vecchia");

    // "Elimina" from the list asks with the list's name.
    responder->Then(Responder::Choose(QStringLiteral("Elimina")))
        .Then(Responder::Press(QStringLiteral("Sì")));
    ClickRow("11A");
    Pump();
    EXPECT_EQ(responder->seen.back().text, "Eliminare \"Alfa\" dalla tabella \"Vecchia\"?");
    EXPECT_EQ(ShownCodes(), "11B 11C ");
    EXPECT_EQ(FileText(ListFile("Lista Vecchia.tab")),
              "rubbish\n\n" + longLine + "\n11B=BETA\n11C=GAMMA\n");
    // Moved from its menu, a row's line goes beside its neighbour's, the others where they were.
    responder->Then(Responder::Choose(QStringLiteral("Sposta su")));
    ClickRow("11C");
    Pump();
    EXPECT_EQ(responder->seen.back().items,
              (std::vector<std::string>{"Grafico", "Imposta Alert...", "Imposta avviso locale...",
                                        "Dettagli", "Elimina", "Aggiungi a", "Sposta su",
                                        "[Sposta giù]", "[Posizione...]"}));
    EXPECT_EQ(ShownCodes(), "11C 11B ");
    EXPECT_EQ(FileText(ListFile("Lista Vecchia.tab")),
              "rubbish\n\n" + longLine + "\n11C=GAMMA\n11B=BETA\n");

    // Said once in a run.
    const std::size_t seen = responder->seen.size();
    Key(Focused(), Qt::Key_1, Qt::ControlModifier);
    Pump();
    Key(Focused(), Qt::Key_2, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(responder->seen.size(), seen);
    EXPECT_EQ(ShownCodes(), "11C 11B ");

    // "Aggiungi a", "Nuova lista...": the list made with the instrument in it, and shown.
    TableItem("Titoli")->trigger();
    Pump();
    responder->Then(Responder::Choose(QStringLiteral("Aggiungi a")))
        .Then(Responder::Choose(QStringLiteral("Nuova lista...")))
        .Then(TypeName(QStringLiteral("Nuova")));
    ClickRow("11C");
    Pump(100);
    EXPECT_EQ(FileText(ListFile("Lista Nuova.tab")), "11C=GAMMA\n");
    EXPECT_EQ(window->ShownWatchlist(), "Nuova");
    EXPECT_EQ(ShownCodes(), "11C ");
}

}  // namespace
}  // namespace windowtest
