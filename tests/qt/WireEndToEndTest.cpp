// End to end: the real program offscreen against lirnato-sim as a separate
// process whose feed takes every form the wire allows (several instruments in one line, every
// spelling of a number, shortened books, every phase and extended sub-code, records to ignore,
// every line end, tables inside a REFRESH block and later, search items with and without a market
// and items to skip), and the malformed-input cycle. The simulator logs what it sent; the tests'
// independent reader (tests/sim/SimTestSupport.h) makes of it what the cells, the details view,
// the book, the tables and the search results must show (read from the views' models as they show
// them), and the program's echo replies show how
// it handled each malformed item. Synchronisation is by echo: the program answers an ECHO only
// after every line before it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "feed/DetailsField.h"
#include "feed/FeedDispatcher.h"
#include "feed/QuoteLineParser.h"
#include "platform/CodePage.h"
#include "platform/Documents.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SessionCommands.h"
#include "session/SettingsStore.h"
#include "sim/Market.h"
#include "tests/qt/DialogDriver.h"
#include "tests/qt/ProgramTest.h"
#include "tests/sim/SimTestSupport.h"
#include "ui/BookModel.h"
#include "ui/CommandActions.h"
#include "ui/DetailsModel.h"
#include "ui/DetailsPane.h"
#include "ui/MainWindow.h"
#include "ui/QuoteTableModel.h"
#include "ui/SearchResultsModel.h"
#include "ui/Tables.h"

namespace {

using platform::MultiByteToWide;
using simtest::Button;
using simtest::CellText;
using simtest::LogRecord;
using simtest::ModelInstrument;
using simtest::PumpUntil;
using simtest::QuoteModel;
using simtest::RowCount;
using simtest::RowInstrument;
using simtest::Window;

// The details' values and book as their views show them.
QTableView* DetailsValues() {
    return qobject_cast<QTableView*>(simtest::FindInWindow(QStringLiteral("detailsValues")));
}
QTableView* DetailsBookView() {
    return qobject_cast<QTableView*>(simtest::FindInWindow(QStringLiteral("detailsBook")));
}

std::u16string Shown(const QModelIndex& index) {
    return index.data(Qt::DisplayRole).toString().toStdU16String();
}

std::u16string Price(double value) {
    return FormatNumber(value, kShowZero, -1);
}

std::u16string Change(double value, int decimals) {
    return FormatNumber(value, kShowZero | kShowPlus, decimals);
}

// The text the details view gives a field of the model's instrument, as its rows show it.
std::u16string DetailsExpected(int field, const ModelInstrument& m) {
    switch (field) {
        case kFieldLastPrice:
            return Price(m.lastPrice);
        case kFieldTrend:
            return m.trend == '+'   ? u"Aumento"
                   : m.trend == '-' ? u"Diminuzione"
                   : m.trend == '=' ? u"Stabile"
                                    : u"";
        case kFieldTradeTime: {
            char text[16];
            std::snprintf(text, sizeof text, "%02d:%02d:%02d",
                          static_cast<unsigned char>(m.tradeTime[0]) - 64,
                          static_cast<unsigned char>(m.tradeTime[1]) - 64,
                          static_cast<unsigned char>(m.tradeTime[2]) - 64);
            return MultiByteToWide(text);
        }
        case kFieldLastQuantity:
            return Price(m.lastQuantity);
        case kFieldPhase:
            return MultiByteToWide(m.phaseText);
        case kFieldPercentChange:
            return Change(m.percentChange, 2);
        case kFieldNetChange:
            return Change(m.netChange, -1);
        case kFieldOpen:
            return Price(m.openPrice);
        case kFieldLow:
            return Price(m.lowPrice);
        case kFieldHigh:
            return Price(m.highPrice);
        case kFieldTotalVolume:
            return Price(m.totalVolume);
        case kFieldTradeCount:
            return Price(m.tradeCount);
        case kFieldTurnover:
            return Price(m.turnover);
        case kFieldOfficialPrice:
            return Price(m.officialPrice);
        case kFieldReferencePrice:
            return Price(m.referencePrice);
        case kFieldControlPrice:
            return Price(m.controlPrice);
        case kFieldClosingPrice:
            return Price(m.closingPrice);
        case kFieldNextOpening:
            return Price(m.nextOpening);
        case kFieldOpenPositions:
            return Price(m.openPositions);
        case kFieldPriceDate:
            return MultiByteToWide(m.priceDate);
        default:
            return u"";
    }
}

// The records that fill a details field.
std::set<std::string> RecordsOf(int field) {
    switch (field) {
        case kFieldLastPrice:
        case kFieldTrend:
            return {"r", "s", "t", "u"};
        case kFieldTradeTime:
            return {"b"};
        case kFieldLastQuantity:
            return {"d"};
        case kFieldPhase:
            return {"v"};
        case kFieldPercentChange:
            return {"p", "q"};
        case kFieldNetChange:
            return {"l", "r", "s", "t", "u"};
        case kFieldOpen:
            return {"n"};
        case kFieldLow:
        case kFieldHigh:
            return {"m"};
        case kFieldTotalVolume:
            return {"c"};
        case kFieldTradeCount:
        case kFieldTurnover:
            return {"e"};
        case kFieldOfficialPrice:
            return {"wU", "wV"};
        case kFieldReferencePrice:
            return {"wR"};
        case kFieldControlPrice:
            return {"wK"};
        case kFieldClosingPrice:
            return {"wC"};
        case kFieldNextOpening:
            return {"wA"};
        case kFieldOpenPositions:
            return {"wB"};
        case kFieldPriceDate:
            return {"wD"};
        default:
            return {};
    }
}

class WireEndToEndTest : public simtest::ProgramTest {
protected:
    WireEndToEndTest() : ProgramTest("lirnato-wire") {}

