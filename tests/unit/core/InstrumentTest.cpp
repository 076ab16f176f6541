// Instrument: construction from code=name, the empty record, the owned texts, the title-cased
// display name (letters of the program's code page) and the code=name text, both bounded by their
// 128-byte areas.
#include "core/Instrument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string TextOrNone(const char* text) {
    return text != nullptr ? text : "<none>";
}

TEST(InstrumentTest, ConstructionSplitsCodeAndNameAndDerivesBookColumns) {
    struct Case {
        const char* text;
        const char* code;
        const char* name;
        int bookColumns;
    };
    const Case cases[] = {
        {"11ABC=ALFA SPA", "11ABC", "ALFA SPA", 6},
        {"27X=A", "27X", "A", 6},
        {"26X=A", "26X", "A", 6},
        {"17X=A", "17X", "A", 6},
        {"12X=A", "12X", "A", 6},
        {"30X=FUTURE", "30X", "FUTURE", 4},
        {"99Z=ALTRO", "99Z", "ALTRO", 0},
        {"1=SHORT", "1", "SHORT", 0},
        {"=NONAME", "", "NONAME", 0},
        {"11X=", "11X", "", 6},
        {"11X=A=B", "11X", "A=B", 6},
        {"no equals", nullptr, nullptr, 0},
        {"", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        const Instrument instrument(c.text);
        EXPECT_EQ(TextOrNone(instrument.Code()), TextOrNone(c.code)) << c.text;
        EXPECT_EQ(TextOrNone(instrument.Name()), TextOrNone(c.name)) << c.text;
        EXPECT_EQ(instrument.bookColumns, c.bookColumns) << c.text;
    }
}

TEST(InstrumentTest, ConstructionCopiesTheTextAndStopsAtNul) {
    char text[] = "11ABC=ALFA";
    const Instrument instrument(text);
    std::strcpy(text, "XX=YY");
    EXPECT_STREQ(instrument.Code(), "11ABC");
    EXPECT_STREQ(instrument.Name(), "ALFA");

    const Instrument cut(std::string_view("AB\0=CD", 6));
    EXPECT_EQ(cut.Code(), nullptr);
}

TEST(InstrumentTest, EmptyRecordHasEveryValueAtZero) {
    const Instrument instrument;
    const double Instrument::*values[] = {
        &Instrument::lastPrice,       &Instrument::percentChange,  &Instrument::netChange,
        &Instrument::openPrice,       &Instrument::changeBase,     &Instrument::lowPrice,
        &Instrument::highPrice,       &Instrument::lastQuantity,   &Instrument::totalVolume,
        &Instrument::officialPrice,   &Instrument::referencePrice, &Instrument::controlPrice,
        &Instrument::closingPrice,    &Instrument::nextOpening,    &Instrument::openPositions,
        &Instrument::tradeCount,      &Instrument::turnover,       &Instrument::bestAsk,
        &Instrument::bestAskQuantity, &Instrument::bestBid,        &Instrument::bestBidQuantity,
    };
    for (const auto value : values) {
        EXPECT_EQ(instrument.*value, 0.0);
    }
    EXPECT_EQ(instrument.Code(), nullptr);
    EXPECT_EQ(instrument.Name(), nullptr);
    EXPECT_EQ(instrument.trend, ' ');
    EXPECT_EQ(instrument.bookColumns, 0);
    EXPECT_EQ(instrument.fadeStep, 0);
    EXPECT_STREQ(instrument.phaseText, "");
    EXPECT_STREQ(instrument.priceDate, "");
    EXPECT_STREQ(instrument.WebCode(), "");
    // Shown as 00:00:00 until the feed sends a trade time.
    for (const char c : instrument.tradeTime) {
        EXPECT_EQ(c - 64, 0);
    }
}

TEST(InstrumentTest, SettersReplaceTheTexts) {
    Instrument instrument("11A=OLD");
    instrument.SetCode("11B");
    instrument.SetName("NEW NAME");
    EXPECT_STREQ(instrument.Code(), "11B");
    EXPECT_STREQ(instrument.Name(), "NEW NAME");
    EXPECT_STREQ(instrument.CodeNameText(), "11B=NEW NAME");
}

TEST(InstrumentTest, SetWebCodeKeepsAtMost31Characters) {
    Instrument instrument;
    instrument.SetWebCode("I12345");
    EXPECT_STREQ(instrument.WebCode(), "I12345");
    const std::string forty = "0123456789012345678901234567890123456789";
    instrument.SetWebCode(forty);
    EXPECT_EQ(std::string(instrument.WebCode()), forty.substr(0, 31));
    instrument.SetWebCode("");
    EXPECT_STREQ(instrument.WebCode(), "");
}

TEST(InstrumentTest, DisplayNameTitleCasesWords) {
    struct Case {
        const char* name;
        const char* display;
    };
    const Case cases[] = {
        {"BANCA POP. DI ESEMPIO", "Banca Pop. Di Esempio"},
        {"CREDITO E RISPARMIO", "Credito e Risparmio"},
        {"A E B E C", "A e B E C"},  // only the first lone E
        {"ENEL", "Enel"},            // an E that starts a word is not lone
        {"GAMMA ITALIA", "Gamma Italia"},
        {"A2A", "A2A"},  // a letter after a digit starts a word
        {"S.P.A.", "S.P.A."},
        {"SPA..", "Spa"},
        {"ITAL.", "Ital"},
        {"AB.", "Ab"},
        {"...", ".."},  // never shorter than 2 characters by dropping dots
        {"X.", "X."},
        {"mixed CASE", "mixed Case"},  // a first letter keeps its case
        {"", ""},
        // Accented letters of the program's code page are letters and lower-case as such.
        {"CITT\xC0 DI PI\xD9", "Citt\xE0 Di Pi\xF9"},
        {"\311COLE \212KODA \214\216\237", "\311cole \212koda \214\236\377"},  // octal: É Š Œ Ž Ÿ
        {"A\327B", "A\327B"},     // the multiplication sign is no letter
        {"CAF\xC9.", "Caf\xE9"},  // a dot after an accented small letter goes too
    };
    for (const Case& c : cases) {
        const Instrument instrument(std::string("C=") + c.name);
        EXPECT_STREQ(instrument.DisplayName(), c.display) << c.name;
    }
    EXPECT_STREQ(Instrument().DisplayName(), "");
}

TEST(InstrumentTest, DisplayNameOfALongNameIsCutToItsArea) {
    const Instrument instrument("C=" + std::string(300, 'A') + ".");
    const std::string display = instrument.DisplayName();
    EXPECT_EQ(display, "A" + std::string(126, 'a'));
}

TEST(InstrumentTest, CodeNameTextJoinsCodeAndNameWithinItsArea) {
    EXPECT_STREQ(Instrument("11ABC=ALFA SPA").CodeNameText(), "11ABC=ALFA SPA");
    EXPECT_STREQ(Instrument().CodeNameText(), "=");

    const std::string longName(200, 'N');
    const Instrument instrument("11ABC=" + longName);
    const std::string text = instrument.CodeNameText();
    EXPECT_EQ(text, ("11ABC=" + longName).substr(0, 127));
    // The cut text still makes an Instrument of the same code.
    EXPECT_STREQ(Instrument(text).Code(), "11ABC");

    const Instrument longCode(std::string(200, '1') + "=X");
    EXPECT_EQ(std::string(longCode.CodeNameText()), std::string(127, '1'));
}

}  // namespace
