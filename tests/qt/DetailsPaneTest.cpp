// The details pane as the user gets it, offscreen: the rows of each market class with only the
// name at first, the book's forms and first texts, refreshes of one field, the feed's book and
// best-price records, the layout from a small window to a large one, the menu asked by a click
// anywhere or a key, and stale prices: grey, readable in three palettes, with the time of the last
// quote, and no zeros passing for prices that never came.
#include "ui/DetailsPane.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Contrast.h"
#include "Screenshot.h"
#include "core/Instrument.h"
#include "core/NumberText.h"
#include "feed/QuoteLineParser.h"
#include "platform/SystemTime.h"
#include "platform/TickCount.h"
#include "session/LoginSequence.h"

namespace {

// The window around the pane: it records the keys that reach it.
class HostWindow : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys.push_back(event->key() | static_cast<int>(event->modifiers()));
    }
};

class DetailsPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSeparators();
        ShowBook = false;
        window_ = std::make_unique<HostWindow>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        pane_ = new DetailsPane(window_.get());
        layout->addWidget(pane_);
        QObject::connect(pane_, &DetailsPane::InstrumentMenuRequested,
                         [this](QPoint at) { menus_.push_back(at); });
        window_->resize(240, 320);
        window_->show();
        window_->activateWindow();
        Settle();
    }

    void TearDown() override {
        pane_->ShowInstrument(nullptr);
        window_.reset();
        ShowBook = false;
        platform::UseRealTickCount();
    }

    // Lets the loop handle what is pending: layouts, repaints.
    static void Settle() {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    // Shows a new instrument made from code=name; the test keeps it.
    Instrument* Show(const char* codeName) {
        items_.push_back(std::make_unique<Instrument>(codeName));
        pane_->ShowInstrument(items_.back().get());
        Settle();
        return items_.back().get();
    }

    QTableView* Values() const { return pane_->findChild<QTableView*>("detailsValues"); }
    QTableView* Book() const { return pane_->findChild<QTableView*>("detailsBook"); }
    QLabel* Status() const { return pane_->findChild<QLabel*>("detailsStatus"); }
    QLabel* Title() const { return pane_->findChild<QLabel*>("detailsTitle"); }

    static QString Text(QTableView* view, int row, int column) {
        return view->model()->index(row, column).data().toString();
    }

    QStringList Labels() const {
        QStringList labels;
        for (int row = 0; row < Values()->model()->rowCount(); ++row) {
            labels << Text(Values(), row, 0);
        }
        return labels;
    }

    int RowOf(const QString& label) const { return static_cast<int>(Labels().indexOf(label)); }

    QString ValueOf(const QString& label) const {
        const int row = RowOf(label);
        return row < 0 ? QStringLiteral("<no row>") : Text(Values(), row, 1);
    }

    QStringList BookRow(int row) const {
        QStringList texts;
        for (int column = 0; column < Book()->model()->columnCount(); ++column) {
            texts << Text(Book(), row, column);
        }
        return texts;
    }

    QStringList BookHeaders() const {
        QStringList headers;
        for (int column = 0; column < Book()->model()->columnCount(); ++column) {
            headers << Book()->model()->headerData(column, Qt::Horizontal).toString();
        }
        return headers;
    }

    // Where a cell of a table is in OnScreen's picture of the table (physical pixels).
    static QRect CellArea(QTableView* view, int row, int column) {
        const QRect cell =
            view->visualRect(view->model()->index(row, column)).translated(view->viewport()->pos());
        const qreal ratio = view->devicePixelRatioF();
        return {(QPointF(cell.topLeft()) * ratio).toPoint(),
                (QSizeF(cell.size()) * ratio).toSize()};
    }

    static double CellContrast(QTableView* view, int row, int column) {
        return simtest::TextContrast(simtest::OnScreen(view), CellArea(view, row, column));
    }

    static double WidgetContrast(QWidget* widget) {
        const QImage shot = simtest::OnScreen(widget);
        return simtest::TextContrast(shot, shot.rect());
    }

    // The quote line's records applied as the quote list applies them to the shown instrument.
    void Feed(Instrument* item, const char* line) {
        const QuoteTarget target{item, pane_->DetailsBook(), pane_->DetailsInstrument() != nullptr};
        ForEachQuoteRecord(line, -1, [&](const char* record, int length) {
            const QuoteRecordChanges changes = ApplyQuoteRecord(record, length, target);
            for (int i = 0; i < changes.fieldCount; ++i) {
                pane_->RefreshDetailsField(changes.fields[i]);
            }
        });
        Settle();
    }

    std::vector<std::unique_ptr<Instrument>> items_;
    std::unique_ptr<HostWindow> window_;
    DetailsPane* pane_ = nullptr;
    std::vector<QPoint> menus_;
};

