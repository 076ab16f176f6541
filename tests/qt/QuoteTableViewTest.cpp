// The quote list's view, shown offscreen: the fully visible rows, the menu asked for by mouse
// and keys, the visible rows announced once per pass, sorting by the header (and not by the
// trend), the list staying sorted as quotes move, the columns' widths, and the widths and sort
// kept for the next start.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <utility>

#include "core/NumberText.h"
#include "session/SettingsStore.h"
#include "tests/qt/QuoteListFixture.h"
#include "ui/HeaderState.h"
#include "ui/QuoteSortModel.h"

namespace {

using quotetest::Items;
using quotetest::Pump;
using Model = QuoteTableModel;

Items Numbered(int count) {
    Items items;
    for (int i = 0; i < count; ++i) {
        // Names in the same order as the codes: the table's order is the numbers'.
        items.push_back("C" + std::to_string(i) + "=N" + std::to_string(1000 + i));
    }
    return items;
}

class QuoteTableViewTest : public quotetest::QuoteListFixture {
protected:
    // Shows count rows in a window whose viewport holds rows and a half.
    void OpenWithRows(int count, double rows) {
        ShowTable(Numbered(count));
        OpenWindow(300, 200);
        const int frame = window->height() - view->viewport()->height();
        window->resize(300, frame + static_cast<int>(rows * view->rowHeight(0)));
        Pump(20);
    }

    // The names of the view's rows, top to bottom.
    std::vector<std::string> ShownNames() const {
        std::vector<std::string> names;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            names.push_back(view->RowInstrument(row)->Name());
        }
        return names;
    }

    void Click(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        const QPointF local(at);
        const QPointF global(target->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

    void ClickHeader(int column) {
        QHeaderView* header = view->horizontalHeader();
        Click(header->viewport(),
              QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                     header->height() / 2));
        Pump(5);
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view, &press);
    }

    struct Request {
        Instrument* instrument;
        QPoint at;
    };
    std::vector<Request> WatchMenuRequests() {
        QObject::connect(view, &QuoteTableView::InstrumentMenuRequested, view,
                         [this](Instrument* instrument, QPoint at) {
                             requests.push_back({instrument, at});
                         });
        return {};
    }

    std::vector<Request> requests;
};

TEST_F(QuoteTableViewTest, VisibleRowsAreTheFullyShownOnes) {
    OpenWithRows(25, 5.5);
    ASSERT_EQ(view->viewport()->height(), static_cast<int>(5.5 * view->rowHeight(0)));
    // A row cut at the bottom is not visible; scrolled, the range follows, up to the last page.
    const struct {
        int scroll;
        RowRange range;
    } cases[] = {{0, {0, 5}}, {7, {7, 12}}, {30, {20, 25}}};
    for (const auto& c : cases) {
        view->verticalScrollBar()->setValue(c.scroll);
        EXPECT_EQ(view->VisibleRows(), c.range) << c.scroll;
    }
    // Fewer rows than fit: all of them; none: an empty range.
    ShowTable(Numbered(3));
    Pump(5);
    EXPECT_EQ(view->VisibleRows(), (RowRange{0, 3}));
    ShowTable({});
    EXPECT_EQ(view->VisibleRows(), (RowRange{0, 0}));
    EXPECT_EQ(view->RowInstrument(0), nullptr);
}

