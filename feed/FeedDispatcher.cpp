// The feed dispatcher: compressed frames, quote lines and the thirteen control lines.
#include "feed/FeedDispatcher.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "feed/DataLink.h"
#include "feed/FeedView.h"
#include "feed/LzwDecoder.h"
#include "feed/Subscriptions.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SystemTime.h"
#include "platform/TickCount.h"

std::atomic<std::uint32_t> LastFeedTick{0};
char ConnectionInfoText[kConnectionInfoSize] = {};
KeyedList TableList;
KeyedList SearchResults;
KeyedList ExchangeList;

namespace {

// The lists whose limits are said once per session, in the order of LimitWarned.
enum class FeedList { kTables, kTableInstruments, kInstruments, kSearchResults, kExchanges };
constexpr int kFeedListCount = 5;

// Whether the session has said that the list reached its limit.
bool LimitWarned[kFeedListCount] = {};
// The Instruments of all tables together.
int TableInstrumentCount = 0;

// Logs once per session that list reached its limit and what comes beyond is dropped.
void WarnLimitReached(FeedList list, std::string_view what) {
    bool& warned = LimitWarned[static_cast<int>(list)];
    if (warned) {
        return;
    }
    warned = true;
    platform::Log(platform::LogLevel::Warning,
                  std::string("feed: ") + std::string(what) + "; the rest is ignored");
}

bool StartsWith(std::string_view text, std::string_view token) {
    return text.size() >= token.size() && text.compare(0, token.size(), token) == 0;
}

// Splits text at any of the separators as the C token splitter does: leading separators are
// skipped, a run of them counts as one, no item is empty. Calls handle(item) in order.
template <typename Handler>
void ForEachToken(std::string_view text, char separator, Handler&& handle) {
    std::size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && text[position] == separator) {
            ++position;
        }
        if (position >= text.size()) {
            break;
        }
        const std::size_t end = std::min(text.find(separator, position), text.size());
        handle(text.substr(position, end - position));
        position = end;
    }
}

// The first token of text at separator and where the text after its closing separator begins;
// found false when the text holds no token. closed tells whether a separator followed it.
struct FirstField {
    std::string_view field;
    std::string_view rest;
    bool found = false;
    bool closed = false;
};

FirstField SplitFirstField(std::string_view text, char separator) {
    FirstField result;
    std::size_t start = text.find_first_not_of(separator);
    if (start == std::string_view::npos) {
        return result;
    }
    const std::size_t end = text.find(separator, start);
    result.found = true;
    if (end == std::string_view::npos) {
        result.field = text.substr(start);
        return result;
    }
    result.field = text.substr(start, end - start);
    result.rest = text.substr(end + 1);
    result.closed = true;
    return result;
}

void HandleInfo(std::string_view text) {
    const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
    text = text.substr(start);
    // The strip has room for 127 characters; a longer server text is cut there.
    const std::size_t length = std::min<std::size_t>(text.size(), kMaxInfoText);
    std::memcpy(ConnectionInfoText, text.data(), length);
    ConnectionInfoText[length] = '\0';
    CurrentFeedView().ShowConnectionInfo();
    SendCommand("TIME\r\n");
}

// The decimal value of digits, stopping at the first non-digit; none gives 0.
std::uint16_t DecimalField(std::string_view digits) {
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return static_cast<std::uint16_t>(value);
}

void HandleTime(std::string_view text) {
    // YYYYMMDDhhmmss; a shorter text would leave fields unread, so it sets nothing.
    if (text.size() < 14) {
        return;
    }
    platform::SystemTime time = platform::GetSystemTime();
    time.year = DecimalField(text.substr(0, 4));
    time.month = DecimalField(text.substr(4, 2));
    time.day = DecimalField(text.substr(6, 2));
    time.hour = DecimalField(text.substr(8, 2));
    time.minute = DecimalField(text.substr(10, 2));
    time.second = DecimalField(text.substr(12, 2));
    time.milliseconds = 0;
    // The server's clock only sets the program's own clock; a value it refuses is dropped.
    (void)platform::SetSystemTime(time);
}

