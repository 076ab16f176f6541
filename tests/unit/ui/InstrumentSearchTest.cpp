// Instrument search on the null window system: the IFIND2 request and its fitting, the search
// dialog driven as a person would (through "Aggiungi titolo..."), the results dialog of an
// answer from the feed, and the adding of ticked results to My Securities, also while a market
// table is shown.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Cursor.h"
#include "platform/Dialog.h"
#include "platform/ReportList.h"
#include "platform/null/NullDialog.h"
#include "platform/null/NullReportList.h"
#include "session/DataSession.h"
#include "tests/unit/ui/ShellTestSupport.h"
#include "ui/InstrumentSearch.h"

namespace {

using platform::null::ClickButton;
using platform::null::ScriptDialogs;
using platform::null::SelectItem;
using platform::null::TypeText;

TEST(SearchRequestTest, FieldsInOrderWithTheTypedTextsMadeSafe) {
    struct Case {
        std::int32_t category;
        std::string exchange;
        std::u16string name;
        std::u16string code;
        std::string request;
    };
    const Case cases[] = {
        {1, "$FFFFFFFFFFFFFFFF", u"", u"ABC", "IFIND2 1|$FFFFFFFFFFFFFFFF||ABC|\r\n"},
        {4, "$00000000000000A1", u"BANCA", u"", "IFIND2 4|$00000000000000A1|BANCA||\r\n"},
        // CR, LF, "|" and zero characters would end or split the command: they go.
        {0, "$1", u"A|B\r\nC", std::u16string{u'X', u'\0', u'|', u'Y'}, "IFIND2 0|$1|ABC|XY|\r\n"},
        {0, "$1|2\r", u"", u"", "IFIND2 0|$12|||\r\n"},
        // The device code page: "\u00e0" is one byte, what it lacks (and a surrogate pair, as
        // one character) becomes one "?".
        {2, "$1", u"CAF\u00c8 \u20ac", u"\u4e2d\U0001F600", "IFIND2 2|$1|CAF\xC8 \x80|??|\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildSearchRequest(c.category, c.exchange, c.name, c.code), c.request);
    }
}

TEST(SearchRequestTest, ALongRequestIsShortenedToItsAreaAtWholeCharacters) {
    const std::string head = "IFIND2 0|$FFFFFFFFFFFFFFFF|";  // 27 bytes; 127 - 27 - 4 = 96 left
    auto fields = [&](const std::string& request) {
        EXPECT_LE(request.size(), static_cast<std::size_t>(kSearchRequestSize - 1));
        EXPECT_EQ(request.substr(request.size() - 3), "|\r\n");
        const std::string body = request.substr(head.size(), request.size() - head.size() - 3);
        return std::make_pair(body.substr(0, body.find('|')), body.substr(body.find('|') + 1));
    };
    struct Case {
        std::u16string name;
        std::u16string code;
        std::size_t nameBytes;
        std::size_t codeBytes;
    };
    const Case cases[] = {
        {std::u16string(96, u'N'), std::u16string(), 96, 0},  // just fits
        {std::u16string(255, u'N'), u"CCC", 93, 3},           // the short code stays whole
        {std::u16string(255, u'N'), std::u16string(255, u'C'), 48, 48},
        {std::u16string(40, u'N'), std::u16string(255, u'C'), 40, 56},
    };
    for (const Case& c : cases) {
        const auto [name, code] = fields(BuildSearchRequest(0, kAnyExchangeId, c.name, c.code));
        EXPECT_EQ(name, std::string(c.nameBytes, 'N'));
        EXPECT_EQ(code, std::string(c.codeBytes, 'C'));
    }

    // A pair of surrogates is one character: it goes whole ("?") or not at all.
    std::u16string pairs;
    for (int i = 0; i < 100; ++i) {
        pairs += u"\U0001F600";
    }
    const auto [name, code] = fields(BuildSearchRequest(0, kAnyExchangeId, pairs, u""));
    EXPECT_EQ(name, std::string(96, '?'));
    const auto [odd, none] =
        fields(BuildSearchRequest(0, kAnyExchangeId, u"A" + pairs.substr(0, 191), u""));
    EXPECT_EQ(odd, "A" + std::string(95, '?'));

    // An exchange id too long for the area leaves no request at all.
    EXPECT_EQ(BuildSearchRequest(0, "$" + std::string(113, 'F'), u"", u"X"), "");
    EXPECT_EQ(BuildSearchRequest(0, "$" + std::string(112, 'F'), u"N", u"C"),
              "IFIND2 0|$" + std::string(112, 'F') + "|||\r\n");
}

TEST(SearchResultRowTest, NameAndMarketOfAnItem) {
    struct Case {
        std::string item;
        bool parsed;
        std::string name;
        bool hasMarket;
        std::string market;
        bool added;
        std::string codeName;
        std::string code;
    };
    const Case cases[] = {
        {"11A=ALFA SPA{Borsa Uno}", true, "ALFA SPA", true, "Borsa Uno", true, "11A=ALFA SPA",
         "11A"},
        {" 11B = BETA ", true, "BETA", false, "", true, "11B = BETA", "11B "},
        {"11C=GAMMA{Borsa Due", true, "GAMMA", true, "Borsa Due", true, "11C=GAMMA", "11C"},
        {"11D=DELTA{ M }}", true, "DELTA", true, "M }", true, "11D=DELTA", "11D"},
        {"11E=", true, "", false, "", true, "11E=", "11E"},
        {"=NOCODE{M}", true, "NOCODE", true, "M", false, "", ""},
        {"X{Y=Z}", true, "Z}", false, "", false, "", ""},
        {"NOEQUALS{M}", false, "", false, "", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        SearchResultRow row;
        ASSERT_EQ(ParseSearchResultRow(c.item, &row), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(row.name, c.name);
            EXPECT_EQ(row.hasMarket, c.hasMarket);
            EXPECT_EQ(row.market, c.market);
        }
        std::string_view codeName;
        std::string_view code;
        ASSERT_EQ(SplitSearchResult(c.item, &codeName, &code), c.added);
        if (c.added) {
            EXPECT_EQ(codeName, c.codeName);
            EXPECT_EQ(code, c.code);
        }
    }
}

// A session whose first start marker has shown My Securities (one instrument), with the exchange
// list and two market tables.
class InstrumentSearchTest : public RunningShell {
protected:
    void SetUp() override {
        RunningShell::SetUp();
        ConnectPeer();
        IsConnected = true;
        platform::null::ResetDialogs();
        Dispatch("EXLIST:$00000000000000B1=Borsa Uno|$00000000000000A2=Altra Borsa");
        Dispatch("SUBSET:S&P/MIB:11A=ALFA|11B=BETA");
        Dispatch("SUBSET:Titoli:11C=GAMMA");
        WriteMySecurities("11Z=ZETA\n");
        Dispatch("START-MARKER");
        platform::null::RunUntilIdle();
        EXPECT_EQ(Sent(), "AS-*,+11Z?\r\n");
    }

    void TearDown() override {
        platform::null::ResetDialogs();
        platform::ClearWaitCursor();
        RunningShell::TearDown();
    }

    void Command(std::uint32_t id) {
        platform::SendMessage(MainWindow, platform::WM_COMMAND, id, 0);
        platform::null::RunUntilIdle();
    }

    // The server's answer: the items as ILIST lines between ILIST-BEGIN and ILIST-END, then the
    // message that the end posted.
    void Answer(const std::vector<std::string>& lines) {
        Dispatch("ILIST-BEGIN");
        for (const std::string& line : lines) {
            Dispatch(line);
        }
        Dispatch("ILIST-END");
        platform::null::RunUntilIdle();
    }

    // A script that ticks these rows of the results and presses "Aggiungi", noting each row's
    // name and market.
    platform::null::DialogScript Tick(std::vector<int> rows) {
        return [this, rows](platform::WindowHandle dialog) {
            const platform::WindowHandle list = SearchResultsListView();
            EXPECT_EQ(platform::ColumnCount(list), 2);
            marketWidth = platform::GetColumn(list, 1)->width;
            longestMarketWidth = platform::ColumnWidthForText(list, u"Mercato");
            shownRows.clear();
            for (int row = 0; row < platform::RowCount(list); ++row) {
                shownRows.push_back(platform::SubItemText(list, row, 0) + u"/" +
                                    platform::SubItemText(list, row, 1));
                longestMarketWidth = std::max(
                    longestMarketWidth,
                    platform::ColumnWidthForText(list, platform::SubItemText(list, row, 1)));
                EXPECT_FALSE(platform::IsRowChecked(list, row));
            }
            nameStretches = platform::null::StretchColumnOf(list) == 0;
            for (int row : rows) {
                EXPECT_TRUE(platform::SetRowChecked(list, row, true));
            }
            ClickButton(dialog, platform::IDOK);
        };
    }

    std::string ReadMySecurities() {
        std::ifstream in(platform::MapDeviceFileName(MySecuritiesFile), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::vector<std::string> CurrentCodeNames() {
        std::vector<std::string> items;
        for (int i = 0; i < CurrentTable.Count(); ++i) {
            items.emplace_back(static_cast<Instrument*>(CurrentTable.ObjectAt(i))->CodeNameText());
        }
        return items;
    }

    std::vector<std::u16string> shownRows;
    // The market column's width and the width of its longest text; whether the name stretches.
    int marketWidth = 0;
    int longestMarketWidth = 0;
    bool nameStretches = false;
};

TEST_F(InstrumentSearchTest, TheDialogSendsTheChosenFieldsAndRemembersThem) {
    std::vector<std::u16string> exchanges;
    std::vector<platform::LParam> data;
    int shownCategory = -1;
    int shownExchange = -1;
    ScriptDialogs({[&](platform::WindowHandle dialog) {
        for (int i = 0; i < platform::ComboGetCount(dialog, kSearchCategoryCombo); ++i) {
            EXPECT_EQ(platform::ComboGetItemText(dialog, kSearchCategoryCombo, i),
                      kSearchCategories[i]);
        }
        shownCategory = platform::ComboGetCurSel(dialog, kSearchCategoryCombo);
        shownExchange = platform::ComboGetCurSel(dialog, kSearchExchangeCombo);
        for (int i = 0; i < platform::ComboGetCount(dialog, kSearchExchangeCombo); ++i) {
            exchanges.push_back(platform::ComboGetItemText(dialog, kSearchExchangeCombo, i));
            data.push_back(platform::ComboGetItemData(dialog, kSearchExchangeCombo, i));
        }
        SelectItem(dialog, kSearchCategoryCombo, 3);
        SelectItem(dialog, kSearchExchangeCombo, 1);  // "Altra Borsa", the list's third
        TypeText(dialog, kSearchNameEdit, u"banca\u00e8");
        TypeText(dialog, kSearchCodeEdit, u"ab1");
        ClickButton(dialog, platform::IDOK);
    }});
    Command(kCommandAddSecurity);
    EXPECT_EQ(shownCategory, 0);
    // Sorted by name; each item carries its index in the ExchangeList.
    EXPECT_EQ(exchanges, (std::vector<std::u16string>{u"--- Qualsiasi Mercato", u"Altra Borsa",
                                                      u"Borsa Uno"}));
    EXPECT_EQ(data, (std::vector<platform::LParam>{0, 2, 1}));
    EXPECT_EQ(shownExchange, 0);
    // Letters typed into the name arrive in capitals; the code as typed.
    EXPECT_EQ(Sent(), "IFIND2 3|$00000000000000A2|BANCA\xC8|ab1|\r\n");
    EXPECT_TRUE(platform::IsWaitCursorShown());
    const auto shown = platform::null::TakeShownDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].dialogTemplate.title, u"Ricerca titoli");
    EXPECT_EQ(shown[0].owner, MainWindow);
    EXPECT_EQ(shown[0].shellFlags, platform::SHIDIF_SIZEDLGFULLSCREEN | platform::SHIDIF_SIPDOWN);

    // The next search opens with these choices; "Annulla" sends nothing and keeps them.
    std::u16string name;
    std::u16string code;
    ScriptDialogs({[&](platform::WindowHandle dialog) {
        shownCategory = platform::ComboGetCurSel(dialog, kSearchCategoryCombo);
        shownExchange = platform::ComboGetCurSel(dialog, kSearchExchangeCombo);
        name = platform::GetDlgItemText(dialog, kSearchNameEdit);
        code = platform::GetDlgItemText(dialog, kSearchCodeEdit);
        SelectItem(dialog, kSearchCategoryCombo, 1);
        TypeText(dialog, kSearchCodeEdit, u"other");
        ClickButton(dialog, platform::IDCANCEL);
    }});
    Command(kCommandAddSecurity);
    EXPECT_EQ(shownCategory, 3);
    EXPECT_EQ(shownExchange, 1);
    EXPECT_EQ(name, u"BANCA\u00c8");
    EXPECT_EQ(code, u"ab1");
    EXPECT_EQ(SearchCategory, 3);
    EXPECT_EQ(SearchExchange, 2);
    EXPECT_EQ(std::u16string(SearchCode), u"ab1");
    EXPECT_EQ(Sent(), "");

    // Without a session the command does nothing: no dialog, no request.
    IsConnected = false;
    platform::null::TakeShownDialogs();
    Command(kCommandAddSecurity);
    EXPECT_TRUE(platform::null::TakeShownDialogs().empty());
    EXPECT_EQ(Sent(), "");
}

TEST_F(InstrumentSearchTest, WithoutAnExchangeListTheRequestNamesEveryMarket) {
    for (bool outside : {false, true}) {
        SCOPED_TRACE(outside);
        if (outside) {
            Dispatch("EXLIST:$1=Uno");
            SearchExchange = 5;  // chosen from a longer list of an earlier session
        } else {
            ExchangeList.Clear();
        }
        ScriptDialogs({[](platform::WindowHandle dialog) {
            TypeText(dialog, kSearchCodeEdit, u"ABC");
            ClickButton(dialog, platform::IDOK);
        }});
        SearchCategory = 1;
        Command(kCommandAddSecurity);
        EXPECT_EQ(Sent(), "IFIND2 1|$FFFFFFFFFFFFFFFF||ABC|\r\n");
    }
}

TEST_F(InstrumentSearchTest, TickedResultsAreAddedOnceSortedSavedAndSubscribed) {
    platform::ShowWaitCursor();
    ScriptDialogs({Tick({0, 1, 2, 3, 4})});
    Answer({"ILIST:6:11Y=YPSILON{Borsa Uno}|11x=XI|11y=YPSILON BIS{Altra}",
            "ILIST:6:11Z=ZETA DUE{Borsa Uno}|11A=ALFA{Borsa Uno|11K=KAPPA"});
    EXPECT_FALSE(platform::IsWaitCursorShown());
    EXPECT_EQ(shownRows,
              (std::vector<std::u16string>{u"YPSILON/Borsa Uno", u"XI/", u"YPSILON BIS/Altra",
                                           u"ZETA DUE/Borsa Uno", u"ALFA/Borsa Uno", u"KAPPA/"}));
    EXPECT_EQ(marketWidth, longestMarketWidth);
    EXPECT_TRUE(nameStretches);
    const auto shown = platform::null::TakeShownDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].dialogTemplate.title, u"Risultati ricerca");
    EXPECT_EQ(shown[0].shellFlags, platform::SHIDIF_SIZEDLGFULLSCREEN | platform::SHIDIF_SIPDOWN);

    // "11y" is the code of the first tick in another case, "11Z" My Securities holds already;
    // the unticked "11K" stays out.
    const std::vector<std::string> expected = {"11A=ALFA", "11x=XI", "11Y=YPSILON", "11Z=ZETA"};
    EXPECT_EQ(CurrentCodeNames(), expected);
    EXPECT_EQ(ReadMySecurities(), "11A=ALFA\n11x=XI\n11Y=YPSILON\n11Z=ZETA\n");
    EXPECT_EQ(platform::RowCount(QuoteListView), 4);
    EXPECT_EQ(ViewMode, 0);
    EXPECT_EQ(Sent(), "AS-*,+11A?,11x?,11Y?,11Z?\r\n");
}

TEST_F(InstrumentSearchTest, NothingNewOrNothingAtAllChangesNothing) {
    Instrument* before = InstrumentAtRow(0);
    // An empty answer: an empty list, and "Aggiungi" acts as "Annulla".
    ScriptDialogs({Tick({})});
    Answer({});
    EXPECT_TRUE(shownRows.empty());
    // Only what My Securities holds already, and an item without "=" that gets no row (the
    // feed keeps none; a row's index would otherwise be another result's).
    SearchResults.Append("ORPHAN");
    SearchResults.Append("11z=ZETA{Borsa Uno}");
    ScriptDialogs({Tick({0})});
    platform::PostMessage(MainWindow, WM_SHOW_SEARCH_RESULTS, 0, 0);
    platform::null::RunUntilIdle();
    EXPECT_EQ(shownRows, (std::vector<std::u16string>{u"ZETA/Borsa Uno"}));
    EXPECT_EQ(InstrumentAtRow(0), before);
    EXPECT_EQ(ReadMySecurities(), "11Z=ZETA\n");
    EXPECT_EQ(Sent(), "");
}

TEST_F(InstrumentSearchTest, ResultsArrivingOverAMarketTableGoToMySecurities) {
    Command(9000);
    ASSERT_EQ(ViewMode, 9000);
    Sent();
    Instrument* tableRow = InstrumentAtRow(1);
    platform::SendMessage(MainWindow, WM_SHOW_DETAILS, 0,
                          reinterpret_cast<platform::LParam>(tableRow));
    Sent();

    // Nothing new: the table stays, with its rows and its Instruments.
    ScriptDialogs({Tick({0})});
    Answer({"ILIST:1:11Z=ZETA{Borsa Uno}"});
    EXPECT_EQ(ViewMode, 9000);
    EXPECT_EQ(CurrentCodeNames(), (std::vector<std::string>{"11A=ALFA", "11B=BETA"}));
    EXPECT_EQ(InstrumentAtRow(1), tableRow);
    EXPECT_EQ(DetailsInstrument, tableRow);
    EXPECT_EQ(ReadMySecurities(), "11Z=ZETA\n");
    EXPECT_EQ(Sent(), "");

    // Something new: My Securities with it is shown and saved; the table never reaches the file.
    ScriptDialogs({Tick({0, 1})});
    Answer({"ILIST:2:11A=ALFA{Borsa Uno}|11Q=QUOTA{Borsa Uno}"});
    EXPECT_EQ(ViewMode, 0);
    EXPECT_EQ(ViewSelector, kViewList);
    EXPECT_EQ(DetailsInstrument, nullptr);
    EXPECT_EQ(CurrentCodeNames(), (std::vector<std::string>{"11A=ALFA", "11Q=QUOTA", "11Z=ZETA"}));
    EXPECT_EQ(ReadMySecurities(), "11A=ALFA\n11Q=QUOTA\n11Z=ZETA\n");
    EXPECT_EQ(Sent(), "AS-*,+11A?,11Q?,11Z?\r\n");
    EXPECT_TRUE(Enabled(TablesMenu, kCommandAddSecurity));
    EXPECT_FALSE(Enabled(TablesMenu, kCommandMySecurities));
}

TEST_F(InstrumentSearchTest, ResultsBeforeMySecuritiesWasEverShownGoToIt) {
    ReleaseInstrumentList(CurrentTable);
    platform::DeleteAllRows(QuoteListView);
    ViewMode = -1;
    ScriptDialogs({Tick({0})});
    Answer({"ILIST:1:11Q=QUOTA"});
    EXPECT_EQ(ViewMode, 0);
    EXPECT_EQ(ReadMySecurities(), "11Q=QUOTA\n11Z=ZETA\n");
    EXPECT_EQ(platform::RowCount(QuoteListView), 2);
}

}  // namespace
