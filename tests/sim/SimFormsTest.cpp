// The feed in every form it can take, read by the tests' independent reader over loopback: the
// tables inside a REFRESH block and after the marker, quote lines with several instruments, every
// spelling, shortened books and every record kind, search answers with items to skip, the log of
// what was sent, the malformed-input cycle over TCP and through the tunnel, and the accounts whose
// profile has an empty "_ASL" and no "_Book". Every wait is bounded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "SimTestSupport.h"
#include "sim/Market.h"
#include "sim/Simulator.h"

namespace {

using simtest::Client;
using simtest::FeedLine;
using simtest::LogRecord;

// Given to both the simulator and the tests' own market_, so codes, names and search results
// worked out locally can be compared with what arrives over the wire. Changing it in one place
// alone would break the comparisons.
constexpr uint64_t kSeed = 3;

// The client's reading of SUBSET lines: tables by name (any case), instruments by code, the first
// announcement of a code kept.
struct Tables {
    std::map<std::string, std::vector<std::string>> codes;  // by lower-case name
    // The key is the lower-case table name, "/" and the code, and the value is the name alone, so
    // a code listed in two tables keeps one name for each.
    std::map<std::string, std::string> names;               // code=name as first announced
    std::map<std::string, int> lines;                       // SUBSET lines per table

    // Expects a line already known to start with "SUBSET:", whose 7 characters are cut off
    // unchecked. "SUBSET::Mib:A=x|junk|B=y" adds codes A and B to table "mib": extra leading
    // colons are skipped, and so is the item without "=".
    void Read(const std::string& line) {
        std::string rest = line.substr(7);
        const size_t start = rest.find_first_not_of(':');
        if (start == std::string::npos) {
            return;
        }
        const size_t colon = rest.find(':', start);
        // With no colon after the name, the count runs past the end and substr takes all that is
        // left. Such a line is still counted and still creates the table, with no instruments.
        std::string name = rest.substr(start, colon - start);
        // Lower-casing the key lets lines that spell one table's name in different cases add to
        // the same entry.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
        ++lines[name];
        std::vector<std::string>& table = codes[name];
        if (colon == std::string::npos) {
            return;
        }
        std::stringstream items(rest.substr(colon + 1));
        for (std::string item; std::getline(items, item, '|');) {
            const size_t eq = item.find('=');
            if (item.empty() || eq == std::string::npos) {
                continue;
            }
            const std::string code = item.substr(0, eq);
            // A repeated code neither moves in the list nor changes its name. The list is a vector
            // searched from the front, not a set, because the tests compare the order of
            // announcement.
            if (std::find(table.begin(), table.end(), code) == table.end()) {
                table.push_back(code);
                names.emplace(name + "/" + code, item.substr(eq + 1));
            }
        }
    }
};

// Each test gets a simulator of its own with every form switched on, plus a market built from the
// same seed to compare with. What was sent is read back from the simulator's log file.
class SimForms : public ::testing::Test {
protected:
    void SetUp() override {
        sim::SimOptions options;
        options.seed = kSeed;
        options.extrasSeconds = 0;
        // A mix of compressed and plain lines, so that the comparison with the log meets both
        // kinds.
        options.compressPercent = 30;
        options.rate = 400;
        options.forms = "all";
        options.logSent = true;
        options.logPath = logPath_;
        options.configText = "hold 2\n";
        // Done before the simulator exists, so that records left by an earlier run with the same
        // process id can't be taken for this test's.
        std::remove(logPath_.c_str());
        simulator_ = std::make_unique<sim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(simulator_->Start(&error)) << error;
    }

    void TearDown() override {
        // The simulator goes first, so nothing is still logging to the path when the file is
        // removed.
        simulator_.reset();
        std::remove(logPath_.c_str());
    }

    std::string AccessReply(const std::string& credentials) {
        return simtest::AccessReply(simulator_->Ports().access, credentials);
    }

    // A reply without "] " fails the test but doesn't stop it, since a function that returns a
    // value can't use ASSERT. The caller goes on with whatever TicketOf makes of the reply.
    std::string Ticket(const std::string& credentials) {
        const std::string reply = AccessReply(credentials);
        EXPECT_NE(reply.find("] "), std::string::npos) << reply;
        return simtest::TicketOf(reply);
    }