TEST_F(DetailsPaneTest, ShowsTheRowsOfItsClassWithOnlyTheNameAtFirst) {
    EXPECT_FALSE(pane_->isVisible());
    const struct {
        const char* codeName;
        int rows;
        const char* name;
    } cases[] = {
        {"99X=ALTRO", 17, "Altro"},
        {"11F=BANCA POP. DI ESEMPIO", 19, "Banca Pop. Di Esempio"},
        {"30F=FUTURE", 20, "Future"},
        {"12B=BTP", 21, "Btp"},
    };
    for (const auto& c : cases) {
        Instrument* item = Show(c.codeName);
        item->lastPrice = 12.5;  // in the instrument already, not yet delivered
        EXPECT_TRUE(pane_->isVisible()) << c.codeName;
        EXPECT_EQ(pane_->Shown(), item);
        EXPECT_EQ(Values()->model()->rowCount(), c.rows) << c.codeName;
        EXPECT_EQ(Title()->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(ValueOf(QStringLiteral("Nome")), QString::fromUtf8(c.name));
        for (int row = 1; row < c.rows; ++row) {
            EXPECT_EQ(Text(Values(), row, 1), QString()) << c.codeName << " row " << row;
        }
        EXPECT_EQ(QApplication::focusWidget(), Values()) << c.codeName;
    }
    EXPECT_EQ(Labels().mid(14, 2),
              (QStringList{QStringLiteral("Pr.Ufficiale"), QStringLiteral("U.P.V.")}));
    // Nothing is painted where the last price will come.
    EXPECT_EQ(CellContrast(Values(), RowOf(QStringLiteral("Ultimo prezzo")), 1), 1.0);
    EXPECT_GT(CellContrast(Values(), RowOf(QStringLiteral("Nome")), 1), 3.0);
    ASSERT_TRUE(simtest::SaveScreenshot(window_.get(), "details-pane.png"));

    pane_->ShowInstrument(nullptr);
    EXPECT_FALSE(pane_->isVisible());
    EXPECT_EQ(pane_->DetailsInstrument(), nullptr);
    EXPECT_EQ(pane_->DetailsBook(), nullptr);
    EXPECT_EQ(Values()->model()->rowCount(), 0);
    EXPECT_EQ(Book()->model()->rowCount(), 0);
    pane_->RefreshDetailsField(kFieldLastPrice);  // none shown: nothing to write
    pane_->RefreshDetailsField(kFieldBook);
}

TEST_F(DetailsPaneTest, TheBookTakesItsFormAndRowsAndStartsCleared) {
    const QStringList six{"N.", "Qtà", "Acq", "Ven", "Qtà", "N."};
    const QStringList four{"Qtà", "Acq", "Ven", "Qtà"};
    const struct {
        const char* codeName;
        bool showBook;
        const QStringList& headers;
        int rows;
    } cases[] = {
        {"11F=AZIONE", true, six, 5},
        {"30F=FUTURE", true, four, 5},
        {"99X=ALTRO", true, four, 1},
        {"11F=AZIONE", false, four, 1},
    };
    for (const auto& c : cases) {
        ShowBook = c.showBook;
        if (pane_->DetailsBook() != nullptr) {
            pane_->DetailsBook()[0].bidPrice = 5;  // left from the instrument before
        }
        Show(c.codeName);
        EXPECT_EQ(BookHeaders(), c.headers) << c.codeName << " " << c.showBook;
        EXPECT_FALSE(Book()->horizontalHeader()->isHidden());
        ASSERT_EQ(Book()->model()->rowCount(), c.rows) << c.codeName << " " << c.showBook;
        const QStringList first = c.headers.size() == 6
                                      ? QStringList{"0", "---", "0", "0", "---", "0"}
                                      : QStringList{"---", "0", "0", "---"};
        for (int row = 0; row < c.rows; ++row) {
            EXPECT_EQ(BookRow(row), first) << c.codeName << " row " << row;
        }
    }
    // The values are headerless.
    EXPECT_TRUE(Values()->horizontalHeader()->isHidden());
}

TEST_F(DetailsPaneTest, ARefreshWritesTheRowsOfItsFieldOnly) {
    Instrument* bond = Show("12B=BTP");
    std::vector<std::pair<int, int>> announced;  // first and last row of each change
    QObject::connect(Values()->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         announced.emplace_back(from.row(), to.row());
                     });
    bond->officialPrice = 101.25;
    bond->openPositions = 7;
    bond->lastPrice = 99;
    bond->tradeTime[0] = 'M';
    bond->tradeTime[1] = '@' + 45;
    bond->tradeTime[2] = '@';
    bond->trend = '-';
    std::memcpy(bond->priceDate, "31/12/05", 9);

    pane_->RefreshDetailsField(kFieldOfficialPrice);
    const int official = RowOf(QStringLiteral("Pr.Ufficiale"));
    const int upv = RowOf(QStringLiteral("U.P.V."));
    EXPECT_EQ(announced, (std::vector<std::pair<int, int>>{{official, official}, {upv, upv}}));
    EXPECT_EQ(ValueOf(QStringLiteral("Pr.Ufficiale")), QStringLiteral("101,25"));
    EXPECT_EQ(ValueOf(QStringLiteral("U.P.V.")), QStringLiteral("101,25"));

    // A field with no row for bonds announces nothing and changes nothing.
    announced.clear();
    QStringList before;
    for (int row = 0; row < Values()->model()->rowCount(); ++row) {
        before << Text(Values(), row, 1);
    }
    pane_->RefreshDetailsField(kFieldOpenPositions);
    EXPECT_TRUE(announced.empty());
    QStringList after;
    for (int row = 0; row < Values()->model()->rowCount(); ++row) {
        after << Text(Values(), row, 1);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(ValueOf(QStringLiteral("Posiz. aperte")), QStringLiteral("<no row>"));

    for (const DetailsField field : {kFieldTradeTime, kFieldTrend, kFieldPriceDate}) {
        pane_->RefreshDetailsField(field);
    }
    EXPECT_EQ(ValueOf(QStringLiteral("Orario")), QStringLiteral("13:45:00"));
    EXPECT_EQ(ValueOf(QStringLiteral("Tendenza")), QStringLiteral("Diminuzione"));
    EXPECT_EQ(ValueOf(QStringLiteral("Data U.P.V.")), QStringLiteral("31/12/05"));
    EXPECT_EQ(ValueOf(QStringLiteral("Ultimo prezzo")), QString());  // never refreshed

    // The value shows as painted once refreshed.
    const int last = RowOf(QStringLiteral("Ultimo prezzo"));
    pane_->RefreshDetailsField(kFieldLastPrice);
    EXPECT_EQ(ValueOf(QStringLiteral("Ultimo prezzo")), QStringLiteral("99"));
    EXPECT_GT(CellContrast(Values(), last, 1), 3.0);

    // A class that has no such row: nothing either.
    Show("99X=ALTRO");
    announced.clear();
    pane_->RefreshDetailsField(kFieldOpenPositions);
    pane_->RefreshDetailsField(kFieldPhase);
    EXPECT_TRUE(announced.empty());
}

TEST_F(DetailsPaneTest, TheBookFollowsTheFeedsBookAndBestPriceRecords) {
    ShowBook = true;
    Instrument* item = Show("11F=AZIONE");
    // Level 1: bid 10.5 for 1500 in 3 orders, ask 1 above for 2000 in 4 orders; the further levels
    // repeat the last field (4).
    Feed(item, "a11Fj10ER500TRSNU");
    EXPECT_EQ(BookRow(0), (QStringList{"3", "1500", "10,5", "11,5", "2000", "4"}));
    EXPECT_EQ(BookRow(1), (QStringList{"4", "4", "6,5", "15,5", "4", "4"}));
    EXPECT_EQ(BookRow(4), (QStringList{"4", "4", "-5,5", "27,5", "4", "4"}));
    // The best bid writes level 1 too.
    Feed(item, "a11Ff10C");
    EXPECT_EQ(BookRow(0)[2], QStringLiteral("10,3"));
    EXPECT_EQ(item->bestBid, 10.3);
    EXPECT_GT(CellContrast(Book(), 0, 2), 3.0);
}

TEST_F(DetailsPaneTest, TheValuesTakeWhatTheyNeedAndTheBookTheRest) {
    ShowBook = true;
    Show("12B=BTP");  // 21 values, a book of five levels with six columns
    const int rows = Values()->model()->rowCount();
    auto lastRowShown = [](QTableView* view) {
        const int count = view->model()->rowCount();
        const QRect last = view->visualRect(view->model()->index(count - 1, 0));
        return last.isValid() && last.bottom() < view->viewport()->height();
    };
    auto bookWithinWidth = [this] {
        int total = 0;
        for (int c = 0; c < Book()->horizontalHeader()->count(); ++c) {
            total += Book()->horizontalHeader()->sectionSize(c);
        }
        return total;
    };
    const QFontMetrics metrics = Values()->fontMetrics();
    int longestLabel = 0;
    for (const QString& label : Labels()) {
        longestLabel = std::max(longestLabel, metrics.horizontalAdvance(label));
    }

    for (const QSize size : {QSize(1024, 900), QSize(240, 320), QSize(600, 700)}) {
        window_->resize(size);
        Settle();
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        ASSERT_EQ(pane_->size(), size);
        // The book's levels are never cut off, nor its ask side: its columns share its width.
        EXPECT_TRUE(lastRowShown(Book()));
        EXPECT_EQ(bookWithinWidth(), Book()->viewport()->width());
        EXPECT_FALSE(Book()->verticalScrollBar()->isVisible());
        EXPECT_EQ(Book()->geometry().bottom(), pane_->height() - 1);
        // The labels read whole; the values take the rest of the width.
        EXPECT_GT(Values()->columnWidth(0), longestLabel);
        EXPECT_EQ(Values()->columnWidth(0) + Values()->columnWidth(1),
                  Values()->viewport()->width());
        // Rows of one height.
        EXPECT_EQ(Values()->rowHeight(0), Values()->rowHeight(rows - 1));
        EXPECT_GE(Values()->rowHeight(0), metrics.height());
        if (size.height() >= 700) {
            // Room for everything: every value in view without scrolling, the values exactly as
            // tall as their rows, the book below them taking what is left.
            EXPECT_TRUE(lastRowShown(Values()));
            EXPECT_FALSE(Values()->verticalScrollBar()->isVisible());
            EXPECT_LT(Values()->viewport()->height() - rows * Values()->rowHeight(0),
                      Values()->rowHeight(0));
            EXPECT_GT(Book()->height(), Book()->sizeHint().height());
        } else {
            // Short: the values scroll, keeping a few rows in view.
            EXPECT_TRUE(Values()->verticalScrollBar()->isVisible());
            EXPECT_GE(Values()->viewport()->height(), 3 * Values()->rowHeight(0));
        }
    }
    // With order counts the counts are narrower than the quantities once there is room.
    window_->resize(900, 700);
    Settle();
    EXPECT_LT(Book()->columnWidth(0), Book()->columnWidth(1));
    EXPECT_EQ(bookWithinWidth(), Book()->viewport()->width());
    // Narrower than the book's texts: every column keeps a part, the ask side stays in view.
    window_->resize(150, 320);
    Settle();
    EXPECT_EQ(bookWithinWidth(), Book()->viewport()->width());
    for (int c = 0; c < Book()->horizontalHeader()->count(); ++c) {
        EXPECT_GT(Book()->columnWidth(c), 0) << c;
    }
}

TEST_F(DetailsPaneTest, AClickAnywhereOrAKeyAsksForTheMenu) {
    window_->resize(400, 800);
    Show("11F=AZIONE");  // one book row, with room below it
    for (QTableView* view : {Values(), Book()}) {
        SCOPED_TRACE(view->objectName().toStdString());
        QWidget* viewport = view->viewport();
        const int lastRow = view->model()->rowCount() - 1;
        // The bottom of the table: on the last row of the values (as tall as their rows), below
        // the book's only row.
        const QPoint below(10, viewport->height() - 3);
        if (view == Book()) {
            ASSERT_GT(below.y(), view->visualRect(view->model()->index(lastRow, 0)).bottom());
        }
        for (const QPoint at : {QPoint(5, 5), below}) {
            menus_.clear();
            QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &press);
            QApplication::sendEvent(viewport, &release);
            EXPECT_EQ(menus_, (std::vector<QPoint>{viewport->mapToGlobal(at)}));
        }
        // A right click asks once too.
        menus_.clear();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, below, viewport->mapToGlobal(below));
        QApplication::sendEvent(viewport, &rightClick);
        EXPECT_EQ(menus_, (std::vector<QPoint>{viewport->mapToGlobal(below)}));

        // The keys ask at the lower left of the current row.
        view->setFocus();
        view->setCurrentIndex(view->model()->index(lastRow, 0));
        const QPoint corner =
            viewport->mapToGlobal(QPoint(0, view->visualRect(view->currentIndex()).bottom()));
        const struct {
            int key;
            Qt::KeyboardModifiers modifiers;
        } asking[] = {{Qt::Key_Return, Qt::NoModifier},
                      {Qt::Key_Enter, Qt::KeypadModifier},
                      {Qt::Key_Space, Qt::NoModifier},
                      {Qt::Key_Menu, Qt::NoModifier},
                      {Qt::Key_F10, Qt::ShiftModifier}};
        for (const auto& k : asking) {
            menus_.clear();
            QKeyEvent key(QEvent::KeyPress, k.key, k.modifiers);
            QApplication::sendEvent(view, &key);
            EXPECT_EQ(menus_, (std::vector<QPoint>{corner})) << k.key;
        }
        // A context menu event that follows the Menu key asks no second time.
        menus_.clear();
        QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
        QApplication::sendEvent(view, &menuKey);
        QContextMenuEvent fromKey(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                  viewport->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(view, &fromKey);
        EXPECT_EQ(menus_.size(), 1u);

        // The window's keys pass on: no shortcut is overridden, the press reaches the window (from
        // a value too, where Alt+Left might have moved to the label).
        view->setCurrentIndex(view->model()->index(0, 1));
        menus_.clear();
        window_->keys.clear();
        const struct {
            int key;
            Qt::KeyboardModifiers modifiers;
        } passing[] = {{Qt::Key_Escape, Qt::NoModifier},
                       {Qt::Key_Left, Qt::AltModifier},
                       {Qt::Key_Backspace, Qt::NoModifier}};
        std::vector<int> expected;
        for (const auto& k : passing) {
            QKeyEvent shortcut(QEvent::ShortcutOverride, k.key, k.modifiers);
            shortcut.ignore();
            QApplication::sendEvent(view, &shortcut);
            EXPECT_FALSE(shortcut.isAccepted()) << k.key;
            QKeyEvent key(QEvent::KeyPress, k.key, k.modifiers);
            QApplication::sendEvent(view, &key);
            expected.push_back(k.key | static_cast<int>(k.modifiers));
        }
        EXPECT_EQ(window_->keys, expected);
        EXPECT_TRUE(menus_.empty());
    }
}

