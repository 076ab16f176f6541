// The test-side feed reader and loopback clients; see SimTestSupport.h.
#include "SimTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace simtest {

// Turns quote feed bytes back into values a test can check, and talks to servers on the loopback
// address. Bytes gathered by Client::Receive are cut into lines by FrameLines, and a compressed
// line goes through DecodeFrameLine, Unescape and LzwDecode. QuoteModel::Apply takes the text of a
// line, splits it with QuoteRecords and reads the values with FeedNumber and ExpandPairs.
// EchoReplies works separately on raw bytes, and ReadLog on a log file. Waits are deadlines on
// NowMs, whose steady clock doesn't follow changes of the system time, so its values serve only
// for differences.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// A JSON string literal starting at text[at] (the quote), escapes undone ("\u00XX" as that
// byte); at moves past it.
std::string JsonString(const std::string& text, size_t& at) {
    std::string value;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            ++at;
            if (text[at] == 'u' && at + 4 < text.size()) {
                value +=
                    static_cast<char>(std::strtol(text.substr(at + 1, 4).c_str(), nullptr, 16));
                at += 4;
                continue;
            }
        }
        value += text[at];
    }
    // Steps over the closing quote, so the caller finds ':' or the next separator at this
    // position.
    ++at;
    return value;
}

}  // namespace

// Reads flat objects written without spaces between their parts; nested values aren't handled. An
// unreadable file and an empty one give the same empty result.
std::vector<LogRecord> ReadLog(const std::string& path) {
    std::vector<LogRecord> records;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return records;
    }
    std::string line;
    // The end test sits at the bottom of the loop, so a last line without a newline is still
    // looked at before the loop ends.
    for (int c = std::fgetc(file);; c = std::fgetc(file)) {
        if (c != EOF && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        // Braces at both ends are required, so a last line that was only partly written is left
        // out. An empty object, "{}", is left out too.
        if (line.size() > 2 && line.front() == '{' && line.back() == '}') {
            LogRecord record;
            size_t at = 1;
            while (at < line.size() && line[at] == '"') {
                const std::string name = JsonString(line, at);
                ++at;  // ':'
                std::string value;
                if (at < line.size() && line[at] == '"') {
                    value = JsonString(line, at);
                } else {
                    // A bare value such as a number runs to the next comma or brace. In
                    // {"conn":3,"text":"a"} the 3 starts at 8, end is 9, and the step past the
                    // comma lands on the quote at 10.
                    const size_t end = line.find_first_of(",}", at);
                    value = line.substr(at, end - at);
                    at = end;
                }
                if (name == "conn") {
                    record.connection = std::strtoull(value.c_str(), nullptr, 10);
                } else if (name == "transport") {
                    record.transport = value;
                } else if (name == "server") {
                    record.server = value;
                } else if (name == "text") {
                    record.text = value;
                } else {
                    // Names without a member of their own are kept here; a repeated name
                    // overwrites the earlier value.
                    record.fields[name] = value;
                }
                ++at;  // ',' or '}'
            }
            records.push_back(std::move(record));
        }
        line.clear();
        if (c == EOF) {
            break;
        }
    }
    std::fclose(file);
    return records;
}

