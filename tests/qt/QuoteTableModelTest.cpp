// The quote list's model: refills from the table (columns, title, rows dropped), rows by code,
// quote lines into the cells and the details, the changes announced once per frame, the fade of
// the rows a view names, and stale prices.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <vector>

#include "feed/DetailsField.h"
#include "feed/QuoteLineParser.h"
#include "tests/qt/QuoteListFixture.h"
#include "ui/QuoteDetailsTarget.h"

namespace {

using quotetest::Items;
using Model = QuoteTableModel;

// The details pane as the model sees it: the instrument shown, its book, the fields refreshed.
class RecordingDetails final : public QuoteDetailsTarget {
public:
    Instrument* DetailsInstrument() override { return shown; }
    BookLevel* DetailsBook() override { return shown != nullptr ? book : nullptr; }
    void RefreshDetailsField(int fieldId) override { refreshed.push_back(fieldId); }

    Instrument* shown = nullptr;
    BookLevel book[kBookLevels] = {};
    std::vector<int> refreshed;
};

// One dataChanged as a model announced it.
struct Announcement {
    int top, left, bottom, right;
    QList<int> roles;
    friend bool operator==(const Announcement&, const Announcement&) = default;
};

class QuoteTableModelTest : public quotetest::QuoteListFixture {
protected:
    void SetUp() override {
        QuoteListFixture::SetUp();
        QObject::connect(
            model.get(), &QAbstractItemModel::dataChanged, &listening,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                announced.push_back({from.row(), from.column(), to.row(), to.column(), roles});
            });
    }

    QString Text(int row, int column) const {
        return model->data(model->index(row, column)).toString();
    }
    void Apply(const char* line, QuoteDetailsTarget* details = nullptr) {
        model->ApplyQuoteLine(line, -1, details);
    }

    QObject listening;
    std::vector<Announcement> announced;
};

TEST_F(QuoteTableModelTest, RefillShowsFourColumnsAndOneRowPerInstrumentInTableOrder) {
    bool hookRan = false;
    model->SetRefillHook([&hookRan] { hookRan = true; });
    EXPECT_FALSE(model->IsFadeTimerRunning());
    ShowTable({"B1=SECONDA BANCA", "A1=PRIMA SPA"}, "S&P/MIB");
    EXPECT_TRUE(hookRan);
    EXPECT_TRUE(model->IsFadeTimerRunning());
    // Every column the list can show; the first four are those of old.
    ASSERT_EQ(model->columnCount(), kQuoteColumnCount);
    const struct {
        int column;
        QString header;
        QString tip;
        Qt::Alignment alignment;
    } columns[] = {{0, "S&P/MIB", "S&P/MIB", Qt::AlignLeft},
                   {1, "%", "Variaz. %", Qt::AlignRight},
                   {2, " ", "Tendenza", Qt::AlignHCenter},
                   {3, "Last", "Ultimo prezzo", Qt::AlignRight},
                   {kColumnCode, "Codice", "Codice", Qt::AlignLeft},
                   {kColumnBid, "Acq", "Migliore Acq.", Qt::AlignRight},
                   {kColumnPhase, "Fase/Stato", "Fase/Stato", Qt::AlignLeft}};
    for (const auto& expected : columns) {
        const int c = expected.column;
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), expected.header) << c;
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), expected.tip)
            << c;
        EXPECT_EQ(model->data(model->index(0, c), Qt::TextAlignmentRole).toInt(),
                  static_cast<int>(expected.alignment | Qt::AlignVCenter))
            << c;
    }
    // The table sorted by name, the names title-cased.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(Text(0, 0), "Prima Spa");
    EXPECT_EQ(Text(1, 0), "Seconda Banca");
    EXPECT_EQ(model->InstrumentAt(0), tables->CurrentTable().ObjectAt(0));
    EXPECT_EQ(model->InstrumentAt(1), tables->CurrentTable().ObjectAt(1));
    EXPECT_EQ(model->InstrumentAt(2), nullptr);
    EXPECT_EQ(model->InstrumentAt(-1), nullptr);
    EXPECT_EQ(model->data(model->index(1, 0), Model::kInstrumentRole).value<void*>(),
              tables->CurrentTable().ObjectAt(1));
    // The code is there at once; every value waits for the feed.
    EXPECT_EQ(Text(0, kColumnCode), "A1");
    for (int c = 1; c < kQuoteColumnCount; ++c) {
        EXPECT_EQ(Text(0, c), c == kColumnCode ? "A1" : "") << c;
    }
}