    // lirnato-sim with these forms, a share of compressed lines and the log of what it sent, and
    // the program with the simulator as its access server.
    void Start(const std::string& forms, int rate = 200) {
        StartSimulator(rate, {"--forms", forms, "--log-sent", "--compress", "30"});
        if (HasFatalFailure()) {
            return;
        }
        StartProgram(simulator_.Ports().access);
    }

    // Logs in as "Login..." and its OK would, and waits until that login has run (a new ticket)
    // and My Securities shows its rows.
    void LogIn(const char* account, int rows = 1) {
        const std::string before = Ticket;
        const std::size_t logins = Commands("access").size();
        std::strcpy(UserName, account);
        std::strcpy(Password, account);
        ASSERT_TRUE(PostLogin());
        ASSERT_TRUE(PumpUntil(
            [&] {
                return Commands("access").size() > logins && before != Ticket && IsConnected &&
                       !SessionBusy && simtest::MySecuritiesShown(rows);
            },
            20'000));
        // The new session's handshake has been answered.
        ASSERT_TRUE(PumpUntil([&] {
            const std::vector<std::string> sent = LastConnection("data");
            return std::find(sent.begin(), sent.end(), "ECHO START-MARKER") != sent.end();
        }));
    }

    // My Securities of these market instruments, as the program keeps it.
    void WriteMySecurities(const std::vector<const sim::InstrumentDef*>& instruments) {
        std::ofstream file(platform::MapDeviceFileName(kMySecuritiesFile), std::ios::binary);
        for (const sim::InstrumentDef* def : instruments) {
            file << def->code << "=" << def->name << "\n";
        }
    }

    std::string MySecuritiesText() const {
        std::ifstream file(platform::MapDeviceFileName(kMySecuritiesFile), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The connection of the program's data session: the one that sent the data server's last
    // command.
    std::uint64_t SessionConnection() const {
        const std::vector<simtest::LoggedCommand> data = Commands("data");
        return data.empty() ? 0 : static_cast<std::uint64_t>(data.back().connection);
    }

    // Waits until the program has handled everything the feed sent before: the simulator sends
    // an ECHO of a new label, which the program answers after every earlier line.
    void Synchronise() {
        const std::string label = "SYNC-" + std::to_string(++syncs_);
        ASSERT_TRUE(Control("ECHO " + label));
        ASSERT_TRUE(PumpUntil([&] { return Logged("data", label); }, 15'000)) << label;
    }

    // The session's records of one kind ("sent" or "cycle"), in order.
    std::vector<LogRecord> Records(const std::string& server) const {
        const std::uint64_t connection = SessionConnection();
        std::vector<LogRecord> found;
        for (LogRecord& record : simtest::ReadLog(LogPath().string())) {
            if (record.server == server && record.connection == connection) {
                found.push_back(std::move(record));
            }
        }
        return found;
    }

    // The texts the feed sent the session after the echo of synchronisation from (0: from the
    // start) up to the echo of synchronisation to.
    std::vector<std::string> SentBetween(int from, int to) const {
        std::vector<std::string> texts;
        bool inside = from == 0;
        for (const LogRecord& record : Records("sent")) {
            if (record.text == "ECHO SYNC-" + std::to_string(to)) {
                break;
            }
            if (inside) {
                texts.push_back(record.text);
            }
            inside |= record.text == "ECHO SYNC-" + std::to_string(from);
        }
        return texts;
    }

    // The quote lines sent so far that name code.
    int QuoteLinesFor(const std::string& code) const {
        int count = 0;
        for (const LogRecord& record : Records("sent")) {
            count += !record.text.empty() && record.text[0] == 'a' &&
                     record.text.find("a" + code) != std::string::npos;
        }
        return count;
    }

    static std::vector<std::string> RowCodes() {
        std::vector<std::string> codes;
        for (int row = 0; row < RowCount(); ++row) {
            codes.emplace_back(RowInstrument(row)->Code());
        }
        return codes;
    }

    // The reading of the lines for the rows' instruments.
    static QuoteModel ModelOf(const std::vector<std::string>& lines) {
        return Read(QuoteModel(RowCodes()), lines);
    }

    // The reading of the lines for the details' instrument alone: its book is what the details
    // show. The rows beside the details (a wide window) keep their subscription, and their book
    // records are no business of the details.
    static QuoteModel DetailsModelOf(const std::vector<std::string>& lines,
                                     const std::string& code) {
        return Read(QuoteModel({code}, code), lines);
    }

    static QuoteModel Read(QuoteModel model, const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            if (!line.empty() && line[0] == 'a') {
                model.Apply(line);
            }
        }
        return model;
    }

    // Every row's Instrument and cells hold what the model makes of the lines.
    static void ExpectRowsShow(const QuoteModel& model) {
        for (int row = 0; row < RowCount(); ++row) {
            const Instrument* instrument = RowInstrument(row);
            const ModelInstrument* m = model.Find(instrument->Code());
            ASSERT_NE(m, nullptr);
            SCOPED_TRACE(instrument->Code());
            EXPECT_EQ(instrument->lastPrice, m->lastPrice);
            EXPECT_EQ(instrument->percentChange, m->percentChange);
            EXPECT_EQ(instrument->netChange, m->netChange);
            EXPECT_EQ(instrument->lastQuantity, m->lastQuantity);
            EXPECT_EQ(instrument->totalVolume, m->totalVolume);
            EXPECT_EQ(std::string(instrument->WebCode()), m->webCode);
            const bool priced = m->trend != 0;
            EXPECT_TRUE(priced);
            EXPECT_EQ(CellText(row, QuoteTableModel::kLastColumn).toStdU16String(),
                      priced ? Price(m->lastPrice) : u"");
            EXPECT_EQ(CellText(row, QuoteTableModel::kTrendColumn).toStdU16String(),
                      priced ? std::u16string(1, static_cast<char16_t>(m->trend)) : u"");
            EXPECT_EQ(CellText(row, QuoteTableModel::kPercentColumn).toStdU16String(),
                      Change(m->percentChange, 2));
        }
    }

    // The details view's rows and book hold what the lines since it opened say: a row whose
    // field no record filled since then is empty.
    static void ExpectDetailsShow(const ModelInstrument& all, const QuoteModel& sinceOpened,
                                  const std::string& code) {
        const ModelInstrument* opened = sinceOpened.Find(code);
        ASSERT_NE(opened, nullptr);
        const Instrument* shown = Window()->Details().Shown();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->lastPrice, all.lastPrice);
        EXPECT_EQ(shown->officialPrice, all.officialPrice);
        EXPECT_EQ(shown->turnover, all.turnover);
        QTableView* values = DetailsValues();
        ASSERT_NE(values, nullptr);
        const QAbstractItemModel* rows = values->model();
        int filled = 0;
        for (int row = 0; row < rows->rowCount(); ++row) {
            const int field = rows->index(row, DetailsModel::kValueColumn)
                                  .data(DetailsModel::kFieldIdRole)
                                  .toInt();
            if (field == kFieldName) {
                continue;
            }
            const std::set<std::string> records = RecordsOf(field);
            const bool arrived =
                std::any_of(records.begin(), records.end(),
                            [&](const std::string& r) { return opened->changed.count(r) != 0; });
            SCOPED_TRACE("field " + std::to_string(field));
            EXPECT_EQ(Shown(rows->index(row, DetailsModel::kValueColumn)),
                      arrived ? DetailsExpected(field, all) : u"");
            filled += arrived ? 1 : 0;
        }
        EXPECT_GE(filled, 15);
        // The book: the levels the details keep, and what each column of its view shows.
        QTableView* bookView = DetailsBookView();
        ASSERT_NE(bookView, nullptr);
        auto* bookModel = qobject_cast<BookModel*>(bookView->model());
        ASSERT_NE(bookModel, nullptr);
        const int levels = bookModel->rowCount();
        ASSERT_EQ(levels, BookRowsOf(ShowBook, code.c_str()));
        const BookLevel* kept = Window()->Details().DetailsBook();
        ASSERT_NE(kept, nullptr);
        const std::vector<simtest::Level>& book = sinceOpened.Book();
        for (int level = 0; level < levels; ++level) {
            SCOPED_TRACE("level " + std::to_string(level + 1));
            const simtest::Level& l = book[static_cast<size_t>(level)];
            const BookLevel& held = kept[level];
            EXPECT_EQ(held.bidPrice, l.bid);
            EXPECT_EQ(held.askPrice, l.ask);
            EXPECT_EQ(held.bidQuantity, l.bidQty);
            EXPECT_EQ(held.askQuantity, l.askQty);
            EXPECT_EQ(held.bidOrders, l.bidOrders);
            EXPECT_EQ(held.askOrders, l.askOrders);
            for (int column = 0; column < bookModel->columnCount(); ++column) {
                std::u16string expected;
                switch (bookModel->ValueOfColumn(column)) {
                    case BookValue::kBidOrders:
                        expected = FormatNumber(l.bidOrders, kShowZero, -1);
                        break;
                    case BookValue::kBidQuantity:
                        expected = FormatNumber(l.bidQty, kPlainDigits, -1);
                        break;
                    case BookValue::kBidPrice:
                        expected = Price(l.bid);
                        break;
                    case BookValue::kAskPrice:
                        expected = Price(l.ask);
                        break;
                    case BookValue::kAskQuantity:
                        expected = FormatNumber(l.askQty, kPlainDigits, -1);
                        break;
                    case BookValue::kAskOrders:
                        expected = FormatNumber(l.askOrders, kShowZero, -1);
                        break;
                }
                EXPECT_EQ(Shown(bookModel->index(level, column)), expected) << "column " << column;
            }
        }
    }

    // Opens the details of the row's instrument from the list as a person does (a click on the
    // row, "Dettagli" in its menu) and waits for the full subscription that shows it.
    void OpenDetails(const std::string& code) {
        const int row = simtest::ViewRowOfCode(code);
        ASSERT_GE(row, 0) << code;
        Instrument* instrument = RowInstrument(row);
        auto fullSubscriptions = [&] {
            const std::vector<std::string> sent = Received("data");
            return std::count_if(sent.begin(), sent.end(), [&](const std::string& text) {
                return text.rfind("AS-*,+" + code + "!", 0) == 0;
            });
        };
        const auto before = fullSubscriptions();
        simtest::ChooseFromNextMenu(QStringLiteral("Dettagli"));
        simtest::ClickRow(row);
        ASSERT_TRUE(PumpUntil([&] {
            return Window()->ViewSelector() == kViewDetails &&
                   Window()->Details().Shown() == instrument && fullSubscriptions() > before;
        }));
    }

    // Back to the list with the keyboard's way back.
    static void BackToTheList() {
        Window()->Commands().back->trigger();
        ASSERT_TRUE(PumpUntil([] { return Window()->ViewSelector() == kViewList; }));
    }

    sim::Market market_{1, 300};  // the simulator's market: its default seed and size

    const sim::InstrumentDef& Def(const std::string& table, size_t i) const {
        for (const sim::MarketTable& t : market_.Tables()) {
            if (t.name == table) {
                return market_.Def(static_cast<size_t>(t.instruments[i]));
            }
        }
        ADD_FAILURE() << "no table " << table;
        return market_.Def(0);
    }

    // The number of the last synchronisation.
    int Syncs() const { return syncs_; }

private:
    int syncs_ = 0;
};

TEST_F(WireEndToEndTest, QuoteLinesInEveryFormShowInTheListAndTheDetails) {
    // My Securities of a share, a future, a bond and an index: every row visible, subscribed,
    // and a details view of every kind of book.
    const sim::InstrumentDef& share = Def("S&P/MIB", 0);
    const sim::InstrumentDef& future = Def("Futures", 4);
    const sim::InstrumentDef& bond = Def("Obbligazioni", 0);
    const sim::InstrumentDef& index = Def("Indici e Cambi", 0);
    WriteMySecurities({&share, &Def("S&P/MIB", 1), &future, &bond, &index});
    Start("multi,spelling,books,records,lineends");
    ASSERT_NO_FATAL_FAILURE(LogIn("demo", 5));
    ASSERT_TRUE(ShowBook);
    ASSERT_TRUE(PumpUntil([&] { return QuoteLinesFor(share.code) >= 60; }, 20'000));
    ASSERT_TRUE(Control("RATE 0"));
    ASSERT_NO_FATAL_FAILURE(Synchronise());
    {
        SCOPED_TRACE("the list");
        const std::vector<std::string> sent = SentBetween(0, 1);
        ExpectRowsShow(ModelOf(sent));
        // The lines were of every form: several instruments and codes no row shows in one line.
        EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& line) {
            return line[0] == 'a' && line.find("a99NONESISTE") != std::string::npos;
        }));
    }

    for (const sim::InstrumentDef* def : {&share, &future, &bond, &index}) {
        SCOPED_TRACE(def->code);
        ASSERT_NO_FATAL_FAILURE(OpenDetails(def->code));
        const int before = QuoteLinesFor(def->code);
        ASSERT_TRUE(Control("RATE 200"));
        ASSERT_TRUE(PumpUntil([&] { return QuoteLinesFor(def->code) >= before + 40; }, 20'000));
        ASSERT_TRUE(Control("RATE 0"));
        ASSERT_NO_FATAL_FAILURE(Synchronise());
        const QuoteModel all = ModelOf(SentBetween(0, Syncs()));
        const QuoteModel opened = DetailsModelOf(SentBetween(Syncs() - 1, Syncs()), def->code);
        EXPECT_TRUE(opened.BookWritten() || sim::BookColumnsOfCode(def->code) == 0);
        ExpectDetailsShow(*all.Find(def->code), opened, def->code);
        ASSERT_NO_FATAL_FAILURE(BackToTheList());
    }
    ASSERT_NO_FATAL_FAILURE(Synchronise());
    SCOPED_TRACE("the list at the end");
    ExpectRowsShow(ModelOf(SentBetween(0, Syncs())));
}

TEST_F(WireEndToEndTest, EachSpellingPhaseAndSubCodeReachesItsRow) {
    // One line at a time, each checked where it shows: numbers in every spelling, pairs and
    // books with "[", shortened books, times with lower-case letters, every phase, every
    // extended sub-code, records and codes that must change nothing.
    const sim::InstrumentDef& share = Def("S&P/MIB", 0);
    const sim::InstrumentDef& bond = Def("Obbligazioni", 0);
    const sim::InstrumentDef& future = Def("Futures", 4);
    WriteMySecurities({&share, &bond, &future});
    Start("none", 0);
    ASSERT_NO_FATAL_FAILURE(LogIn("demo", 3));
    struct Case {
        const sim::InstrumentDef* def;
        std::string records;  // after "a<code>"
    };
    std::vector<Case> cases;
    for (const char* number : {"12C", ".5", "@5", "0@5", "K5", "L5", "M5", ".0005", "1N", "1NN",
                               "5P", "2IP", "1000", "1.000", "0", "", "12.", "3EN", "1NA"}) {
        cases.push_back({&share, std::string("r") + number});
        cases.push_back({&share, std::string("p") + number});
        cases.push_back({&share, std::string("q") + number});
    }
    for (const char* records : {"p-1A",     "s5",    "t6",      "u7",      "l4",
                                "l0r5",     "m[5R2", "m12CR5A", "m1Q",     "e3S[5",
                                "e",        "b@@@",  "bWka",    "bWka r9", "b{{{",
                                "bA",       "n@5",   "c1NN",    "d[5",     "o12",
                                "x",        "y5z6",  "wZ12",    "wA",      "r3a99NONESISTEr1Nt2",
                                "r8aECHOr9"}) {
        cases.push_back({&share, records});
    }
    cases.push_back({&share, "r4a11" + std::string(38, 'X') + "t9"});  // a code no row can have
    for (char phase : std::string("12345789ACDEFHIJKLMNPRSVZ")) {
        cases.push_back({&share, std::string("v") + phase});
    }
    cases.push_back({&share, "v"});
    for (const char* w :
         {"wA12C", "wC[5", "wK1N", "wR2IP", "wU3", "wV4", "wIXXX", "wNTT", "wIYYY", "wE5", "wZ"}) {
        cases.push_back({&share, w});
    }
    cases.push_back({&future, "wB1N5"});
    cases.push_back({&bond, "wD20051231"});
    cases.push_back({&bond, "wD2005"});
    cases.push_back({&bond, "wU101E"});
    // Books, whole and shortened (the last field repeated), with "[" between fields.
    for (const char* book :
         {"j12CR100S2Q[5T200R3", "j12CR100S2Q[5T200R3Q", "j5", "j10R5S[1", "j1NR1N0S1QE"}) {
        cases.push_back({&share, book});
    }
    for (const char* book : {"k12CR100QAT200", "k5QA", "k20N"}) {
        cases.push_back({&future, book});
    }

    std::string detailsCode;
    int opening = 0;  // the synchronisation just before the details view opened
    for (const Case& c : cases) {
        if (detailsCode != c.def->code) {
            if (!detailsCode.empty()) {
                ASSERT_NO_FATAL_FAILURE(BackToTheList());
            }
            ASSERT_NO_FATAL_FAILURE(Synchronise());
            opening = Syncs();
            ASSERT_NO_FATAL_FAILURE(OpenDetails(c.def->code));
            detailsCode = c.def->code;
        }
        SCOPED_TRACE(c.records);
        ASSERT_TRUE(Control("LINE a" + c.def->code + c.records));
        ASSERT_NO_FATAL_FAILURE(Synchronise());
        const QuoteModel all = ModelOf(SentBetween(0, Syncs()));
        const ModelInstrument* m = all.Find(c.def->code);
        ASSERT_NE(m, nullptr);
        const Instrument* shown = Window()->Details().Shown();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(std::string(shown->WebCode()), m->webCode);
        EXPECT_EQ(std::string(shown->phaseText), m->phaseText);
        EXPECT_EQ(std::string(shown->priceDate), m->priceDate);
        EXPECT_EQ(std::string(shown->tradeTime, 3), m->tradeTime);
        ExpectDetailsShow(*m, DetailsModelOf(SentBetween(opening, Syncs()), c.def->code),
                          c.def->code);
    }
}

TEST_F(WireEndToEndTest, TablesInsideARefreshBlockAndAfterTheMarker) {
    Start("tables", 50);
    ASSERT_NO_FATAL_FAILURE(LogIn("demo"));
    ASSERT_NO_FATAL_FAILURE(Synchronise());
    // The client's reading of what was sent: tables by name in any case, a code's first
    // announcement kept, items without "=" skipped.
    std::vector<std::string> names;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> tables;
    bool refreshBlock = false, late = false, marker = false;
    for (const std::string& line : SentBetween(0, 1)) {
        refreshBlock |= line == "REFRESH-BEGIN";
        marker |= line == "START-MARKER";
        if (line.rfind("SUBSET:", 0) != 0) {
            continue;
        }
        late |= marker;
        const std::string rest = line.substr(7);
        const size_t start = rest.find_first_not_of(':');
        const size_t colon = rest.find(':', start);
        std::string name = rest.substr(start, colon - start);
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
        if (tables.count(key) == 0) {
            names.push_back(name);
        }
        auto& table = tables[key];
        std::stringstream items(rest.substr(colon + 1));
        for (std::string item; std::getline(items, item, '|');) {
            const size_t eq = item.find('=');
            if (eq == std::string::npos) {
                continue;
            }
            const std::string code = item.substr(0, eq);
            if (std::none_of(table.begin(), table.end(),
                             [&](const auto& e) { return e.first == code; })) {
                table.emplace_back(code, item.substr(eq + 1));
            }
        }
    }
    ASSERT_TRUE(refreshBlock);
    ASSERT_TRUE(late);
    ASSERT_EQ(TableList.Count(), static_cast<int>(names.size()));
    for (int t = 0; t < TableList.Count(); ++t) {
        SCOPED_TRACE(names[static_cast<size_t>(t)]);
        EXPECT_EQ(std::string(TableList.KeyAt(t)), names[static_cast<size_t>(t)]);
        std::string key = names[static_cast<size_t>(t)];
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
        const auto& expected = tables[key];
        const auto* list = static_cast<const KeyedList*>(TableList.ObjectAt(t));
        ASSERT_EQ(list->Count(), static_cast<int>(expected.size()));
        for (int i = 0; i < list->Count(); ++i) {
            const auto* instrument = static_cast<const Instrument*>(list->ObjectAt(i));
            EXPECT_EQ(std::string(instrument->Code()), expected[static_cast<size_t>(i)].first);
            EXPECT_EQ(std::string(instrument->Name()), expected[static_cast<size_t>(i)].second);
        }
    }
    // The menu holds the tables announced before the marker; the late table of its own is in the
    // list of tables but came after the menu was made.
    const int lateTable = TableList.Count() - 1;
    EXPECT_EQ(std::string(TableList.KeyAt(lateTable)), "Nuove Quotazioni");
    EXPECT_EQ(Window()->Commands().TableCount(), lateTable);
    // A table chosen now shows every instrument it has, those announced late among them.
    simtest::TableItems()[0]->trigger();
    ASSERT_TRUE(PumpUntil([] { return Window()->ViewMode() == kTableViewBase; }));
    EXPECT_EQ(RowCount(), static_cast<const KeyedList*>(TableList.ObjectAt(0))->Count());
    EXPECT_EQ(RowCount(), static_cast<int>(market_.Tables()[0].instruments.size()));
}

TEST_F(WireEndToEndTest, SearchResultsWithAndWithoutAMarketAndItemsToSkip) {
    // My Securities without any of the results, so that every ticked one is added.
    WriteMySecurities({&Def("Futures", 0)});
    Start("search", 50);
    ASSERT_NO_FATAL_FAILURE(LogIn("demo"));
    ASSERT_TRUE(PumpUntil([] { return ExchangeList.Count() > 1; }));
    std::vector<std::pair<std::u16string, std::u16string>> shown;
    std::vector<std::string> ticked;
    simtest::WhenDialogShows(QStringLiteral("searchDialog"), [](QDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("searchName"));
        ASSERT_NE(name, nullptr);
        name->selectAll();
        dialogtest::Type(name, QStringLiteral("BANCA"));
        Button(dialog, QStringLiteral("Cerca"))->click();
    });
    ASSERT_TRUE(PumpUntil([] { return Window()->Commands().addSecurity->isEnabled(); }));
    Window()->Commands().addSecurity->trigger();
    simtest::WhenDialogShows(QStringLiteral("searchResultsDialog"), [&](QDialog* dialog) {
        auto* list = dialog->findChild<QTableView*>(QStringLiteral("searchResultsList"));
        ASSERT_NE(list, nullptr);
        const QAbstractItemModel* rows = list->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            shown.emplace_back(Shown(rows->index(row, SearchResultsModel::kNameColumn)),
                               Shown(rows->index(row, SearchResultsModel::kMarketColumn)));
        }
        // A result without a market and one whose market lacks its brace, ticked with Space.
        for (int row : {1, 2}) {
            if (row < rows->rowCount()) {
                const QModelIndex name = rows->index(row, SearchResultsModel::kNameColumn);
                list->setCurrentIndex(name);
                dialogtest::Press(list, Qt::Key_Space, QStringLiteral(" "));
                ticked.push_back(
                    name.data(SearchResultsModel::kResultItemRole).toByteArray().toStdString());
            }
        }
        Button(dialog, QStringLiteral("Aggiungi"))->click();
    });
    ASSERT_TRUE(
        PumpUntil([&] { return !shown.empty() && Window()->ViewMode() == 0 && !ticked.empty(); }));
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(ticked.begin(), ticked.end(), [&](const std::string& item) {
            return MySecuritiesText().find(item.substr(0, item.find('{'))) != std::string::npos;
        });
    }));