    // A data connection through its handshake; lines gets everything after the greeting up to
    // and including START-MARKER.
    std::unique_ptr<Client> Open(std::vector<FeedLine>* lines) {
        auto data = std::make_unique<Client>(simulator_->Ports().data);
        data->Send("B" + Ticket("demo:demo") + "\r\n");
        // No vector is passed here, which keeps the greeting out of lines. The log comparison
        // relies on this, as it pairs lines[0] with the first record sent.
        EXPECT_TRUE(
            data->ReadUntil([](const FeedLine& l) { return l.text == "welcome demo"; }, 3000));
        // ECHO comes last, so its reply marks the end of the opening exchange and ends the wait
        // below.
        data->Send("INFO\r\nLANG ITA\r\nEXLIST\r\nECHO START-MARKER\r\n");
        EXPECT_TRUE(data->ReadUntil([](const FeedLine& l) { return l.text == "START-MARKER"; },
                                    5000, lines));
        return data;
    }

    // The log's records of one server, waiting (bounded) until one satisfies done.
    template <typename Pred>
    std::vector<LogRecord> AwaitLog(const std::string& server, Pred done) {
        // Reads the whole log again about every 20 ms for up to 5 seconds. On a timeout it returns
        // what it has, so the caller must check that the record it waited for is there.
        const int64_t deadline = simtest::NowMs() + 5000;
        for (;;) {
            std::vector<LogRecord> found;
            for (LogRecord& record : simtest::ReadLog(logPath_)) {
                if (record.server == server) {
                    found.push_back(std::move(record));
                }
            }
            // any_of is false for an empty list, so even a predicate that accepts everything waits
            // for the first record of that server.
            if (std::any_of(found.begin(), found.end(), done) || simtest::NowMs() > deadline) {
                return found;
            }
            usleep(20000);
        }
    }

    // The process id keeps test processes running side by side from sharing a log.
    std::string logPath_ =
        ::testing::TempDir() + "sim-forms-log-" + std::to_string(getpid()) + ".jsonl";
    std::unique_ptr<sim::Simulator> simulator_;
    sim::Market market_{kSeed, 300};
};

TEST_F(SimForms, TablesComeInsideARefreshBlockAndAfterTheMarker) {
    std::vector<FeedLine> lines;
    auto data = Open(&lines);
    ASSERT_TRUE(data->ReadUntil(
        [](const FeedLine& l) { return l.text.rfind("SUBSET:Nuove Quotazioni:", 0) == 0; }, 3000,
        &lines));
    int begin = -1, end = -1, marker = -1, firstSubset = -1, lastEarlySubset = -1;
    Tables tables;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::string& text = lines[static_cast<size_t>(i)].text;
        // Keeps the first REFRESH-BEGIN, while the two lines below keep the last REFRESH-END and
        // START-MARKER. The order checks are therefore made against the widest block.
        begin = text == "REFRESH-BEGIN" && begin < 0 ? i : begin;
        end = text == "REFRESH-END" ? i : end;
        marker = text == "START-MARKER" ? i : marker;
        if (text.rfind("SUBSET:", 0) == 0) {
            firstSubset = firstSubset < 0 ? i : firstSubset;
            // Stops moving once the marker has been seen, so the table that arrives late isn't
            // held to the rule that tables lie inside the block.
            lastEarlySubset = marker < 0 ? i : lastEarlySubset;
            tables.Read(text);
        }
    }
    // Needed before the order checks: a begin still at -1 would count as lying before any SUBSET
    // line.
    ASSERT_GE(begin, 0);
    EXPECT_LT(begin, firstSubset);
    EXPECT_LT(lastEarlySubset, end);
    EXPECT_LT(end, marker);

    // What the client makes of it is the whole market: each table with all its instruments in
    // order, the first name of a code announced twice, and the late table of its own.
    for (const sim::MarketTable& table : market_.Tables()) {
        std::string name = table.name;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
        SCOPED_TRACE(table.name);
        std::vector<std::string> expected;
        for (int index : table.instruments) {
            expected.push_back(market_.Def(static_cast<size_t>(index)).code);
        }
        // operator[] gives an empty list for a table that never came, so that shows up as a
        // mismatch and not as an exception.
        EXPECT_EQ(tables.codes[name], expected);
        const sim::InstrumentDef& first = market_.Def(static_cast<size_t>(table.instruments[0]));
        EXPECT_EQ(tables.names[name + "/" + first.code], first.name);
        // At least two lines per table, so that joining the parts of a split table is really put
        // to the test.
        EXPECT_GE(tables.lines[name], 2);
    }
    const std::vector<std::string>& late = tables.codes["nuove quotazioni"];
    ASSERT_EQ(late.size(), 3U);
    // The late table's first code also belongs to the market's second table, so one instrument can
    // be listed under two names.
    EXPECT_EQ(late[0], market_.Def(static_cast<size_t>(market_.Tables()[1].instruments[0])).code);
}