TEST_F(QuoteTableModelTest, ARefillReplacesTheTitleAndDropsTheTextsOfTheValues) {
    ShowTable({"A=One", "B=Two"}, "Old");
    Apply("aAr12Cp1B");
    EXPECT_EQ(Text(0, Model::kLastColumn), "12,3");
    EXPECT_EQ(Text(0, Model::kPercentColumn), "+1,20");
    EXPECT_EQ(Text(0, Model::kTrendColumn), "+");

    // The same Instruments again: their values stay, their texts wait for the feed.
    model->Refill("I Miei Titoli");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "I Miei Titoli");
    for (int c = 1; c < 4; ++c) {
        EXPECT_EQ(Text(0, c), "") << c;
    }
    // An empty table: the columns, no row, the fade timer running.
    ShowTable({}, "Vuota");
    EXPECT_EQ(model->columnCount(), kQuoteColumnCount);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Vuota");
    EXPECT_TRUE(model->IsFadeTimerRunning());
    ShowTable({"C=Three"}, "New");
    EXPECT_EQ(Text(0, 0), "Three");
    EXPECT_EQ(Text(0, Model::kLastColumn), "");
}

TEST_F(QuoteTableModelTest, AChangeOfTheTableDropsTheRowsUntilTheRefill) {
    ShowTable({"A=One", "B=Two"});
    int resets = 0;
    QObject::connect(model.get(), &QAbstractItemModel::modelAboutToBeReset, &listening,
                     [&] { ++resets; });
    quotetest::AddTable("Other", {"C=Three"});
    ASSERT_TRUE(tables->SelectTable(1));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->RowOfCode("A"), -1);
    Apply("aAr5");  // the old rows' Instruments are gone: nothing may reach them
    EXPECT_TRUE(announced.empty());
    model->Refill("Other");
    EXPECT_EQ(model->RowOfCode("C"), 0);
}