void HandleEcho(std::string_view text) {
    char reply[kMaxEchoText + 3];
    const std::size_t length = std::min<std::size_t>(text.size(), kMaxEchoText);
    std::memcpy(reply, text.data(), length);
    std::memcpy(reply + length, "\r\n", 3);
    SendCommand(reply);
}

// The handshake has been answered: the first marker of the run fills the screen, every one tells
// the session (its watchdog and reconnection schedule start again), then the shown rows are
// subscribed in full.
void HandleStartMarker() {
    CurrentFeedView().ShowStartMarker();
    CurrentDataLink().StartMarkerReached();
    Subscribe(true);
}

bool Overlong(std::string_view item) {
    return item.size() > static_cast<std::size_t>(kMaxListItem);
}

void HandleExchangeList(std::string_view text) {
    ExchangeList.Clear();
    ExchangeList.Append(kAnyExchangeItem);
    ForEachToken(text, '|', [](std::string_view item) {
        if (Overlong(item)) {
            return;
        }
        if (ExchangeList.Count() >= kMaxExchanges) {
            WarnLimitReached(FeedList::kExchanges,
                             "more than " + std::to_string(kMaxExchanges) + " exchanges");
            return;
        }
        ExchangeList.Append(item);
    });
}

void HandleSearchItems(std::string_view text) {
    const FirstField first = SplitFirstField(text, ':');
    if (!first.closed) {
        return;
    }
    ForEachToken(first.rest, '|', [](std::string_view item) {
        if (item.find('=') == std::string_view::npos || Overlong(item)) {
            return;
        }
        if (SearchResults.Count() >= kMaxSearchResults) {
            WarnLimitReached(
                FeedList::kSearchResults,
                "a search answer of more than " + std::to_string(kMaxSearchResults) + " results");
            return;
        }
        SearchResults.Append(item);
    });
}

// The table named name, made when it is new and there is room for it; nullptr otherwise.
KeyedList* TableNamed(std::string_view name) {
    int index = -1;
    if (TableList.TryFind(name, index)) {
        return static_cast<KeyedList*>(TableList.ObjectAt(index));
    }
    if (TableList.Count() >= kMaxTables) {
        WarnLimitReached(FeedList::kTables,
                         "more than " + std::to_string(kMaxTables) + " market tables");
        return nullptr;
    }
    auto* table = new KeyedList();
    if (TableList.Append(name, table) < 0) {
        delete table;
        return nullptr;
    }
    return table;
}

// Whether table may take one more Instrument; says so once when a limit stops it.
bool TableHasRoom(const KeyedList& table, std::string_view name) {
    if (TableInstrumentCount >= kMaxInstruments) {
        WarnLimitReached(
            FeedList::kInstruments,
            "the market tables hold " + std::to_string(kMaxInstruments) + " instruments together");
        return false;
    }
    if (table.Count() >= kMaxTableInstruments) {
        WarnLimitReached(FeedList::kTableInstruments,
                         "the market table \"" + std::string(name.substr(0, kMaxInfoText)) +
                             "\" holds " + std::to_string(kMaxTableInstruments) + " instruments");
        return false;
    }
    return true;
}

void HandleMarketTable(std::string_view text) {
    const FirstField first = SplitFirstField(text, ':');
    if (!first.found || Overlong(first.field)) {
        return;
    }
    KeyedList* table = TableNamed(first.field);
    if (table == nullptr) {
        return;
    }
    ForEachToken(first.rest, '|', [table, &first](std::string_view item) {
        // The code is the text before the first "=", as the Instrument takes it (a line's text
        // holds no zero byte).
        const std::size_t equals = item.find('=');
        if (equals == 0 || equals == std::string_view::npos || Overlong(item)) {
            return;
        }
        const std::string_view code = item.substr(0, equals);
        if (table->Find(code) >= 0 || !TableHasRoom(*table, first.field)) {
            return;
        }
        auto* instrument = new Instrument(item);
        if (table->Append(code, instrument) < 0) {
            delete instrument;
            return;
        }
        ++TableInstrumentCount;
    });
}