TEST_F(SimForms, QuoteLinesTakeEveryFormAndTheLogHoldsWhatWasSent) {
    std::vector<FeedLine> lines;
    auto data = Open(&lines);
    // The code of the i-th instrument in the named table, or an empty string if the market has no
    // such table. The index itself isn't checked.
    auto codeOf = [&](const std::string& table, size_t i) {
        for (const sim::MarketTable& t : market_.Tables()) {
            if (t.name == table) {
                return market_.Def(static_cast<size_t>(t.instruments[i])).code;
            }
        }
        return std::string();
    };
    // A list, a share's details (book with order counts), a future's (book without) and an
    // index's (best prices alone).
    const std::vector<std::string> list = {codeOf("S&P/MIB", 0), codeOf("S&P/MIB", 1),
                                           codeOf("S&P/MIB", 2)};
    const std::string share = codeOf("S&P/MIB", 3), future = codeOf("Futures", 0),
                      index = codeOf("Indici e Cambi", 0);
    data->Send("AS-*,+" + list[0] + "?," + list[1] + "?," + list[2] + "?," + share + "!," + future +
               "!," + index + "!\r\n");
    // Enough lines for every rotation of phases and sub-codes to come round, however busy the
    // machine is.
    const int64_t until = simtest::NowMs() + 20000;
    size_t emptyLines = 0;
    size_t received = 0;
    // Ends at 1500 quote lines, after 20 seconds, or as soon as Receive returns false. Only lines
    // starting with 'a' count towards the 1500, but every line is kept because the log comparison
    // below needs them all.
    while (received < 1500 && simtest::NowMs() < until && data->Receive(50)) {
        for (FeedLine& line : data->Lines(&emptyLines)) {
            received += line.text[0] == 'a' ? 1 : 0;
            lines.push_back(std::move(line));
        }
    }
    EXPECT_GT(emptyLines, 0U);

    const std::set<std::string> subscribed = {list[0], list[1], list[2], share, future, index};
    std::set<char> phases, subCodes, ignored;
    // Each flag is only ever raised, so one sighting anywhere in the run is enough; all of them
    // are checked after the loop.
    bool severalInOneLine = false, foreignCode = false, longCode = false, bracket = false,
         lowerTime = false, spaceAfterTime = false, negativeP = false, noDirection = false,
         shortJ = false, shortK = false, bestPrices = false;
    size_t quotes = 0;
    for (const FeedLine& line : lines) {
        ASSERT_FALSE(line.undecodable) << line.text.substr(0, 60);
        if (line.text[0] != 'a') {
            continue;
        }
        ++quotes;
        int named = 0;
        for (const auto& [letter, value] : simtest::QuoteRecords(line.text)) {
            switch (letter) {
                case 'a':
                    // Only subscribed codes count, so a line with one of them and the foreign code
                    // "99NONESISTE" doesn't pass for a line with several instruments.
                    named += subscribed.count(value) != 0 ? 1 : 0;
                    foreignCode |= value == "99NONESISTE";
                    longCode |= value.size() > 39;
                    break;
                case 'b':
                    // Must hold before the next statement, which looks at the first three
                    // characters through begin() + 3.
                    ASSERT_GE(value.size(), 3U) << line.text;
                    lowerTime |= std::any_of(value.begin(), value.begin() + 3,
                                             [](char c) { return c >= 'a' && c <= 'z'; });
                    spaceAfterTime |= value.size() == 4 && value[3] == ' ';
                    break;
                case 'e':
                case 'm':
                    bracket |= value.find('[') != std::string::npos;
                    break;
                case 'j':
                case 'k': {
                    // Pairs are expanded before the separators are counted, since the fields are
                    // one more than the "|" in the expanded text. A 'j' record with 28 separators
                    // has 29 fields and counts as shortened; the limit for 'k' is 20.
                    const std::string expanded = simtest::ExpandPairs(value);
                    const size_t fields =
                        1 + static_cast<size_t>(std::count(expanded.begin(), expanded.end(), '|'));
                    (letter == 'j' ? shortJ : shortK) |= fields < (letter == 'j' ? 30U : 20U);
                    bracket |= value.find('[') != std::string::npos;
                    const std::vector<simtest::Level> book =
                        simtest::DecodeBook(std::string(1, letter) + value);
                    // Going down the book, bids may not rise and asks may not fall; equal prices
                    // pass, and 1e-9 absorbs rounding. Starting at 1 leaves a book of one level or
                    // none with nothing to compare.
                    for (size_t i = 1; i < book.size(); ++i) {
                        EXPECT_LE(book[i].bid, book[i - 1].bid + 1e-9) << value;
                        EXPECT_GE(book[i].ask, book[i - 1].ask - 1e-9) << value;
                    }
                    break;
                }
                case 'f':
                    bestPrices = true;
                    break;
                case 'p':
                    negativeP |= !value.empty() && value[0] == '-';
                    break;
                case 'u':
                    noDirection = true;
                    break;
                case 'v':
                    // An empty value is stored as '?', which the expected string below lacks, so a
                    // single 'v' record without a phase fails the test.
                    phases.insert(value.empty() ? '?' : value[0]);
                    break;
                case 'w':
                    if (!value.empty()) {
                        subCodes.insert(value[0]);
                    }
                    // 'W' stands for a 'w' value shorter than two characters and ' ' for a longer
                    // one. Both are expected below, so both lengths must have been seen.
                    ignored.insert(value.size() < 2 ? 'W' : ' ');
                    break;
                case 'o':
                case 'x':
                case 'y':
                case 'z':
                    ignored.insert(letter);
                    break;
                default:
                    break;
            }
        }
        severalInOneLine |= named >= 2;
    }
    EXPECT_GE(quotes, 1500U);
    EXPECT_TRUE(severalInOneLine);
    EXPECT_TRUE(foreignCode);
    EXPECT_TRUE(longCode);
    EXPECT_TRUE(bracket);
    EXPECT_TRUE(lowerTime);
    EXPECT_TRUE(spaceAfterTime);
    EXPECT_TRUE(negativeP);
    EXPECT_TRUE(noDirection);
    EXPECT_TRUE(shortJ);
    EXPECT_TRUE(shortK);
    EXPECT_TRUE(bestPrices);
    // A set iterates in character order, so the expected text is sorted. Equality is exact: an
    // unexpected phase fails the test just as a missing one does.
    EXPECT_EQ(std::string(phases.begin(), phases.end()), "12345789ACDEFHIJKLMNPRSVZ");
    EXPECT_EQ(std::string(subCodes.begin(), subCodes.end()), "ABCDEIKNRUVZ");
    EXPECT_EQ(ignored, (std::set<char>{' ', 'W', 'o', 'x', 'y', 'z'}));

    // Every line received is in the log of what was sent, in order (the greeting goes out on its
    // own, before the feed).
    std::vector<LogRecord> sent = AwaitLog("sent", [](const LogRecord&) { return true; });
    // The feed keeps running, so the log may hold more than was read here. This check keeps
    // sent[i] within range in the loop.
    ASSERT_GE(sent.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(sent[i].text, lines[i].text) << i;
        // The log record has a "frame" field exactly when the line arrived compressed.
        EXPECT_EQ(sent[i].fields.count("frame") == 1, lines[i].compressed) << i;
    }
}

