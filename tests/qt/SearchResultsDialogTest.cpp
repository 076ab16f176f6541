// The results dialog driven as a person would: the rows of an answer (names and markets without
// their braces, items without "=" left out, rows carrying their result's item), ticking with
// Space on the list without closing the dialog, "Aggiungi" handing the ticked results on and
// ending as Cancel when nothing was new, and the list's columns: the market as wide as its texts,
// the name taking the rest and growing with the dialog, a name still cut shown in its tool tip.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>
#include <string>
#include <vector>

#include "core/KeyedList.h"
#include "tests/qt/DialogDriver.h"
#include "ui/SearchResultsDialog.h"
#include "ui/SearchResultsModel.h"

namespace {

using dialogtest::ButtonWithText;
using dialogtest::Press;
using dialogtest::Settle;
using dialogtest::Show;

KeyedList Answer(const std::vector<std::string>& items) {
    KeyedList results;
    for (const std::string& item : items) {
        results.Append(item);
    }
    return results;
}

std::vector<std::string> Rows(const SearchResultsModel& model) {
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        rows.push_back(model.index(row, 0).data().toString().toStdString() + "/" +
                       model.index(row, 1).data().toString().toStdString() + "/" +
                       model.index(row, 1)
                           .data(SearchResultsModel::kResultItemRole)
                           .toByteArray()
                           .toStdString());
    }
    return rows;
}

TEST(SearchResultsModelTest, OneRowPerItemWithItsNameMarketAndItem) {
    KeyedList results =
        Answer({"11Y=YPSILON{Borsa Uno}", "ORPHAN", "11x= XI ", "11y=YPSILON BIS{ Altra}",
                "11A=ALFA{Borsa Uno", "11D=D\xC8LTA{M}}", "=NOCODE{M}"});
    SearchResultsModel model(results);
    EXPECT_EQ(Rows(model),
              (std::vector<std::string>{"YPSILON/Borsa Uno/11Y=YPSILON{Borsa Uno}", "XI//11x= XI ",
                                        "YPSILON BIS/Altra/11y=YPSILON BIS{ Altra}",
                                        "ALFA/Borsa Uno/11A=ALFA{Borsa Uno",
                                        "D\u00c8LTA/M}/11D=D\xC8LTA{M}}", "NOCODE/M/=NOCODE{M}"}));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Mercato"));
    EXPECT_EQ(model.columnCount(), 2);
    // The name carries the box, unticked; the market none.
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_FALSE(model.index(0, 1).data(Qt::CheckStateRole).isValid());
    EXPECT_TRUE(model.TickedItems().empty());

    // The rows are the answer as it was: a new answer arriving meanwhile changes none of them,
    // nor what a tick hands on.
    results.Clear();
    results.Append("99Z=OTHER");
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("YPSILON"));
    ASSERT_TRUE(model.ToggleRow(1));
    EXPECT_EQ(model.TickedItems(), std::vector<std::string>{"11x= XI "});
}

// An answer of six results, with "ORPHAN" (no "=") in second place, which gets no row.
class SearchResultsDialogTest : public ::testing::Test {
protected:
    SearchResultsDialogTest()
        : results_(Answer({"11Y=YPSILON{Borsa Uno}", "ORPHAN", "11x=XI", "11y=YPSILON BIS{Altra}",
                           "11Z=ZETA DUE{Borsa Uno}", "11K=KAPPA"})) {}

    // A dialog whose "Aggiungi" notes what it was handed and answers that added were new.
    std::unique_ptr<SearchResultsDialog> Dialog(int added) {
        return std::make_unique<SearchResultsDialog>(results_, [this, added](const auto& items) {
            handed_.push_back(items);
            return added;
        });
    }

    KeyedList results_;
    std::vector<std::vector<std::string>> handed_;
};