TEST_F(DetailsPaneTest, StalePricesTellWhenTheLastQuoteCameUntilLiveAgain) {
    ShowBook = true;
    // Kept while nothing is shown, applied to the next instrument.
    constexpr std::uint32_t kNow = 500'000'000;
    platform::SetTickCountForTesting(kNow);
    pane_->SetStale(true, kNow - 5000);
    EXPECT_FALSE(Status()->isVisible());
    Instrument* item = Show("11F=AZIONE");
    Feed(item, "a11Fr12E");
    ASSERT_TRUE(Status()->isVisible());
    const platform::SystemTime at = platform::GetLocalTime(5000);
    const QString minute = QStringLiteral("Aggiornato %1:%2")
                               .arg(at.hour, 2, 10, QLatin1Char('0'))
                               .arg(at.minute, 2, 10, QLatin1Char('0'));
    // Within a second of it: the clock may tick between the two readings.
    EXPECT_EQ(Status()->text().size(), minute.size() + 3);
    EXPECT_TRUE(Status()->text().startsWith(minute)) << Status()->text().toStdString();

    // Two days ago: the date before the time.
    constexpr std::uint32_t kTwoDays = 2 * 24 * 3600 * 1000;
    pane_->SetStale(true, kNow - kTwoDays);
    const platform::SystemTime then = platform::GetLocalTime(kTwoDays);
    const QString date = QStringLiteral("Aggiornato %1/%2/%3 ")
                             .arg(then.day, 2, 10, QLatin1Char('0'))
                             .arg(then.month, 2, 10, QLatin1Char('0'))
                             .arg(then.year);
    EXPECT_TRUE(Status()->text().startsWith(date)) << Status()->text().toStdString();
    EXPECT_EQ(Status()->text().size(), date.size() + 8);

    // Live again: the line goes, the values stay.
    pane_->SetStale(false, kNow);
    EXPECT_FALSE(Status()->isVisible());
    EXPECT_EQ(ValueOf(QStringLiteral("Ultimo prezzo")), QStringLiteral("12,5"));
    EXPECT_EQ(ValueOf(QStringLiteral("Nome")), QStringLiteral("Azione"));
}