// CR ends a line on the wire, so a payload carries it as backslash 1, and the backslash itself has
// to be doubled. This must run on the whole payload before any bits are read, as the escapes are
// not part of the code stream.
std::optional<std::string> Unescape(std::string_view payload) {
    std::string out;
    for (size_t i = 0; i < payload.size(); ++i) {
        if (payload[i] != '\\') {
            out += payload[i];
            continue;
        }
        // A lone backslash at the end has lost its second half, so the payload is invalid.
        if (i + 1 >= payload.size()) {
            return std::nullopt;
        }
        const char next = payload[++i];
        if (next == '1') {
            out += '\r';
        } else if (next == '\\') {
            out += '\\';
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Rebuilds the dictionary from the codes as they are read. ok turns true only at end code 256; on
// other exits text may hold what was decoded so far, except that a text over maxText is cleared.
// Callers must therefore test ok before using text.
Decoded LzwDecode(std::string_view stream, size_t maxText) {
    Decoded result;
    size_t position = 0;
    int bitsLeft = 0;
    unsigned current = 0;
    // Takes bits from the highest of each byte down and keeps the unused ones for the next call,
    // as codes cross byte borders. With width 9, the bytes 0x20 0x80 start with 001000001, which
    // is 65, and seven bits stay behind.
    auto read = [&](int width, int& code) {
        code = 0;
        for (int i = 0; i < width; ++i) {
            if (bitsLeft == 0) {
                if (position >= stream.size()) {
                    return false;
                }
                current = static_cast<unsigned char>(stream[position++]);
                bitsLeft = 8;
            }
            --bitsLeft;
            code = (code << 1) | static_cast<int>((current >> bitsLeft) & 1U);
        }
        return true;
    };
    // Codes 0 to 255 are literal bytes and 256 to 258 are control codes, so the first learned
    // string has code 259.
    std::vector<std::string> table;  // index code - 259
    int width = 9;
    if (stream.size() > 65536) {
        return result;  // more than a frame's payload area could hold
    }
    for (;;) {
        // A literal starts the stream and follows every reset.
        int previous;
        if (!read(width, previous)) {
            return result;
        }
        if (previous == 256) {
            result.ok = true;
            return result;
        }
        if (previous > 255) {
            return result;  // a literal step must carry a byte
        }
        // There is no earlier string to join this literal to, so it adds no dictionary entry. The
        // next code does.
        std::string previousText(1, static_cast<char>(previous));
        result.text += previousText;
        if (result.text.size() > maxText) {
            result.text.clear();
            return result;
        }
        for (;;) {
            int code;
            if (!read(width, code)) {
                return result;
            }
            if (code == 256) {
                result.ok = true;
                return result;
            }
            // The width grows only when the stream says so, not when the dictionary reaches a
            // certain size. The new width holds from the next code until a reset.
            if (code == 257) {
                ++width;
                ++result.widenCodes;
                if (width > 24) {
                    return result;
                }
                continue;
            }
            // Leaves the inner loop so that the next code is read as a literal, at 9 bits and with
            // an empty dictionary. The text and both counters carry on.
            if (code == 258) {
                table.clear();
                width = 9;
                ++result.resetCodes;
                break;
            }
            std::string entry;
            const size_t next = 259 + table.size();
            // This bound has to come before the unassigned case below, which would otherwise
            // accept a number of any size.
            if (code >= kDictionarySize) {
                return result;
            }
            if (code < 256) {
                entry = std::string(1, static_cast<char>(code));
            } else if (static_cast<size_t>(code) < next) {
                entry = table[static_cast<size_t>(code) - 259];
            } else {
                // The code names the entry this very step is about to add. After 'A', code 259
                // gives "AA", and the push below then stores "AA" as 259.
                entry = previousText + previousText[0];
            }
            result.text += entry;
            if (result.text.size() > maxText) {
                result.text.clear();
                return result;
            }
            // Each code after a literal start adds one entry: the previous string and the first
            // byte of the current one. It must be added before previousText is replaced.
            table.push_back(previousText + entry[0]);
            previousText = entry;
        }
    }
}

// An "@" line has one byte before its payload and a "#" line three. A line of another kind, a bad
// escape or a failed stream gives ok false. dropLast has no effect on "#" lines.
Decoded DecodeFrameLine(std::string_view line, int dropLast) {
    std::string_view payload;
    if (!line.empty() && line[0] == '#') {
        if (line.size() < 4 || line.size() > 20000) {
            return {};
        }
        payload = line.substr(3);
    } else if (!line.empty() && line[0] == '@') {
        payload = line.substr(1);
        // The minimum keeps remove_suffix within the payload when it is shorter than dropLast.
        payload.remove_suffix(std::min<size_t>(payload.size(), static_cast<size_t>(dropLast)));
    } else {
        return {};
    }
    const std::optional<std::string> stream = Unescape(payload);
    if (!stream) {
        return {};
    }
    return LzwDecode(*stream, kMaxFrameText);
}

std::vector<std::string> EchoReplies(std::string_view bytes) {
    std::vector<std::string> replies;
    size_t start = 0;
    while (start < bytes.size()) {
        // The search for CR starts behind the first three bytes of a "#" line, because a CR value
        // among them doesn't end the line.
        const size_t from = bytes[start] == '#' ? start + 3 : start;
        if (from > bytes.size()) {
            break;
        }
        const size_t cr = bytes.find('\r', from);
        // A tail without CR is not a complete line yet and gets no reply.
        if (cr == std::string_view::npos) {
            break;
        }
        const std::string_view line = bytes.substr(start, cr - start);
        start = cr + 1;
        if (start < bytes.size() && bytes[start] == '\n') {
            ++start;
        }
        // These lines are dropped before any decoding, so the size limit applies to the bytes on
        // the wire, not to the unpacked text.
        if (line.empty() || line.size() >= 60000 || line[0] == '\0') {
            continue;
        }
        std::string text(line);
        if (line[0] == '#' || line[0] == '@') {
            const Decoded decoded = DecodeFrameLine(line);
            if (!decoded.ok) {
                continue;
            }
            text = decoded.text;
        }
        // Comes after unpacking, so a zero byte ends the text of a frame as well as that of a
        // plain line.
        text = text.substr(0, text.find('\0'));
        if (text.rfind("ECHO ", 0) == 0) {
            replies.push_back(text.substr(5, 253));
        }
    }
    return replies;
}

// Expands the compact letters to plain digits, then lets strtod read as far as it can. '@' to 'I'
// stand for a point and one digit, so "12E" becomes "12.5"; "5N" becomes "5000" and "3K" becomes
// "3.000". Empty text gives 0.
double FeedNumber(std::string_view text) {
    std::string expanded;
    for (char c : text) {
        if (c >= '@' && c <= 'I') {
            expanded += '.';
            expanded += static_cast<char>('0' + (c - '@'));
        } else if (c == 'K') {
            expanded += ".000";
        } else if (c == 'L') {
            expanded += ".00";
        } else if (c == 'M') {
            expanded += ".0";
        } else if (c == 'N') {
            expanded += "000";
        } else if (c == 'P') {
            expanded += "00";
        } else {
            expanded += c;
        }
    }
    return expanded.empty() ? 0 : std::strtod(expanded.c_str(), nullptr);
}

// 'Q' to 'Z' pack a separator and the first digit of the next field into one character: "12R5"
// becomes "12|15". '[' leaves '@' behind, which FeedNumber later reads as ".0", so this step has
// to run first.
std::string ExpandPairs(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c >= 'Q' && c <= 'Z') {
            out += '|';
            out += static_cast<char>('0' + (c - 'Q'));
        } else if (c == '[') {
            out += "|@";
        } else {
            out += c;
        }
    }
    return out;
}

// Prices after the first level are sent as distances. Fields 10, 5, 0.5, 7, 0.1, 3, 0.2, 4 in a
// "k" record give bid 10 and ask 10.5, then bid 9.9 and ask 10.7. A "j" record has an order count
// after each quantity.
std::vector<Level> DecodeBook(std::string_view record) {
    const bool orders = !record.empty() && record[0] == 'j';
    const std::string expanded = ExpandPairs(record.substr(1));
    size_t at = 0;
    std::string last;
    auto field = [&]() {
        const size_t bar = expanded.find('|', at);
        if (bar == std::string::npos) {
            // The position stays where it is at the last field, so further calls return that field
            // again. A short record is thus filled up with its last value.
            last = expanded.substr(at);
        } else {
            last = expanded.substr(at, bar - at);
            at = bar + 1;
        }
        return FeedNumber(last);
    };
    std::vector<Level> levels;
    for (int i = 0; i < 5; ++i) {
        Level level{};
        // Each call to field moves the position, so these reads must stay in wire order.
        const double bidField = field();
        level.bidQty = field();
        level.bidOrders = orders ? field() : 0;
        const double askField = field();
        level.askQty = field();
        level.askOrders = orders ? field() : 0;
        if (i == 0) {
            level.bid = bidField;
            // On the first level the ask field is the spread above the bid, not a price.
            level.ask = bidField + askField;
        } else {
            level.bid = levels.back().bid - bidField;
            level.ask = levels.back().ask + askField;
        }
        levels.push_back(level);
    }
    return levels;
}

std::vector<std::pair<char, std::string>> QuoteRecords(std::string_view line) {
    std::vector<std::pair<char, std::string>> records;
    size_t i = 0;
    while (i < line.size()) {
        const char letter = line[i];
        size_t end = i + 1;
        if (letter == 'b') {
            // The three bytes are taken by count because they may be lower-case letters, which
            // would otherwise start a new record. In "bxyz c5" the value is "xyz " and the next
            // record is 'c' with "5".
            end = std::min(line.size(), i + 4);
            if (end < line.size() && line[end] == ' ') {
                ++end;
            }
        } else {
            while (end < line.size() && !(line[end] >= 'a' && line[end] <= 'z')) {
                ++end;
            }
        }
        records.emplace_back(letter, std::string(line.substr(i + 1, end - i - 1)));
        i = end;
    }
    return records;
}

// Gives nullopt when the letter is absent, which differs from a record present with an empty
// value.
std::optional<std::string> RecordValue(std::string_view line, char letter) {
    for (const auto& [code, value] : QuoteRecords(line)) {
        if (code == letter) {
            return value;
        }
    }
    return std::nullopt;
}

std::string PhaseText(char phase) {
    static const std::map<char, std::string> kNames = {
        {'1', "Connessione"},        {'2', "PreAsta Preventiva"},
        {'3', "Asta Preventiva"},    {'4', "PreAsta Definitiva"},
        {'5', "Asta Definitiva"},    {'8', "Sottoscrizione"},
        {'9', "Chiusura"},           {'A', "Apertura"},
        {'C', "Canc. Contratti"},    {'D', "Chiusura"},
        {'E', "Mercato chiuso"},     {'F', "Mercato chiuso"},
        {'H', "TAH - Negoziazione"}, {'I', "Inizio Serv."},
        {'J', "Pre-chiusura"},       {'K', "Validazione di chiusura"},
        {'L', "Asta di chiusura"},   {'M', "Management phase"},
        {'N', "Negoziazione"},       {'P', "Pre-Apertura"},
        {'R', "Riammesso"},          {'S', "Sospeso"},
        {'V', "Validazione"},
    };
    const auto found = kNames.find(phase);
    return found == kNames.end() ? std::string() : found->second;
}

namespace {

// The first two numbers of a pair value; a missing one is 0.
std::pair<double, double> Pair(const std::string& value) {
    // The cut to 255 characters applies to the expanded text, where a packed separator already
    // counts as two.
    const std::string expanded = ExpandPairs(value).substr(0, 255);
    std::vector<std::string> items;
    size_t at = 0;
    while (at < expanded.size()) {
        // Runs of bars are skipped as one, so an empty field doesn't hold a place: "|5||6" gives 5
        // and 6.
        const size_t start = expanded.find_first_not_of('|', at);
        if (start == std::string::npos) {
            break;
        }
        const size_t end = std::min(expanded.find('|', start), expanded.size());
        items.push_back(expanded.substr(start, end - start));
        at = end;
    }
    return {items.size() > 0 ? FeedNumber(items[0]) : 0,
            items.size() > 1 ? FeedNumber(items[1]) : 0};
}

}  // namespace

// The rows are fixed here; Apply never adds one, and a repeated code keeps a single row. The book
// starts with five zero levels so that level 1 can be written before a book record has come.
QuoteModel::QuoteModel(std::vector<std::string> rowCodes, std::string detailsCode)
    : detailsCode_(std::move(detailsCode)), book_(5, Level{}) {
    for (std::string& code : rowCodes) {
        rows_.emplace(std::move(code), ModelInstrument{});
    }
}

// The pointer stays valid as long as the model lives, since rows are neither added nor removed
// after construction. Later calls to Apply change what it points to.
const ModelInstrument* QuoteModel::Find(const std::string& code) const {
    const auto found = rows_.find(code);
    return found == rows_.end() ? nullptr : &found->second;
}

void QuoteModel::Apply(std::string_view line) {
    // Starts empty for each line, so records before the first "a" are ignored and no row carries
    // over from an earlier line.
    ModelInstrument* current = nullptr;
    for (const auto& [letter, value] : QuoteRecords(line)) {
        if (letter == 'a') {
            const auto found = value.size() <= 39 ? rows_.find(value) : rows_.end();
            current = found == rows_.end() ? nullptr : &found->second;
            continue;
        }
        if (current != nullptr) {
            ApplyRecord(letter, value, *current);
        }
    }
}

// Leaving the switch with break marks the record's letter as changed. A record that is too short
// or unknown returns instead and leaves no mark.
void QuoteModel::ApplyRecord(char letter, const std::string& value, ModelInstrument& m) {
    const bool details = !detailsCode_.empty();
    // Called for both the base and the last price, since either may come first. The difference
    // stays 0 until both are non-zero: a last price of 10.5 on a base of 10 gives 0.5.
    auto netChange = [&m] {
        m.netChange = m.lastPrice != 0 && m.changeBase != 0 ? m.lastPrice - m.changeBase : 0;
    };
    const std::string name(1, letter);
    switch (letter) {
        case 'b':
            if (value.size() < 3) {
                return;
            }
            // Cuts off the space that QuoteRecords may have left after the three bytes.
            m.tradeTime = value.substr(0, 3);
            break;
        case 'c':
            m.totalVolume = FeedNumber(value);
            break;
        case 'd':
            m.lastQuantity = FeedNumber(value);
            break;
        case 'e':
            std::tie(m.tradeCount, m.turnover) = Pair(value);
            break;
        case 'f':
        case 'g':
        case 'h':
        case 'i': {
            const double number = FeedNumber(value);
            double& best = letter == 'f'   ? m.bestBid
                           : letter == 'g' ? m.bestBidQuantity
                           : letter == 'h' ? m.bestAsk
                                           : m.bestAskQuantity;
            best = number;
            // Depends only on whether a details code was given, not on which row is current.
            if (details) {
                double& level = letter == 'f'   ? book_[0].bid
                                : letter == 'g' ? book_[0].bidQty
                                : letter == 'h' ? book_[0].ask
                                                : book_[0].askQty;
                level = number;
            }
            break;
        }
        case 'j':
        case 'k':
            // QuoteRecords removed the letter, but DecodeBook needs it to tell records with order
            // counts from those without, so it is put back.
            book_ = DecodeBook(std::string(1, letter) + value);
            bookWritten_ = true;
            // The first level also becomes the row's best bid and ask, so a book record keeps them
            // in step without separate "f" to "i" records.
            m.bestBid = book_[0].bid;
            m.bestBidQuantity = book_[0].bidQty;
            m.bestAsk = book_[0].ask;
            m.bestAskQuantity = book_[0].askQty;
            break;
        case 'l':
            m.changeBase = FeedNumber(value);
            netChange();
            break;
        case 'm':
            std::tie(m.lowPrice, m.highPrice) = Pair(value);
            break;
        case 'n':
            m.openPrice = FeedNumber(value);
            break;
        case 'p':
        case 'q':
            // The sign is in the letter: "q" carries the size of a fall, so its number is negated.
            m.percentChange = letter == 'q' ? -FeedNumber(value) : FeedNumber(value);
            break;
        case 'r':
        case 's':
        case 't':
        case 'u':
            // The letter gives the trend and the value gives the price, so one record sets both.
            m.trend = letter == 'r' ? '+' : letter == 's' ? '=' : letter == 't' ? '-' : ' ';
            m.lastPrice = FeedNumber(value);
            netChange();
            break;
        case 'v':
            m.phaseText = PhaseText(value.empty() ? '\0' : value[0]);
            break;
        case 'w': {
            if (value.size() < 2) {
                return;  // no value after the sub-code
            }
            const char sub = value[0];
            const std::string text = value.substr(1, 255);
            switch (sub) {
                case 'A':
                    m.nextOpening = FeedNumber(text);
                    break;
                case 'B':
                    m.openPositions = FeedNumber(text);
                    break;
                case 'C':
                    m.closingPrice = FeedNumber(text);
                    break;
                case 'D':
                    if (text.size() < 8) {
                        return;
                    }
                    // Reorders the digits CCYYMMDD to DD/MM/YY and drops the century.
                    m.priceDate =
                        text.substr(6, 2) + "/" + text.substr(4, 2) + "/" + text.substr(2, 2);
                    break;
                case 'I':
                    // An "I" code only fills an empty field and isn't marked when it is ignored,
                    // while an "N" code replaces whatever is there.
                    if (!m.webCode.empty()) {
                        return;
                    }
                    m.webCode = text;
                    break;
                case 'N':
                    m.webCode = text;
                    break;
                case 'K':
                    m.controlPrice = FeedNumber(text);
                    break;
                case 'R':
                    m.referencePrice = FeedNumber(text);
                    break;
                case 'U':
                // Both sub-codes write the same price, but they are marked apart, as "wU" and
                // "wV".
                case 'V':
                    m.officialPrice = FeedNumber(text);
                    break;
                default:
                    return;
            }
            m.changed.insert(std::string("w") + sub);
            return;
        }
        default:
            return;  // o, x, y, z and anything else change nothing
    }
    m.changed.insert(name);
}

// Takes complete lines off the front of the buffer and leaves the unfinished tail, so it can be
// called again after more bytes were appended. The counter is added to, not reset.
std::vector<FeedLine> FrameLines(std::string& buffer, size_t* emptyLines) {
    std::vector<FeedLine> lines;
    size_t start = 0;
    for (;;) {
        if (start >= buffer.size()) {
            break;
        }
        const size_t from = buffer[start] == '#' ? start + 3 : start;
        // Fewer than three bytes of a "#" line have come, so it has to wait for more.
        if (from > buffer.size()) {
            break;
        }
        const size_t cr = buffer.find('\r', from);
        if (cr == std::string::npos) {
            break;
        }
        std::string raw = buffer.substr(start, cr - start);
        start = cr + 1;
        if (start < buffer.size() && buffer[start] == '\n') {
            ++start;
        }
        if (raw.empty()) {
            if (emptyLines != nullptr) {
                ++*emptyLines;
            }
            continue;
        }
        FeedLine line;
        line.rawSize = raw.size();
        if (raw[0] == '#' || raw[0] == '@') {
            line.compressed = true;
            const Decoded decoded = DecodeFrameLine(raw);
            if (decoded.ok) {
                line.text = decoded.text;
            } else {
                line.undecodable = true;
                line.text = raw;
            }
        } else {
            line.text = raw;
        }
        lines.push_back(std::move(line));
    }
    // Erases once, after the loop, as start is an index into the unchanged buffer.
    buffer.erase(0, start);
    return lines;
}

// Connects while constructing and doesn't throw on failure. fd_ is then -1, which Connected
// reports and which Send and Receive check themselves.
Client::Client(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

Client::~Client() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

// send may take only part of the text, so the loop goes on from what was accepted. An empty text
// just reports whether there is a connection.
bool Client::Send(std::string_view text) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < text.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it,
        // SIGPIPE would by default end the test process.
        const ssize_t n = send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

// True means that the peer isn't known to have closed, not that bytes arrived: a timeout also
// returns true. One call reads at most one chunk, so callers loop until their own deadline.
bool Client::Receive(int timeoutMs) {
    if (fd_ < 0 || closed_) {
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
        return true;
    }
    char chunk[65536];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
        // Remembered, so later calls return false at once. Bytes received before stay in the
        // buffer.
        closed_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
}

std::vector<FeedLine> Client::Lines(size_t* emptyLines) {
    std::vector<FeedLine> lines;
    // Kept lines were framed before anything now in the buffer, so they go first to preserve feed
    // order. The swap also empties kept_, so no line is returned twice.
    lines.swap(kept_);
    for (FeedLine& line : FrameLines(buffer_, emptyLines)) {
        lines.push_back(std::move(line));
    }
    return lines;
}

// Whatever arrives while waiting is added to the buffer and can still be read with Lines. Without
// a connection, a positive timeout gives true at once.
bool Client::WaitClosed(int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        if (!Receive(50)) {
            return true;
        }
    }
    return false;
}

std::string HttpExchange(uint16_t port, std::string_view request, int timeoutMs) {
    Client client(port);
    if (!client.Connected() || !client.Send(request)) {
        return {};
    }
    // The end of the response is the server closing the connection; no length header is read. When
    // the time runs out, the result is what came so far.
    const int64_t deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        if (!client.Receive(50)) {
            break;
        }
    }
    return client.Buffer();
}

