// End to end: the instrument search in the real program offscreen against lirnato-sim as a
// separate process. The search dialog is filled as a person would (the market chosen, the name
// typed key by key), the simulator's command log shows the exact request, and the results ticked
// with the keyboard land in My Securities, its file and the subscription of the rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "feed/FeedDispatcher.h"
#include "platform/Documents.h"
#include "tests/qt/DialogDriver.h"
#include "tests/qt/ProgramTest.h"
#include "tests/qt/Screenshot.h"
#include "ui/CommandActions.h"
#include "ui/InstrumentSearch.h"
#include "ui/MainWindow.h"
#include "ui/SearchResultsModel.h"
#include "ui/Tables.h"

namespace {

using simtest::Button;
using simtest::PumpUntil;
using simtest::RowCount;
using simtest::RowInstrument;
using simtest::WhenDialogShows;
using simtest::Window;

// The search's wait cursor is up.
bool WaitCursorShown() {
    return QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// The results dialog's list.
QTableView* ResultsList(QDialog* dialog) {
    return dialog->findChild<QTableView*>(QStringLiteral("searchResultsList"));
}

// Ticks row of the results list as the keyboard does: the row made current, then Space.
void TickRow(QTableView* list, int row) {
    list->setCurrentIndex(list->model()->index(row, SearchResultsModel::kNameColumn));
    dialogtest::Press(list, Qt::Key_Space, QStringLiteral(" "));
}

// The item of the search answer that row of the results list shows.
std::string ResultOfRow(QTableView* list, int row) {
    return list->model()
        ->index(row, SearchResultsModel::kNameColumn)
        .data(SearchResultsModel::kResultItemRole)
        .toByteArray()
        .toStdString();
}

// Runs a search for name (any market) through the real dialog, typed as a person types it;
// returns once it was sent.
void SearchFor(const QString& name) {
    WhenDialogShows(QStringLiteral("searchDialog"), [name](QDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("searchName"));
        ASSERT_NE(edit, nullptr);
        // The dialog opens with the previous search's name: typed over.
        edit->selectAll();
        dialogtest::Type(edit, name);
        Button(dialog, QStringLiteral("Cerca"))->click();
    });
    Window()->Commands().addSecurity->trigger();
}

class SearchEndToEndTest : public simtest::ProgramTest {
protected:
    SearchEndToEndTest() : ProgramTest("lirnato-search", false) {}

    void SetUp() override {
        ProgramTest::SetUp();
        StartSimulator(100);
        if (HasFatalFailure()) {
            return;
        }
        StartProgram();
    }

    bool Logged(const std::string& text) const { return ProgramTest::Logged("data", text); }