    // The dialog shows each item with "=" of the ILIST lines whose count is followed by ":":
    // the name after "=" up to "{", the market after "{" without one closing "}", both trimmed.
    auto trim = [](std::string text) {
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    std::vector<std::pair<std::u16string, std::u16string>> expected;
    std::set<std::string> forms;
    for (const LogRecord& record : Records("sent")) {
        const std::string& line = record.text;
        if (line.rfind("ILIST:", 0) != 0) {
            continue;
        }
        const std::string rest = line.substr(6);
        const size_t start = rest.find_first_not_of(':');
        const size_t colon = start == std::string::npos ? start : rest.find(':', start);
        if (colon == std::string::npos) {
            forms.insert("no count");
            continue;
        }
        std::stringstream items(rest.substr(colon + 1));
        for (std::string item; std::getline(items, item, '|');) {
            const size_t eq = item.find('=');
            if (eq == std::string::npos) {
                forms.insert(item.empty() ? "empty" : "without =");
                continue;
            }
            const size_t brace = item.find('{');
            std::string market;
            if (brace != std::string::npos) {
                market = item.substr(brace + 1);
                forms.insert(market.back() == '}' ? "market" : "market without }");
                if (market.back() == '}') {
                    market.pop_back();
                }
            } else {
                forms.insert("no market");
            }
            expected.emplace_back(MultiByteToWide(trim(item.substr(eq + 1, brace - eq - 1))),
                                  MultiByteToWide(trim(market)));
        }
    }
    EXPECT_EQ(forms, (std::set<std::string>{"no count", "empty", "without =", "market",
                                            "market without }", "no market"}));
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(IsConnected);
}

// Every item of the malformed-input cycle answered exactly as its verdict says.
void ExpectCycleVerdicts(const std::vector<LogRecord>& cycle,
                         const std::vector<std::string>& replies) {
    ASSERT_GE(cycle.size(), 25U);
    for (const LogRecord& item : cycle) {
        const bool answer = item.fields.at("verdict") == "answer";
        EXPECT_EQ(std::count(replies.begin(), replies.end(), item.text), answer ? 1 : 0)
            << item.fields.at("item") << " (" << item.text << ")";
    }
}

TEST_F(WireEndToEndTest, TheMalformedCycleOverTcpAndThroughTheTunnel) {
    WriteMySecurities({&Def("S&P/MIB", 0), &Def("S&P/MIB", 1), &Def("Futures", 0)});
    const std::string kept = MySecuritiesText();
    Start("none", 20);
    for (const char* account : {"demo", "tunnel"}) {
        SCOPED_TRACE(account);
        ASSERT_NO_FATAL_FAILURE(LogIn(account, 3));
        ASSERT_TRUE(Control("MALFORMED cycle"));
        std::vector<LogRecord> cycle;
        ASSERT_TRUE(PumpUntil(
            [&] {
                cycle = Records("cycle");
                return !cycle.empty() && cycle.back().text.find("-END") != std::string::npos &&
                       Logged("data", cycle.back().text);
            },
            30'000));
        std::vector<std::string> replies;
        const std::uint64_t connection = SessionConnection();
        for (const simtest::LoggedCommand& command : Commands("data")) {
            if (static_cast<std::uint64_t>(command.connection) == connection) {
                replies.push_back(command.text);
            }
        }
        ExpectCycleVerdicts(cycle, replies);
        // Still connected and answering; My Securities unchanged on screen and on disk.
        ASSERT_NO_FATAL_FAILURE(Synchronise());
        EXPECT_TRUE(IsConnected);
        EXPECT_EQ(Window()->ViewMode(), 0);
        EXPECT_EQ(RowCount(), 3);
        EXPECT_EQ(MySecuritiesText(), kept);
    }
    // Tunnel responses ended by a reset once their bytes were acknowledged: the feed goes on.
    ASSERT_TRUE(Control("TUNNEL reset"));
    ASSERT_NO_FATAL_FAILURE(Synchronise());
    ASSERT_NO_FATAL_FAILURE(Synchronise());
    EXPECT_TRUE(IsConnected);
}

TEST_F(WireEndToEndTest, AProfileWithAnEmptyAslAndWithoutBook) {
    WriteMySecurities({&Def("S&P/MIB", 0), &Def("S&P/MIB", 1)});
    Start("none", 20);
    // Over TCP the handshake has no ASL line for the empty value; without "_Book" the details
    // show one book level.
    ASSERT_NO_FATAL_FAILURE(LogIn("minimo", 2));
    EXPECT_STREQ(AslValue, "");
    EXPECT_FALSE(ShowBook);
    ASSERT_TRUE(PumpUntil([&] { return Logged("data", "ECHO START-MARKER", "tcp"); }));
    std::vector<std::string> handshake = LastConnection("data", "tcp");
    handshake.erase(std::find(handshake.begin(), handshake.end(), "ECHO START-MARKER") + 1,
                    handshake.end());
    handshake[0] = "B***";
    EXPECT_EQ(handshake,
              (std::vector<std::string>{"B***", "INFO", "USERFLAGS 3 1", "LANG ITA", "EXLIST",
                                        "LATEST-VERSION  (LRN)", "ECHO START-MARKER"}));
    ASSERT_NO_FATAL_FAILURE(OpenDetails(Def("S&P/MIB", 0).code));
    ASSERT_NE(DetailsBookView(), nullptr);
    EXPECT_EQ(DetailsBookView()->model()->rowCount(), 1);
    ASSERT_NO_FATAL_FAILURE(BackToTheList());

    // Through the tunnel the handshake carries the ASL line even for the empty value.
    ASSERT_NO_FATAL_FAILURE(LogIn("minimo-http", 2));
    ASSERT_TRUE(PumpUntil([&] { return Logged("data", "ECHO START-MARKER", "http"); }));
    const std::vector<std::string> tunnel = LastConnection("data", "http");
    EXPECT_NE(std::find(tunnel.begin(), tunnel.end(), "ASL "), tunnel.end());
    EXPECT_EQ(std::find(tunnel.begin(), tunnel.end(), "USERFLAGS 3 1"), tunnel.end());
    EXPECT_FALSE(ShowBook);
}

}  // namespace