TEST_F(SimForms, SearchAnswersWithAndWithoutMarketsAndItemsToSkip) {
    std::vector<FeedLine> lines;
    auto data = Open(&lines);
    // Drops the opening exchange so that only the search answer is read below.
    lines.clear();
    data->Send("IFIND2 0|$FFFFFFFFFFFFFFFF|banca||\r\n");
    ASSERT_TRUE(
        data->ReadUntil([](const FeedLine& l) { return l.text == "ILIST-END"; }, 3000, &lines));
    // The client's reading: a first field dropped up to its ":", items with "=" kept.
    std::vector<std::string> results;
    for (const FeedLine& line : lines) {
        if (line.text.rfind("ILIST:", 0) != 0) {
            continue;
        }
        const std::string rest = line.text.substr(6);
        const size_t start = rest.find_first_not_of(':');
        const size_t colon = start == std::string::npos ? start : rest.find(':', start);
        if (colon == std::string::npos) {
            continue;
        }
        std::stringstream items(rest.substr(colon + 1));
        for (std::string item; std::getline(items, item, '|');) {
            if (item.find('=') != std::string::npos) {
                results.push_back(item);
            }
        }
    }
    // The same search made on the local market. Its items all close with "{market}", whereas the
    // simulator varies how the market is written.
    const std::vector<std::string> expected =
        market_.Search(0, "$FFFFFFFFFFFFFFFF", "banca", "", 100);
    ASSERT_EQ(results.size(), expected.size());
    // Four ways of writing the market are expected at the end, which takes at least four results.
    ASSERT_GE(results.size(), 4U);
    // Text made only of spaces ends up empty: the first erase removes it all, and in the second
    // npos + 1 wraps to 0.
    auto trim = [](std::string text) {
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    std::set<int> forms;
    for (size_t i = 0; i < results.size(); ++i) {
        const std::string& item = results[i];
        const size_t brace = expected[i].find('{');
        EXPECT_EQ(item.substr(0, item.find('{')), expected[i].substr(0, brace));
        // The market as the results list shows it: after "{", one closing "}" at its end
        // dropped, spaces trimmed; none without "{".
        const size_t open = item.find('{');
        std::string market;
        if (open != std::string::npos) {
            market = item.substr(open + 1);
            if (!market.empty() && market.back() == '}') {
                market.pop_back();
            }
            market = trim(market);
        }
        // Takes what lies between the braces. For "A=B{MTA}", size 8 and brace 3 give 3 characters
        // from position 4: "MTA".
        const std::string exchange = expected[i].substr(brace + 1, expected[i].size() - brace - 2);
        EXPECT_EQ(market, open == std::string::npos ? "" : exchange) << item;
        // 0 is no market, 1 a brace left open, 2 a space after the brace, 3 the plain form. The
        // order matters: an open brace followed by a space counts as 1.
        forms.insert(open == std::string::npos              ? 0
                     : item.back() != '}'                   ? 1
                     : item.find("{ ") != std::string::npos ? 2
                                                            : 3);
    }
    EXPECT_EQ(forms.size(), 4U);
}

TEST_F(SimForms, TheMalformedCycleOverTcpAndThroughTheTunnel) {
    std::vector<FeedLine> lines;
    auto data = Open(&lines);
    ASSERT_EQ(simulator_->Control("MALFORMED cycle"), "OK");
    // The length is tested first because size() - 4 would wrap round on a shorter text. A bare
    // "-END" doesn't count either.
    auto ended = [](const LogRecord& r) {
        return r.text.size() > 4 && r.text.compare(r.text.size() - 4, 4, "-END") == 0;
    };
    std::vector<LogRecord> cycle = AwaitLog("cycle", ended);
    ASSERT_TRUE(std::any_of(cycle.begin(), cycle.end(), ended));
    const std::string end = "ECHO " + cycle.back().text + "\r\n";
    const int64_t deadline = simtest::NowMs() + 5000;
    // The closing echo is the last thing the cycle sends, so once it is in the buffer the replies
    // can be counted, including those that must be absent.
    while (data->Buffer().find(end) == std::string::npos && simtest::NowMs() < deadline) {
        data->Receive(50);
    }
    // Nothing is subscribed: the buffer holds the cycle alone.
    const std::vector<std::string> replies = simtest::EchoReplies(data->Buffer());
    bool huge = false;
    for (const LogRecord& item : cycle) {
        const bool answer = item.fields.at("verdict") == "answer";
        // An item with the verdict "answer" must be echoed exactly once, and one with another
        // verdict not at all.
        EXPECT_EQ(std::count(replies.begin(), replies.end(), item.text), answer ? 1 : 0)
            << item.fields.at("item");
        huge |= item.fields.at("item").find("receive buffer") != std::string::npos;
    }
    EXPECT_TRUE(huge);

    // Through the tunnel: the same items but the over-long line, in whole lines per response.
    const uint16_t port = simulator_->Ports().tunnel;
    // The login goes out under session "$0". The response header carries the real session id,
    // which the polls below have to send.
    const std::string login = simtest::HttpExchange(
        port, simtest::TunnelRequest(port, "B" + Ticket("tunnel:tunnel"), "$0"), 5000);
    const std::string session = simtest::HeaderValue(login, "HTTP-Session-Id");
    ASSERT_EQ(simtest::Body(login).rfind("welcome ", 0), 0U) << login;
    // The log only grows, so records from this index on belong to the second round of cycles.
    const size_t before = cycle.size();
    ASSERT_EQ(simulator_->Control("MALFORMED cycle"), "OK");
    // The session's feed runs while a request is there to carry it.
    std::string body;
    // The closing line may take several responses to arrive, so the bodies are joined, with ten
    // polls at most.
    for (int poll = 0; poll < 10 && body.find("-END\r\n") == std::string::npos; ++poll) {
        body += simtest::Body(
            simtest::HttpExchange(port, simtest::TunnelRequest(port, "WFD", session), 5000));
    }
    cycle =
        AwaitLog("cycle", [&](const LogRecord& r) { return r.transport == "http" && ended(r); });
    ASSERT_GT(cycle.size(), before);
    // The TCP session, still open, gets a cycle of its own meanwhile.
    const auto tunnelEnd = std::find_if(cycle.rbegin(), cycle.rend(), [&](const LogRecord& r) {
        return r.transport == "http" && ended(r);
    });
    ASSERT_NE(tunnelEnd, cycle.rend());
    EXPECT_NE(body.find("ECHO " + tunnelEnd->text + "\r\n"), std::string::npos);
    const std::vector<std::string> tunnelReplies = simtest::EchoReplies(body);
    size_t items = 0;
    for (size_t i = before; i < cycle.size(); ++i) {
        if (cycle[i].transport != "http") {
            continue;
        }
        ++items;
        EXPECT_EQ(std::count(tunnelReplies.begin(), tunnelReplies.end(), cycle[i].text),
                  cycle[i].fields.at("verdict") == "answer" ? 1 : 0)
            << cycle[i].fields.at("item");
    }
    // Guards against a loop that passes because it found hardly any tunnel records to check.
    EXPECT_GE(items, 25U);
}

TEST_F(SimForms, FormsAreSwitchedByName) {
    EXPECT_EQ(simulator_->Control("FORMS"),
              "OK multi,spelling,books,records,tables,search,lineends");
    EXPECT_EQ(simulator_->Control("FORMS spelling,books"), "OK spelling,books");
    // Forms() is a bit mask in the order of the full list above: multi is 1, spelling 2 and books
    // 4, so spelling with books gives 6.
    EXPECT_EQ(simulator_->Forms(), 6U);
    EXPECT_EQ(simulator_->Control("FORMS colours"), "ERR FORMS all|none|<family>,...");
    EXPECT_EQ(simulator_->Control("FORMS none"), "OK none");
    EXPECT_NE(simulator_->Control("STATUS").find("\"forms\":\"none\""), std::string::npos);
    EXPECT_EQ(simulator_->Control("LOGSENT maybe"), "ERR LOGSENT on|off");
    EXPECT_EQ(simulator_->Control("LOGSENT off"), "OK");
    sim::SimOptions bad;
    // One unknown name is enough to refuse the whole list, even beside a known one. Start fails,
    // and the error quotes the text as it was given.
    bad.forms = "multi,colours";
    sim::Simulator other(bad);
    std::string error;
    EXPECT_FALSE(other.Start(&error));
    EXPECT_EQ(error, "unknown forms multi,colours");
}

TEST_F(SimForms, ProfilesWithAnEmptyAslAndWithoutBook) {
    for (const char* account : {"minimo:minimo", "minimo-http:minimo-http"}) {
        SCOPED_TRACE(account);
        const std::string reply = AccessReply(account);
        ASSERT_EQ(reply.rfind("welcome ", 0), 0U) << reply;
        // The field is present but empty: the "|" follows the "=" directly.
        EXPECT_NE(reply.find("[_ASL=|"), std::string::npos) << reply;
        EXPECT_EQ(reply.find("_Book"), std::string::npos) << reply;
        // Tells the two accounts apart by name, as each must be sent to a different port: the
        // tunnel's for "minimo-http", the data server's for "minimo". With port 5000 the reply has
        // to contain ":5000 [".
        const bool tunnel = std::string(account).rfind("minimo-http", 0) == 0;
        EXPECT_NE(reply.find(":" +
                             std::to_string(tunnel ? simulator_->Ports().tunnel
                                                   : simulator_->Ports().data) +
                             " ["),
                  std::string::npos)
            << reply;
    }
}

}  // namespace