TEST_F(SearchResultsDialogTest, SpaceTicksTheCurrentRowAndAggiungiHandsTheTickedOn) {
    auto dialog = Dialog(2);
    Show(*dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Risultati ricerca"));
    QTableView* list = dialog->List();
    ASSERT_EQ(list, dialog->findChild<QTableView*>(QStringLiteral("searchResultsList")));
    // The focus is on the list, never on a button: Space reaches the list.
    EXPECT_EQ(QApplication::focusWidget(), list);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->text().toStdString();
    }
    EXPECT_TRUE(ButtonWithText(dialog.get(), QStringLiteral("Aggiungi"))->isDefault());

    Press(list, Qt::Key_Space, QStringLiteral(" "));  // YPSILON
    Press(list, Qt::Key_Down);
    Press(list, Qt::Key_Down);
    Press(list, Qt::Key_Space, QStringLiteral(" "));  // YPSILON BIS, of the same code
    Press(list, Qt::Key_Down);
    // On the market's cell too, and a second Space takes the tick back.
    list->setCurrentIndex(list->model()->index(3, 1));
    Press(list, Qt::Key_Space, QStringLiteral(" "));
    Press(list, Qt::Key_Down);
    Press(list, Qt::Key_Space, QStringLiteral(" "));  // KAPPA
    Press(list, Qt::Key_Space, QStringLiteral(" "));
    Press(list, Qt::Key_Space, QStringLiteral(" "));
    Settle();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Model()->index(3, 0).data(Qt::CheckStateRole), Qt::Checked);

    // The items of the answer, in row order: of two with the same code the first comes first.
    Press(list, Qt::Key_Return);
    EXPECT_EQ(
        handed_,
        (std::vector<std::vector<std::string>>{{"11Y=YPSILON{Borsa Uno}", "11y=YPSILON BIS{Altra}",
                                                "11Z=ZETA DUE{Borsa Uno}", "11K=KAPPA"}}));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SearchResultsDialogTest, NothingNewOrNothingAtAllEndsAsCancel) {
    {
        // Only what My Securities holds already: the caller adds nothing.
        auto dialog = Dialog(0);
        Show(*dialog);
        Press(dialog->List(), Qt::Key_Space, QStringLiteral(" "));
        ButtonWithText(dialog.get(), QStringLiteral("Aggiungi"))->click();
        EXPECT_EQ(handed_, (std::vector<std::vector<std::string>>{{"11Y=YPSILON{Borsa Uno}"}}));
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(dialog->isVisible());
    }
    {
        // An empty answer: an empty list, and "Aggiungi" acts as "Annulla".
        results_.Clear();
        auto dialog = Dialog(0);
        Show(*dialog);
        EXPECT_EQ(dialog->Model()->rowCount(), 0);
        Press(dialog->List(), Qt::Key_Space, QStringLiteral(" "));
        ButtonWithText(dialog.get(), QStringLiteral("Aggiungi"))->click();
        EXPECT_EQ(handed_.back(), std::vector<std::string>{});
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
    // "Annulla" and Escape hand nothing on.
    for (bool byEscape : {false, true}) {
        handed_.clear();
        auto dialog = Dialog(1);
        Show(*dialog);
        if (byEscape) {
            Press(dialog->List(), Qt::Key_Escape);
        } else {
            ButtonWithText(dialog.get(), QStringLiteral("Annulla"))->click();
        }
        EXPECT_TRUE(handed_.empty());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
}

// The width a cell needs to show its whole text, box and margins included.
int NeededWidth(QTableView* list, int row, int column) {
    return list->sizeHintForIndex(list->model()->index(row, column)).width();
}

TEST_F(SearchResultsDialogTest, TheNamesShowWholeAndTheNameColumnGrowsWithTheDialog) {
    results_.Append("11L=BANCA POPOLARE DI ESEMPIO E DEL CIRCONDARIO SOCIETA COOPERATIVA{Altra}");
    auto dialog = Dialog(0);
    Show(*dialog);
    QTableView* list = dialog->List();
    QHeaderView* header = list->horizontalHeader();
    const int rows = list->model()->rowCount();
    for (int row = 0; row < rows; ++row) {
        EXPECT_GE(header->sectionSize(0), NeededWidth(list, row, 0)) << row;
        EXPECT_GE(header->sectionSize(1), NeededWidth(list, row, 1)) << row;
    }
    // The name takes what the list has beside the market.
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), list->viewport()->width());

    const QSize before = list->size();
    const int nameBefore = header->sectionSize(0);
    const int marketBefore = header->sectionSize(1);
    dialog->resize(dialog->size() + QSize(150, 120));
    Settle();
    EXPECT_EQ(list->width(), before.width() + 150);
    EXPECT_EQ(list->height(), before.height() + 120);
    EXPECT_EQ(header->sectionSize(0), nameBefore + 150);
    EXPECT_EQ(header->sectionSize(1), marketBefore);
}

// Asks the list for the tool tip of the cell at row, column as the mouse resting there does.
QString ToolTipAt(QTableView* list, int row, int column) {
    // A tip still up from before goes after a short delay.
    QToolTip::hideText();
    for (int waited = 0; QToolTip::isVisible() && waited < 1000; waited += 30) {
        Settle();
    }
    const QRect cell = list->visualRect(list->model()->index(row, column));
    QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &help);
    Settle();
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(SearchResultsDialogTest, ANameTheScreenCannotShowWholeShowsInItsToolTip) {
    // Longer than the screen is wide: the dialog stays on the screen and the name is cut.
    const std::string longName(400, 'W');
    results_.Append("11W=" + longName + "{Altra}");
    auto dialog = Dialog(0);
    Show(*dialog);
    QTableView* list = dialog->List();
    EXPECT_LE(dialog->frameGeometry().width(), dialog->screen()->availableGeometry().width());
    const int last = list->model()->rowCount() - 1;
    list->scrollTo(list->model()->index(last, 0));
    ASSERT_LT(list->horizontalHeader()->sectionSize(0), NeededWidth(list, last, 0));
    EXPECT_EQ(ToolTipAt(list, last, 0).toStdString(), longName);
    // A name shown whole has no tool tip.
    list->scrollToTop();
    EXPECT_EQ(ToolTipAt(list, 0, 0), QString());
}

}  // namespace