std::string AccessReply(uint16_t accessPort, std::string_view credentials) {
    Client access(accessPort);
    if (!access.Connected() || !access.Send("B" + std::string(credentials) + "\r\n")) {
        return {};
    }
    const int64_t deadline = NowMs() + 3000;
    // Stops at the first LF instead of waiting for a close, so a server that keeps the connection
    // open doesn't cost the full 3 seconds.
    while (access.Buffer().find('\n') == std::string::npos && NowMs() < deadline) {
        if (!access.Receive(100)) {
            break;
        }
    }
    return access.Buffer();
}

std::string TicketOf(std::string_view reply) {
    const size_t bracket = reply.find("] ");
    // In "x] ABC\r\n" the bracket is at 1 and CR at 6, so three characters from position 3 are
    // taken. Without a CR the length is huge and substr stops at the end of the reply.
    return bracket == std::string_view::npos
               ? std::string()
               : std::string(reply.substr(bracket + 2, reply.find('\r') - bracket - 2));
}

std::string Ticket(uint16_t accessPort, std::string_view credentials) {
    return TicketOf(AccessReply(accessPort, credentials));
}

std::string EscapeQuery(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // isalnum requires a value in the unsigned char range, and a negative char would print as
        // more than two hex digits.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte)) {
            out += c;
        } else {
            // Room for '%', two digits and the closing zero; a space gives "%20".
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        }
    }
    return out;
}