    static std::string MySecuritiesText() {
        std::ifstream in(platform::MapDeviceFileName(kMySecuritiesFile), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A session whose first table and exchanges are there, then My Securities read from a file
    // that holds the first row of that table alone: a market table is chosen first, since My
    // Securities already shown is not read again. Its line "code=name" in *kept.
    void StartWithOneInstrument(std::string* kept) {
        std::string error;
        ASSERT_TRUE(simtest::StartSessionWithTicket(simulator_.Ports().access,
                                                    simulator_.Ports().data, &error))
            << error;
        ASSERT_TRUE(
            PumpUntil([] { return simtest::MySecuritiesShown(1) && ExchangeList.Count() > 1; }));
        *kept = RowInstrument(0)->CodeNameText();
        std::ofstream(platform::MapDeviceFileName(kMySecuritiesFile), std::ios::binary)
            << *kept << "\n";
        ASSERT_FALSE(simtest::TableItems().isEmpty());
        simtest::TableItems()[0]->trigger();
        ASSERT_EQ(Window()->ViewMode(), kTableViewBase);
        Window()->Commands().mySecurities->trigger();
        // Shown, with its menu: "Aggiungi titolo..." enabled.
        ASSERT_TRUE(PumpUntil([] {
            return simtest::MySecuritiesShown(1) && RowCount() == 1 &&
                   Window()->Commands().addSecurity->isEnabled();
        }));
    }
};

TEST_F(SearchEndToEndTest, ASearchFindsInstrumentsThatAreAddedToMySecurities) {
    std::string keptText;
    ASSERT_NO_FATAL_FAILURE(StartWithOneInstrument(&keptText));
    const std::string keptCode = keptText.substr(0, keptText.find('=') + 1);

    // Shares of the second exchange of the list whose name holds an "a", typed in lower case.
    const std::string exchangeId = ExchangeList.NamePartAt(1);
    const QString exchangeName = QString::fromLatin1(ExchangeList.ValuePartAt(1));
    bool filled = false;
    WhenDialogShows(QStringLiteral("searchDialog"), [&](QDialog* dialog) {
        auto* category = dialog->findChild<QComboBox*>(QStringLiteral("searchCategory"));
        auto* exchange = dialog->findChild<QComboBox*>(QStringLiteral("searchExchange"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("searchName"));
        ASSERT_NE(category, nullptr);
        ASSERT_NE(exchange, nullptr);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(category->count(), kSearchCategoryCount);
        EXPECT_EQ(exchange->count(), ExchangeList.Count());
        const int item = exchange->findText(exchangeName);
        EXPECT_GE(item, 0);
        exchange->setCurrentIndex(item);
        emit exchange->activated(item);
        dialogtest::Type(name, QStringLiteral("a"));
        EXPECT_EQ(name->text(), QStringLiteral("A"));
        EXPECT_TRUE(simtest::SaveScreenshot(dialog, "ricerca.png"));
        filled = true;
        Button(dialog, QStringLiteral("Cerca"))->click();
    });
    Window()->Commands().addSecurity->trigger();
    ASSERT_TRUE(filled);
    EXPECT_TRUE(WaitCursorShown());

    // The results: rows of the answer, three of them ticked (among them, when the answer holds
    // it, the instrument My Securities has already).
    std::vector<std::string> ticked;
    int rows = 0;
    WhenDialogShows(QStringLiteral("searchResultsDialog"), [&](QDialog* dialog) {
        QTableView* list = ResultsList(dialog);
        ASSERT_NE(list, nullptr);
        rows = list->model()->rowCount();
        for (int row = 0; row < rows && ticked.size() < 3; ++row) {
            const std::string item = ResultOfRow(list, row);
            if (item.rfind(keptCode, 0) != 0) {
                ticked.push_back(item.substr(0, item.find('{')));
            }
            TickRow(list, row);
        }
        EXPECT_TRUE(simtest::SaveScreenshot(dialog, "risultati.png"));
        Button(dialog, QStringLiteral("Aggiungi"))->click();
    });
    ASSERT_TRUE(
        PumpUntil([&] { return !ticked.empty() && simtest::MySecuritiesShown(2); }, 15'000));
    EXPECT_FALSE(WaitCursorShown());
    EXPECT_TRUE(Logged("IFIND2 0|" + exchangeId + "|A||"));
    EXPECT_EQ(rows, SearchResults.Count());

    // The additions are in My Securities, sorted by name with what it held, in the file, and
    // subscribed.
    std::vector<std::string> expected = ticked;
    expected.push_back(keptText);
    ASSERT_EQ(RowCount(), static_cast<int>(expected.size()));
    std::string file;
    std::vector<std::string> shown;
    for (int row = 0; row < RowCount(); ++row) {
        shown.emplace_back(RowInstrument(row)->CodeNameText());
        file += shown.back() + "\n";
    }
    std::vector<std::string> sortedShown = shown;
    std::sort(sortedShown.begin(), sortedShown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedShown, expected);
    for (int row = 1; row < RowCount(); ++row) {
        EXPECT_LE(CompareTextNoCase(RowInstrument(row - 1)->Name(), RowInstrument(row)->Name()), 0);
    }
    EXPECT_EQ(MySecuritiesText(), file);
    EXPECT_TRUE(PumpUntil([&] { return SubscribedAsShown(); }));
    EXPECT_EQ(DataSubscription().size(), expected.size());
}

TEST_F(SearchEndToEndTest, AnAnswerOverAMarketTableGoesToMySecuritiesAndAnEmptyOneChangesNothing) {
    std::string keptText;
    ASSERT_NO_FATAL_FAILURE(StartWithOneInstrument(&keptText));

    // The request goes out from My Securities; before its answer is read the user picks the
    // first market table.
    SearchFor(QStringLiteral("a"));
    simtest::TableItems()[0]->trigger();
    ASSERT_EQ(Window()->ViewMode(), kTableViewBase);
    const int tableRows = RowCount();
    std::string added;
    WhenDialogShows(QStringLiteral("searchResultsDialog"), [&](QDialog* dialog) {
        QTableView* list = ResultsList(dialog);
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const std::string item = ResultOfRow(list, row);
            if (item.substr(0, item.find('=')) != keptText.substr(0, keptText.find('='))) {
                added = item.substr(0, item.find('{'));
                TickRow(list, row);
                break;
            }
        }
        Button(dialog, QStringLiteral("Aggiungi"))->click();
    });
    // My Securities comes back with the addition (and its menu); the market table was neither
    // changed nor saved.
    ASSERT_TRUE(PumpUntil([] {
        return simtest::MySecuritiesShown(2) && RowCount() == 2 &&
               Window()->Commands().addSecurity->isEnabled();
    }));
    ASSERT_FALSE(added.empty());
    std::vector<std::string> file = {keptText, added};
    std::sort(file.begin(), file.end(), [](const std::string& a, const std::string& b) {
        return CompareTextNoCase(a.c_str() + a.find('=') + 1, b.c_str() + b.find('=') + 1) < 0;
    });
    EXPECT_EQ(MySecuritiesText(), file[0] + "\n" + file[1] + "\n");
    EXPECT_EQ(static_cast<const KeyedList*>(TableList.ObjectAt(0))->Count(), tableRows);

    // An answer without items opens an empty list; "Aggiungi" then changes nothing.
    const std::string before = MySecuritiesText();
    int rows = -1;
    SearchFor(QStringLiteral("QQQZZZXXYY"));
    WhenDialogShows(QStringLiteral("searchResultsDialog"), [&](QDialog* dialog) {
        QTableView* list = ResultsList(dialog);
        ASSERT_NE(list, nullptr);
        rows = list->model()->rowCount();
        Button(dialog, QStringLiteral("Aggiungi"))->click();
    });
    ASSERT_TRUE(PumpUntil([&] {
        return rows >= 0 && !WaitCursorShown() && QApplication::activeModalWidget() == nullptr;
    }));
    EXPECT_TRUE(Logged("IFIND2 0|$FFFFFFFFFFFFFFFF|QQQZZZXXYY||"));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(SearchResults.Count(), 0);
    EXPECT_EQ(MySecuritiesText(), before);
    EXPECT_EQ(RowCount(), 2);
}

}  // namespace