TEST_F(QuoteTableViewTest, TheMenuIsAskedForByClicksAndKeysOnTheRowsInstrument) {
    OpenWithRows(8, 6.5);
    WatchMenuRequests();
    const QRect row2 = view->visualRect(view->model()->index(2, 1));
    Click(view->viewport(), row2.center());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].instrument, model->InstrumentAt(2));
    EXPECT_EQ(requests[0].at, view->viewport()->mapToGlobal(row2.center()));
    EXPECT_EQ(view->SelectedInstrument(), model->InstrumentAt(2));

    // A right click: its menu event, at the point clicked; the row becomes the current one.
    const QRect row4 = view->visualRect(view->model()->index(4, 0));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, row4.center(),
                           view->viewport()->mapToGlobal(row4.center()));
    QCoreApplication::sendEvent(view->viewport(), &menu);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].instrument, model->InstrumentAt(4));
    EXPECT_EQ(view->currentIndex().row(), 4);

    // The keys, on the current row: the menu at its lower left, below the row.
    const QPoint below = view->viewport()->mapToGlobal(
        view->visualRect(view->model()->index(4, 0)).bottomLeft() + QPoint(0, 1));
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                          {Qt::Key_Enter, Qt::KeypadModifier},
                                                          {Qt::Key_Space, Qt::NoModifier},
                                                          {Qt::Key_Menu, Qt::NoModifier},
                                                          {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& [key, modifiers] : keys) {
        requests.clear();
        Key(key, modifiers);
        ASSERT_EQ(requests.size(), 1u) << key;
        EXPECT_EQ(requests[0].instrument, model->InstrumentAt(4)) << key;
        EXPECT_EQ(requests[0].at, below) << key;
    }
    // A platform that follows the Menu key with a keyboard's menu event gets one menu, not two;
    // such an event alone asks too.
    requests.clear();
    Key(Qt::Key_Menu);
    QContextMenuEvent fromKey(QContextMenuEvent::Keyboard, QPoint(0, 0),
                              view->viewport()->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(view, &fromKey);
    EXPECT_EQ(requests.size(), 1u);
    QContextMenuEvent alone(QContextMenuEvent::Keyboard, QPoint(0, 0),
                            view->viewport()->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(view, &alone);
    EXPECT_EQ(requests.size(), 2u);

    // Other keys move as a list does; a click below the last row asks for nothing.
    requests.clear();
    Key(Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 5);
    ShowTable(Numbered(2));
    Pump(5);
    Click(view->viewport(), QPoint(10, view->viewport()->height() - 2));
    EXPECT_TRUE(requests.empty());
}

TEST_F(QuoteTableViewTest, VisibleRowsChangedComesOncePerPassAfterScrollsResizesSortsAndRefills) {
    OpenWithRows(40, 5.5);
    int changes = 0;
    QObject::connect(view, &QuoteTableView::VisibleRowsChanged, view, [&changes] { ++changes; });
    Pump(5);
    changes = 0;
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"scrolls and a resize",
         [&] {
             view->verticalScrollBar()->setValue(3);
             view->verticalScrollBar()->setValue(9);
             window->resize(300, window->height() + 3 * view->rowHeight(0));
         }},
        {"a sort",
         [&] {
             view->SetSort({Model::kLastColumn, true});
         }},
        {"a refill", [&] { model->Refill("T"); }},
    };
    for (const auto& [what, step] : steps) {
        step();
        Pump(10);
        EXPECT_EQ(changes, 1) << what;
        changes = 0;
    }
}