TEST_F(DetailsPaneTest, AStaleInstrumentWhoseValuesNeverCameShowsNoPrices) {
    ShowBook = true;
    pane_->SetStale(true, std::nullopt);
    Show("11F=AZIONE");
    EXPECT_EQ(Status()->text(), QStringLiteral("Nessun dato"));
    EXPECT_TRUE(Status()->isVisible());
    for (int row = 0; row < Book()->model()->rowCount(); ++row) {
        EXPECT_EQ(BookRow(row), (QStringList{"", "", "", "", "", ""})) << row;
    }
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(CellContrast(Book(), 0, column), 1.0) << column;
    }
    EXPECT_EQ(ValueOf(QStringLiteral("Ultimo prezzo")), QString());
    EXPECT_EQ(ValueOf(QStringLiteral("Nome")), QStringLiteral("Azione"));

    // A book that came shows, stale as it is.
    pane_->DetailsBook()[0] = {10.5, 1500, 3, 10.75, 2000, 4};
    pane_->RefreshDetailsField(kFieldBook);
    EXPECT_EQ(BookRow(0), (QStringList{"3", "1500", "10,5", "10,75", "2000", "4"}));
    EXPECT_EQ(BookRow(1), (QStringList{"0", "---", "0", "0", "---", "0"}));

    // Live, a book just shown reads as the feed's first texts.
    pane_->SetStale(false, std::nullopt);
    Show("11G=AZIONE DUE");
    EXPECT_EQ(BookRow(0), (QStringList{"0", "---", "0", "0", "---", "0"}));
    EXPECT_FALSE(Status()->isVisible());
}

