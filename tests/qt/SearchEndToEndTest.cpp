// End to end: the instrument search in the real program on the Qt back-end (offscreen) against
// lirnato-sim as a separate process. The search dialog is filled as a person would, the
// simulator's command log shows the exact request, and the ticked results land in My
// Securities, its file and the subscription of the rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "platform/Cursor.h"
#include "platform/Documents.h"
#include "platform/ReportList.h"
#include "platform/Window.h"
#include "session/LoginSequence.h"
#include "tests/qt/ProgramTest.h"
#include "tests/qt/Screenshot.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"
#include "ui/InstrumentSearch.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

namespace {

using simtest::Button;
using simtest::PumpUntil;
using simtest::WhenDialogShows;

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

    std::string MySecuritiesText() {
        std::ifstream in(platform::MapDeviceFileName(MySecuritiesFile), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(SearchEndToEndTest, ASearchFindsInstrumentsThatAreAddedToMySecurities) {
    std::string error;
    ASSERT_TRUE(
        simtest::StartSessionWithTicket(simulator_.Ports().access, simulator_.Ports().data, &error))
        << error;
    ASSERT_TRUE(PumpUntil([] {
        return ViewMode == 0 && platform::RowCount(QuoteListView) > 0 && ExchangeList.Count() > 1;
    }));

    // My Securities with one instrument of the first table, as the user left it.
    const std::string keptText = InstrumentAtRow(0)->CodeNameText();
    const std::string keptCode = keptText.substr(0, keptText.find('=') + 1);
    std::ofstream(platform::MapDeviceFileName(MySecuritiesFile), std::ios::binary)
        << keptText << "\n";
    platform::SendMessage(MainWindow, platform::WM_COMMAND, 9000, 0);
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandMySecurities, 0);
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && platform::RowCount(QuoteListView) == 1; }));

    // Shares of the second exchange of the list whose name holds an "a", typed in lower case.
    const std::string exchangeId = ExchangeList.NamePartAt(1);
    const QString exchangeName = QString::fromLatin1(ExchangeList.ValuePartAt(1));
    bool filled = false;
    WhenDialogShows(QStringLiteral("Ricerca titoli"), [&](QDialog* dialog) {
        const auto combos = dialog->findChildren<QComboBox*>();
        const auto edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(combos.size(), 2);
        ASSERT_EQ(edits.size(), 2);
        EXPECT_EQ(combos[0]->count(), kSearchCategoryCount);
        EXPECT_EQ(combos[1]->count(), ExchangeList.Count());
        const int item = combos[1]->findText(exchangeName);
        EXPECT_GE(item, 0);
        combos[1]->setCurrentIndex(item);
        emit combos[1]->activated(item);
        edits[0]->setText(QStringLiteral("a"));
        emit edits[0]->textEdited(QStringLiteral("a"));
        EXPECT_TRUE(simtest::SaveScreenshot(dialog, "ricerca.png"));
        filled = true;
        Button(dialog, QStringLiteral("Cerca"))->click();
    });
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandAddSecurity, 0);
    ASSERT_TRUE(filled);
    EXPECT_TRUE(platform::IsWaitCursorShown());

    // The results: rows of the answer, three of them ticked (among them, when the answer holds
    // it, the instrument My Securities has already).
    std::vector<std::string> ticked;
    int rows = 0;
    WhenDialogShows(QStringLiteral("Risultati ricerca"), [&](QDialog* dialog) {
        const auto lists = dialog->findChildren<QTreeWidget*>();
        ASSERT_EQ(lists.size(), 1);
        QTreeWidget* list = lists[0];
        rows = list->topLevelItemCount();
        for (int row = 0; row < rows && ticked.size() < 3; ++row) {
            const std::string item = SearchResults.KeyAt(row);
            if (item.rfind(keptCode, 0) != 0) {
                ticked.push_back(item.substr(0, item.find('{')));
            }
            list->topLevelItem(row)->setCheckState(0, Qt::Checked);
        }
        EXPECT_TRUE(simtest::SaveScreenshot(dialog, "risultati.png"));
        Button(dialog, QStringLiteral("Aggiungi"))->click();
    });
    ASSERT_TRUE(PumpUntil(
        [&] { return !ticked.empty() && ViewMode == 0 && platform::RowCount(QuoteListView) > 1; }));
    EXPECT_FALSE(platform::IsWaitCursorShown());
    EXPECT_TRUE(Logged("IFIND2 0|" + exchangeId + "|A||"));
    EXPECT_EQ(rows, SearchResults.Count());

    // The additions are in My Securities, sorted with what it held, in the file, and subscribed.
    std::vector<std::string> expected = ticked;
    expected.push_back(keptText);
    ASSERT_EQ(CurrentTable.Count(), static_cast<int>(expected.size()));
    std::string file;
    std::string subscription = "AS-*";
    std::vector<std::string> shown;
    for (int row = 0; row < platform::RowCount(QuoteListView); ++row) {
        const Instrument* instrument = InstrumentAtRow(row);
        shown.emplace_back(instrument->CodeNameText());
        file += shown.back() + "\n";
        subscription += (row == 0 ? ",+" : ",") + std::string(instrument->Code()) + "?";
    }
    std::vector<std::string> sortedShown = shown;
    std::sort(sortedShown.begin(), sortedShown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedShown, expected);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_LE(
            CompareTextNoCase(
                static_cast<Instrument*>(CurrentTable.ObjectAt(static_cast<int>(i) - 1))->Name(),
                static_cast<Instrument*>(CurrentTable.ObjectAt(static_cast<int>(i)))->Name()),
            0);
    }
    EXPECT_EQ(MySecuritiesText(), file);
    EXPECT_TRUE(PumpUntil([&] { return Logged(subscription); })) << subscription;
}

