// The search's text work without widgets: the IFIND2 request with its typed texts made safe and
// fitted to its area, the exchange id of the chosen entry, and the reading of answer items into
// result rows and into what "Aggiungi" adds.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/KeyedList.h"
#include "ui/InstrumentSearch.h"

namespace {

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
        // The program's code page: "\u00c8" is one byte, what it lacks (and a surrogate pair, as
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

TEST(SearchRequestTest, TheSettingsCarryTheIdOfTheirExchangeEntry) {
    KeyedList exchanges;
    exchanges.Append("$FFFFFFFFFFFFFFFF=--- Qualsiasi Mercato");
    exchanges.Append("$00000000000000B1=Borsa Uno");
    exchanges.Append("$00000000000000A2=Altra Borsa");
    SearchSettings settings;
    settings.category = 3;
    settings.exchange = 2;
    settings.name = u"BANCA";
    settings.code = u"ab1";
    EXPECT_EQ(BuildSearchRequest(settings, exchanges), "IFIND2 3|$00000000000000A2|BANCA|ab1|\r\n");

    // An index the list does not reach (chosen from a longer list of an earlier session), and an
    // empty list, name every market.
    for (std::int32_t outside : {3, 5, -1}) {
        EXPECT_EQ(SearchExchangeId(exchanges, outside), kAnyExchangeId) << outside;
    }
    const KeyedList none;
    settings.category = 1;
    settings.exchange = 0;
    settings.name.clear();
    settings.code = u"ABC";
    EXPECT_EQ(BuildSearchRequest(settings, none), "IFIND2 1|$FFFFFFFFFFFFFFFF||ABC|\r\n");
    // An entry without "=" is its own id.
    exchanges.Append("$C3");
    EXPECT_EQ(SearchExchangeId(exchanges, 3), "$C3");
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
    EXPECT_FALSE(ParseSearchResultRow("11A=ALFA", nullptr));
    EXPECT_FALSE(SplitSearchResult("11A=ALFA", nullptr, nullptr));
}

}  // namespace