void HandleShowMessage(std::string_view text) {
    // The box shows at most 511 characters; the rest of an over-long text is cut.
    text = text.substr(0, std::min<std::size_t>(text.size(), kMaxShowMessage));
    CurrentFeedView().ShowServerMessage(ToWide(text));
}

void DispatchText(char* line, std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (text[0] == 'a') {
        CurrentFeedView().ShowQuoteLine(line, static_cast<int>(text.size()));
        return;
    }
    if (StartsWith(text, "REFRESH-BEGIN") || StartsWith(text, "REFRESH-END")) {
        return;
    }
    if (StartsWith(text, "INFO:")) {
        HandleInfo(text.substr(5));
    } else if (StartsWith(text, "TIME:")) {
        HandleTime(text.substr(5));
    } else if (StartsWith(text, "?")) {
        SendCommand("!\r\n");
    } else if (StartsWith(text, "ECHO ")) {
        HandleEcho(text.substr(5));
    } else if (StartsWith(text, "START-MARKER")) {
        HandleStartMarker();
    } else if (StartsWith(text, "EXLIST:")) {
        HandleExchangeList(text.substr(7));
    } else if (StartsWith(text, "ILIST-BEGIN")) {
        SearchResults.Clear();
    } else if (StartsWith(text, "ILIST-END")) {
        // Shown once this line's handling (and the receive thread's wait) is over.
        platform::PostToUiThread([] { CurrentFeedView().ShowSearchResults(); });
    } else if (StartsWith(text, "ILIST:")) {
        HandleSearchItems(text.substr(6));
    } else if (StartsWith(text, "SUBSET:")) {
        HandleMarketTable(text.substr(7));
    } else if (StartsWith(text, "SHOWMSG:")) {
        HandleShowMessage(text.substr(8));
    }
}

}  // namespace

void FeedDispatcher(char* line, int length) {
    if (line == nullptr || length <= 0 || line[0] == '\0') {
        return;
    }
    LastFeedTick.store(platform::GetTickCount(), std::memory_order_relaxed);
    if (line[0] == '#' || line[0] == '@') {
        int textLength = 0;
        char* text = UnpackFrameLine(line, length, &textLength);
        if (text == nullptr) {
            return;
        }
        // The unpacked text is never a frame again, whatever it begins with.
        const std::size_t textEnd = ::strnlen(text, static_cast<std::size_t>(textLength));
        DispatchText(text, std::string_view(text, textEnd));
        return;
    }
    // A zero byte ends the line's text, as it would for the C routines the server expects.
    const std::size_t end = ::strnlen(line, static_cast<std::size_t>(length));
    DispatchText(line, std::string_view(line, end));
}

FeedLineSink MakeDispatcherSink() {
    return FeedLineSink{[](void*, char* line, int length) { FeedDispatcher(line, length); },
                        nullptr};
}

void ReleaseTableList() {
    for (int i = 0; i < TableList.Count(); ++i) {
        auto* table = static_cast<KeyedList*>(TableList.ObjectAt(i));
        if (table != nullptr) {
            ReleaseInstrumentList(*table);
            delete table;
        }
    }
    TableList.Clear();
    TableInstrumentCount = 0;
}

void StartFeedSession(bool newSession) {
    if (newSession) {
        ReleaseTableList();
    }
    std::fill(std::begin(LimitWarned), std::end(LimitWarned), false);
}

void ResetFeedState() {
    LastFeedTick.store(0, std::memory_order_relaxed);
    ConnectionInfoText[0] = '\0';
    StartFeedSession(true);
    SearchResults.Clear();
    ExchangeList.Clear();
}