class DetailsPaneLookTest : public DetailsPaneTest,
                            public ::testing::WithParamInterface<simtest::DesktopPalette> {};

TEST_P(DetailsPaneLookTest, StalePricesAreGreyAndStayReadable) {
    window_->setPalette(GetParam().make());
    ShowBook = true;
    Instrument* item = Show("11F=AZIONE");
    Feed(item, "a11Fr12Ej10ER500TRSNU");
    const int last = RowOf(QStringLiteral("Ultimo prezzo"));
    const double liveValue = CellContrast(Values(), last, 1);
    const double liveBook = CellContrast(Book(), 0, 2);
    EXPECT_GE(liveValue, 4.5);
    EXPECT_GE(liveBook, 4.5);

    // Stale in the window's palette of the moment, also when the palette changes meanwhile.
    window_->setPalette(simtest::LightPalette());
    pane_->SetStale(true, platform::GetTickCount());
    window_->setPalette(GetParam().make());
    Settle();
    const double staleValue = CellContrast(Values(), last, 1);
    const double staleBook = CellContrast(Book(), 0, 2);
    EXPECT_GE(staleValue, 4.5);
    EXPECT_GE(staleBook, 4.5);
    EXPECT_LT(staleValue, liveValue - 0.5);
    EXPECT_LT(staleBook, liveBook - 0.5);
    EXPECT_GE(WidgetContrast(Status()), 4.5);
    ASSERT_TRUE(simtest::SaveScreenshot(
        window_.get(), (std::string("details-stale-") + GetParam().name + ".png").c_str()));

    pane_->SetStale(false, std::nullopt);
    Settle();
    EXPECT_NEAR(CellContrast(Values(), last, 1), liveValue, 0.01);
    EXPECT_NEAR(CellContrast(Book(), 0, 2), liveBook, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Palettes, DetailsPaneLookTest,
                         ::testing::ValuesIn(simtest::kDesktopPalettes), simtest::PaletteName);

}  // namespace