TEST_F(QuoteTableViewTest, HeaderClicksSortByNameAndValueEitherWayButNotByTheTrend) {
    ShowTable({"A=beta", "B=Alfa", "C=gamma"});
    OpenWindow(300, 200);
    model->ApplyQuoteLine("aAr3p1aBr1p3aCr2q1", -1, nullptr);
    Pump(20);
    using Names = std::vector<std::string>;
    EXPECT_EQ(ShownNames(), (Names{"Alfa", "beta", "gamma"}));  // the table's order: by name
    const struct {
        int column;
        Names names;
        SortState sort;
    } cases[] = {
        {Model::kLastColumn, {"Alfa", "gamma", "beta"}, {3, false}},
        {Model::kLastColumn, {"beta", "gamma", "Alfa"}, {3, true}},
        {Model::kTrendColumn, {"beta", "gamma", "Alfa"}, {3, true}},
        {Model::kPercentColumn, {"gamma", "beta", "Alfa"}, {1, false}},
        {Model::kNameColumn, {"Alfa", "beta", "gamma"}, {0, false}},
        {Model::kNameColumn, {"gamma", "beta", "Alfa"}, {0, true}},
        {Model::kPercentColumn, {"gamma", "beta", "Alfa"}, {1, false}},
    };
    for (const auto& c : cases) {
        ClickHeader(c.column);
        EXPECT_EQ(ShownNames(), c.names) << c.column;
        EXPECT_EQ(view->Sort(), c.sort) << c.column;
        EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), c.sort.column) << c.column;
    }
    // The table keeps its own order.
    EXPECT_EQ(CurrentCodeNames(), (Items{"B=Alfa", "A=beta", "C=gamma"}));
    // A refill, or another table, keeps the user's sort.
    ShowTable({"X=ics", "Y=ypsilon", "Z=zeta"});
    model->ApplyQuoteLine("aXp1aYq5aZp9", -1, nullptr);
    Pump(20);
    EXPECT_EQ(ShownNames(), (Names{"ypsilon", "ics", "zeta"}));
}

TEST_F(QuoteTableViewTest, TheListStaysSortedAsQuotesMove) {
    ShowTable({"A1=Alfa", "B2=Beta", "C3=Gamma"});
    OpenWindow(300, 200);
    view->SetSort({Model::kPercentColumn, false});
    model->ApplyQuoteLine("aA1q@2aB2p1aC3p2", -1, nullptr);  // -0.02, +1, +2
    Pump(20);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Alfa", "Beta", "Gamma"}));
    // A second later Beta falls to -0.04: below Alfa's -0.02 at the top.
    Pump(1000);
    model->ApplyQuoteLine("aB2q@4", -1, nullptr);
    Pump(2 * Model::kAnnounceIntervalMs);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Beta", "Alfa", "Gamma"}));
    EXPECT_EQ(view->RowInstrument(0), model->InstrumentAt(1));
}

TEST_F(QuoteTableViewTest, ColumnsFitTheirWidestTextsAndTheNameTakesTheRest) {
    ShowTable(Numbered(30));
    OpenWindow(320, 200);
    QHeaderView* header = view->horizontalHeader();
    const QFontMetrics metrics = view->fontMetrics();
    const int margins =
        2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    EXPECT_GE(
        header->sectionSize(Model::kPercentColumn),
        metrics.horizontalAdvance(QString::fromUtf16(FormatNumber(-10, kShowPlus, 2))) + margins);
    EXPECT_GE(header->sectionSize(Model::kLastColumn),
              metrics.horizontalAdvance("10.000,000") + margins);
    int total = 0;
    for (int c = 0; c < Model::kColumnCount; ++c) {
        total += header->sectionSize(c);
    }
    EXPECT_EQ(total, view->viewport()->width());
    // Rows of one height from the font, no grid, one row selected at a time.
    for (int row = 0; row < 30; row += 7) {
        EXPECT_EQ(view->rowHeight(row), view->rowHeight(0));
    }
    EXPECT_GE(view->rowHeight(0), metrics.height());
    EXPECT_FALSE(view->showGrid());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);

    // A larger font: taller rows, wider columns, all of one height still.
    const int row = view->rowHeight(0);
    const int last = header->sectionSize(Model::kLastColumn);
    QFont larger = view->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    view->setFont(larger);
    Pump(10);
    EXPECT_GT(view->rowHeight(0), row);
    EXPECT_EQ(view->rowHeight(29), view->rowHeight(0));
    EXPECT_GE(header->sectionSize(Model::kLastColumn),
              view->fontMetrics().horizontalAdvance("10.000,000") + margins);
    EXPECT_GT(header->sectionSize(Model::kLastColumn), last);
    // Widths the view and its header set themselves are nobody's drag: none is kept for the
    // next start.
    CloseWindow();
    EXPECT_TRUE(ReadHeaderState(kQuoteListColumnsSetting, kQuoteListSortSetting, 4).widths.empty());
}