// The query goes in as given, so a text with spaces or other special bytes must go through
// EscapeQuery first. The blank line at the end completes the request, which has no body.
std::string TunnelRequest(uint16_t port, std::string_view query, std::string_view sessionId) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    return "GET http://" + host + "/LRN?t=" + std::string(query) + " HTTP/1.0\r\nHost: " + host +
           "\r\nUser-Agent: test\r\nHTTP-Session-Id: " + std::string(sessionId) + "\r\n\r\n";
}

std::string HeaderValue(std::string_view response, std::string_view name) {
    const size_t end = response.find("\r\n\r\n");
    // Limits the search to the headers, so a similar line in the body can't match. Without a blank
    // line the whole response is searched.
    const std::string_view head = response.substr(0, end);
    // The leading CRLF ties the name to the start of a line, so it doesn't match the tail of a
    // longer name. The comparison is case-sensitive.
    const std::string key = "\r\n" + std::string(name) + ": ";
    const size_t at = head.find(key);
    if (at == std::string_view::npos) {
        return {};
    }
    const size_t start = at + key.size();
    // The last header has no CRLF after it within head; the length is then huge and substr stops
    // at the end of head.
    return std::string(head.substr(start, head.find("\r\n", start) - start));
}

std::string Body(std::string_view response) {
    const size_t end = response.find("\r\n\r\n");
    // Skips the four bytes of the blank line. A response whose headers never ended gives an empty
    // body.
    return end == std::string_view::npos ? std::string() : std::string(response.substr(end + 4));
}

}  // namespace simtest