// Runs a search for name (any market) through the real dialog; returns once it was sent.
void SearchFor(const QString& name) {
    WhenDialogShows(QStringLiteral("Ricerca titoli"), [name](QDialog* dialog) {
        const auto edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        edits[0]->setText(name);
        emit edits[0]->textEdited(name);
        Button(dialog, QStringLiteral("Cerca"))->click();
    });
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandAddSecurity, 0);
}

TEST_F(SearchEndToEndTest, AnAnswerOverAMarketTableGoesToMySecuritiesAndAnEmptyOneChangesNothing) {
    std::string error;
    ASSERT_TRUE(
        simtest::StartSessionWithTicket(simulator_.Ports().access, simulator_.Ports().data, &error))
        << error;
    ASSERT_TRUE(PumpUntil([] {
        return ViewMode == 0 && platform::RowCount(QuoteListView) > 0 && ExchangeList.Count() > 1;
    }));
    const std::string keptText = InstrumentAtRow(0)->CodeNameText();
    std::ofstream(platform::MapDeviceFileName(MySecuritiesFile), std::ios::binary)
        << keptText << "\n";
    // Shown already, My Securities is read again only after another table.
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kTableCommandBase, 0);
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandMySecurities, 0);
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && platform::RowCount(QuoteListView) == 1; }));

    // The request goes out from My Securities; before its answer is read the user picks the
    // first market table.
    SearchFor(QStringLiteral("a"));
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kTableCommandBase, 0);
    ASSERT_EQ(ViewMode, kTableCommandBase);
    const int tableRows = platform::RowCount(QuoteListView);
    std::string added;
    WhenDialogShows(QStringLiteral("Risultati ricerca"), [&](QDialog* dialog) {
        QTreeWidget* list = dialog->findChildren<QTreeWidget*>().value(0);
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const std::string item = SearchResults.KeyAt(row);
            if (item.substr(0, item.find('=')) != keptText.substr(0, keptText.find('='))) {
                added = item.substr(0, item.find('{'));
                list->topLevelItem(row)->setCheckState(0, Qt::Checked);
                break;
            }
        }
        Button(dialog, QStringLiteral("Aggiungi"))->click();
    });
    // My Securities comes back with the addition; the market table was neither changed nor saved.
    ASSERT_TRUE(PumpUntil([] { return ViewMode == 0 && platform::RowCount(QuoteListView) == 2; }));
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
    WhenDialogShows(QStringLiteral("Risultati ricerca"), [&](QDialog* dialog) {
        QTreeWidget* list = dialog->findChildren<QTreeWidget*>().value(0);
        ASSERT_NE(list, nullptr);
        rows = list->topLevelItemCount();
        Button(dialog, QStringLiteral("Aggiungi"))->click();
    });
    ASSERT_TRUE(PumpUntil([&] { return rows >= 0 && !platform::IsWaitCursorShown(); }));
    EXPECT_TRUE(Logged("IFIND2 0|$FFFFFFFFFFFFFFFF|QQQZZZXXYY||"));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(SearchResults.Count(), 0);
    EXPECT_EQ(MySecuritiesText(), before);
    EXPECT_EQ(platform::RowCount(QuoteListView), 2);
}

}  // namespace