TEST_F(QuoteTableViewTest, TheWidthsDraggedAndTheSortComeBackAtTheNextStart) {
    ShowTable(Numbered(5));
    OpenWindow(320, 200);
    const int measured = view->horizontalHeader()->sectionSize(Model::kLastColumn);
    view->horizontalHeader()->resizeSection(Model::kPercentColumn, 77);
    view->SetSort({Model::kLastColumn, true});
    CloseWindow();  // a drag not yet written goes when the view does
    EXPECT_EQ(ReadLayoutText(LayoutSettingName(u"T")), "name,pct:77,trend,last");

    OpenWindow(320, 200);
    EXPECT_EQ(view->horizontalHeader()->sectionSize(Model::kPercentColumn), 77);
    EXPECT_EQ(view->horizontalHeader()->sectionSize(Model::kLastColumn), measured);
    EXPECT_EQ(view->Sort(), (SortState{Model::kLastColumn, true}));
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), Model::kLastColumn);
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A list without a layout of its own starts from the widths kept in the old form.
    CloseWindow();
    ASSERT_TRUE(WriteLayoutText(LayoutSettingName(u"T"), ""));
    ASSERT_TRUE(WriteColumnWidths(kQuoteListColumnsSetting, {0, 66, 0, 0}));
    OpenWindow(320, 200);
    EXPECT_EQ(view->ShownColumns(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(view->horizontalHeader()->sectionSize(Model::kPercentColumn), 66);

    // Settings that make no sense are ignored: the four columns, measured widths, the table's
    // order.
    CloseWindow();
    RegistryKey key;
    ASSERT_TRUE(key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath));
    key.WriteText(kQuoteListColumnsSetting, "x,99999");
    key.WriteText(LayoutSettingName(u"T"), "nuova:5,x:99999");
    key.WriteText(kQuoteListSortSetting, "2,0");  // the trend does not sort
    key.Close();
    OpenWindow(320, 200);
    EXPECT_EQ(view->ShownColumns(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_NE(view->horizontalHeader()->sectionSize(Model::kPercentColumn), 77);
    EXPECT_EQ(view->Sort(), SortState{});
}

TEST_F(QuoteTableViewTest, TooltipsShowTheNameWithItsCodeAndCutTextsWhole) {
    ShowTable({"L=BANCA POPOLARE DI UN NOME MOLTO LUNGO E ANCORA PIU LUNGO SPA", "S=BREVE"});
    OpenWindow(260, 200);
    auto tooltipAt = [this](int row, int column = Model::kNameColumn) {
        // A tooltip goes a moment after it is hidden.
        QToolTip::hideText();
        for (int waited = 0; QToolTip::isVisible() && waited < 2000; waited += 20) {
            Pump(20);
        }
        const QRect cell = view->visualRect(view->model()->index(row, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        view->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(view->viewport(), &help);
        return (QToolTip::isVisible() ? QToolTip::text() : QString()).toStdString();
    };
    // The name with its code, cut or not: names alike are told apart.
    EXPECT_EQ(tooltipAt(0), "Banca Popolare Di Un Nome Molto Lungo e Ancora Piu Lungo Spa (L)");
    EXPECT_EQ(tooltipAt(1), "Breve (S)");
    // A value a narrow column cuts shows whole; one that fits shows none.
    model->ApplyQuoteLine("aLr1234567CaSr1", -1, nullptr);
    view->horizontalHeader()->resizeSection(Model::kLastColumn,
                                            view->fontMetrics().horizontalAdvance("8888"));
    Pump(20);
    EXPECT_EQ(tooltipAt(0, Model::kLastColumn), "1.234.567,3");
    EXPECT_EQ(tooltipAt(1, Model::kLastColumn), "");
    QToolTip::hideText();
}

}  // namespace