TEST_F(QuoteTableModelTest, RowOfCodeMatchesCodesExactlyAndFindsTheFirstOfTwins) {
    // Sorted by name: Lower, Other, Twin, Upper.
    ShowTable({"abc=Lower", "ABC=Upper", "X1=Other", "ABC=Twin"});
    const struct {
        const char* code;
        int row;
    } cases[] = {{"ABC", 2}, {"abc", 0}, {"Abc", -1}, {"X1", 1}, {"X", -1}, {"X12", -1}, {"", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(model->RowOfCode(c.code), c.row) << c.code;
    }
    // Many rows: each is found, by its own code only.
    Items many;
    for (int i = 0; i < 5000; ++i) {
        many.push_back("C" + std::to_string(i) + "=N" + std::to_string(100000 + i));
    }
    ShowTable(many);
    for (int i = 0; i < 5000; i += 7) {
        const int row = model->RowOfCode("C" + std::to_string(i));
        ASSERT_GE(row, 0) << i;
        EXPECT_STREQ(model->InstrumentAt(row)->Code(), ("C" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(model->RowOfCode("C5000"), -1);
}

TEST_F(QuoteTableModelTest, QuoteLinesWriteTheirInstrumentsCellsAndTheDetailsOfTheSameCode) {
    ShowTable({"A1=Alfa", "B2=Beta", "C3=Gamma"});
    Instrument& beta = *model->InstrumentAt(1);
    beta.changeBase = 10;
    RecordingDetails details;
    details.shown = &beta;

    Apply("aB2r12Cq1B", &details);
    EXPECT_DOUBLE_EQ(beta.lastPrice, 12.3);
    EXPECT_EQ(beta.trend, '+');
    EXPECT_EQ(beta.fadeStep, kFadeSteps);
    EXPECT_NEAR(beta.netChange, 2.3, 1e-9);
    EXPECT_DOUBLE_EQ(beta.percentChange, -1.2);
    EXPECT_EQ(Text(1, Model::kTrendColumn), "+");
    EXPECT_EQ(Text(1, Model::kLastColumn), "12,3");
    EXPECT_EQ(Text(1, Model::kPercentColumn), "-1,20");
    EXPECT_EQ(details.refreshed, (std::vector<int>{kFieldLastPrice, kFieldTrend, kFieldNetChange,
                                                   kFieldPercentChange}));

    // Another row's best prices and book (rows subscribed in full bring them) are its own:
    // they neither reach the details' book nor refresh a field; the details' own do.
    details.refreshed.clear();
    Apply("aA1f5Bk1Q1Q1Q1Q1", &details);
    EXPECT_DOUBLE_EQ(model->InstrumentAt(0)->bestBid, 1);
    EXPECT_EQ(Text(0, kColumnBid), "1");
    EXPECT_DOUBLE_EQ(details.book[0].bidPrice, 0);
    EXPECT_DOUBLE_EQ(details.book[1].bidPrice, 0);
    EXPECT_TRUE(details.refreshed.empty());
    Apply("aB2f5Bk6Q1Q1Q1Q1", &details);
    EXPECT_DOUBLE_EQ(details.book[0].bidPrice, 6);
    EXPECT_DOUBLE_EQ(details.book[1].bidPrice, 5);
    EXPECT_EQ(Text(1, kColumnBid), "6");
    // Two "a" records update two rows in turn.
    Apply("aA1t3aC3s4");
    EXPECT_EQ(Text(0, Model::kLastColumn), "3");
    EXPECT_EQ(model->InstrumentAt(0)->trend, '-');
    EXPECT_EQ(Text(2, Model::kLastColumn), "4");

    // A code no row shows, a too long one, and a line without a name change nothing.
    Apply("aZZr99aB2");
    Apply(("a" + std::string(40, 'B') + "r1").c_str());
    Apply("r77");
    EXPECT_DOUBLE_EQ(beta.lastPrice, 12.3);
    EXPECT_EQ(Text(1, Model::kLastColumn), "12,3");
    // The length ends the line: the rest is not read.
    model->ApplyQuoteLine("aB2r7r8", 5, nullptr);
    EXPECT_DOUBLE_EQ(beta.lastPrice, 7);
}

TEST_F(QuoteTableModelTest, ChangedCellsAreAnnouncedAtMostOncePerFrameAndAtOnceAfterAPause) {
    ShowTable({"A1=Alfa", "B2=Beta", "C3=Gamma"});
    announced.clear();
    QElapsedTimer clock;
    clock.start();
    Apply("aA1r1");
    // The first change after a quiet time: announced at once, the trend and price cells and the
    // net change that follows the price.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].top, 0);
    EXPECT_EQ(announced[0].left, Model::kTrendColumn);
    EXPECT_EQ(announced[0].right, kColumnNetChange);
    EXPECT_TRUE(announced[0].roles.contains(Model::kSortKeyRole));

    // Within the frame: the values are there at once, the announcement waits for its end.
    Apply("aC3p2");
    Apply("aA1r2");
    const qint64 gathered = clock.elapsed();
    EXPECT_EQ(Text(2, Model::kPercentColumn), "+2,00");
    if (gathered < Model::kAnnounceIntervalMs) {
        EXPECT_EQ(announced.size(), 1u);
    }
    quotetest::Pump(2 * Model::kAnnounceIntervalMs);
    ASSERT_EQ(announced.size(), 2u);
    // Rows 0 and 2 as one range, from "%" to the net change.
    EXPECT_EQ(announced[1],
              (Announcement{0, Model::kPercentColumn, 2, kColumnNetChange, announced[0].roles}));
    // Nothing more: every change was announced once.
    quotetest::Pump(2 * Model::kAnnounceIntervalMs);
    EXPECT_EQ(announced.size(), 2u);
}

TEST_F(QuoteTableModelTest, AFadeStepLowersOnlyTheGivenFadingRowsAndAnnouncesTheirTwoCells) {
    ShowTable({"A1=Alfa", "B2=Beta", "C3=Gamma", "D4=Delta"});
    Apply("aA1r1aC3r1aD4r1");
    model->InstrumentAt(2)->fadeStep = 1;
    quotetest::Pump(2 * Model::kAnnounceIntervalMs);
    announced.clear();
    model->FadeTick({0, 1, 2, 7, -1});
    EXPECT_EQ(model->InstrumentAt(0)->fadeStep, kFadeSteps - 1);
    EXPECT_EQ(model->InstrumentAt(1)->fadeStep, 0);
    EXPECT_EQ(model->InstrumentAt(2)->fadeStep, 0);
    EXPECT_EQ(model->InstrumentAt(3)->fadeStep, kFadeSteps);  // not given: out of view
    const QList<int> roles{Model::kFadeStepRole, Qt::BackgroundRole};
    EXPECT_EQ(
        announced,
        (std::vector<Announcement>{
            {0, 2, 0, 2, roles}, {0, 3, 0, 3, roles}, {2, 2, 2, 2, roles}, {2, 3, 2, 3, roles}}));
    // Within the frame of a quote, the steps wait for its end and come with it; faded out,
    // a row has nothing more to announce.
    quotetest::Pump(2 * Model::kAnnounceIntervalMs);
    announced.clear();
    model->ApplyQuoteLine("aB2s3", -1, nullptr);
    model->FadeTick({0, 1, 2});
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_EQ(model->InstrumentAt(0)->fadeStep, kFadeSteps - 2);
    EXPECT_EQ(model->InstrumentAt(1)->fadeStep, kFadeSteps - 1);
    quotetest::Pump(2 * Model::kAnnounceIntervalMs);
    EXPECT_EQ(announced.size(), 5u);
    announced.clear();
    model->FadeTick({2});
    quotetest::Pump(2 * Model::kAnnounceIntervalMs);
    EXPECT_TRUE(announced.empty());
}

TEST_F(QuoteTableModelTest, StalePricesAreAnnouncedForEveryRowOnceWhenTheyChange) {
    ShowTable({"A1=Alfa", "B2=Beta"});
    announced.clear();
    model->SetStale(true);
    model->SetStale(true);
    EXPECT_TRUE(model->IsStale());
    EXPECT_TRUE(model->data(model->index(1, 3), Model::kStaleRole).toBool());
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].top, 0);
    EXPECT_EQ(announced[0].bottom, 1);
    EXPECT_EQ(announced[0].right, kQuoteColumnCount - 1);
    model->SetStale(false);
    EXPECT_EQ(announced.size(), 2u);
}

}  // namespace
