// Instrument: one listed security as the program knows it, its code and name, the quote values
// that the feed writes and the little state the list view needs to draw a change. Created from
// code=name texts; whoever creates one deletes it (lists only point to them; ReleaseInstrumentList
// deletes a list's).
#pragma once

#include <memory>
#include <string_view>

class KeyedList;

// Highlight steps of a price cell right after a change; fadeStep counts down from here to 0.
inline constexpr int kFadeSteps = 36;

class Instrument {
public:
    // An empty record: no code, no name, every value 0, trend " ", texts empty, tradeTime
    // 00:00:00 (each of its characters is the value + 64).
    Instrument();
    // From a code=name text: the part before the first "=" becomes the code, the rest the name,
    // and bookColumns follows from the code. A text without "=" gives an empty record.
    explicit Instrument(std::string_view codeName);
    ~Instrument() = default;

    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    // Replace the code or the name with a copy of text (up to its first NUL).
    void SetCode(std::string_view text);
    void SetName(std::string_view text);
    // Copies at most 31 characters of text into webCode, always terminated.
    void SetWebCode(std::string_view text);

    // The code and the name, or nullptr when there is none.
    const char* Code() const { return code.get(); }
    const char* Name() const { return name.get(); }
    const char* WebCode() const { return webCode; }

    // The name title-cased for display ("BANCA POP. DI ESEMPIO" gives "Banca Pop. Di Esempio"),
    // in a 128-byte area shared by all Instruments and valid until the next call. A name longer
    // than 127 characters is cut to 127; no name gives an empty text.
    const char* DisplayName() const;
    // code "=" name, in a 128-byte area shared by all Instruments and valid until the next call;
    // a longer text is cut to 127 characters. A missing code or name counts as empty.
    const char* CodeNameText() const;

    double lastPrice = 0;
    double percentChange = 0;
    double netChange = 0;  // lastPrice - changeBase
    double openPrice = 0;
    double changeBase = 0;
    double lowPrice = 0;
    double highPrice = 0;
    double lastQuantity = 0;
    double totalVolume = 0;
    double officialPrice = 0;
    double referencePrice = 0;
    double controlPrice = 0;
    double closingPrice = 0;
    double nextOpening = 0;
    double openPositions = 0;
    double tradeCount = 0;
    double turnover = 0;
    double bestAsk = 0;
    double bestAskQuantity = 0;
    double bestBid = 0;
    double bestBidQuantity = 0;
    char trend = ' ';     // "+" up, "-" down, "=" unchanged, " " none
    int bookColumns = 0;  // 6 or 4 order-book columns for the details view, 0 for no book
    int fadeStep = 0;     // kFadeSteps right after a price change, 0 when not highlighted
    char phaseText[64] = {};
    char priceDate[12] = {};              // DD/MM/YY
    char tradeTime[3] = {'@', '@', '@'};  // hour, minute, second, each + 64

private:
    std::unique_ptr<char[]> code;
    std::unique_ptr<char[]> name;
    char webCode[32] = {};
};

// Deletes the Instrument of every entry of list that carries one (the list never owns them),
// then clears the list.
void ReleaseInstrumentList(KeyedList& list);
