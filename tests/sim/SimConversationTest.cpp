// Scripted client conversations with a running simulator over loopback TCP: access-server login,
// the data server's greeting and handshake, subscriptions, details, search, logout; and the same
// feed through the HTTP tunnel. Every wait is bounded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "SimTestSupport.h"
#include "sim/ClientCommand.h"
#include "sim/Market.h"
#include "sim/Simulator.h"

namespace {

using simtest::Client;
using simtest::FeedLine;

// The pieces of a successful access-server reply that the tests need. The port tells which server
// the account must use next, and the ticket is what that server expects after a "B" as its first
// command.
struct Welcome {
    std::string host;
    uint16_t port = 0;
    std::vector<std::string> profile;
    std::string ticket;
};

// Parses a welcome reply the way the client does.
std::optional<Welcome> ParseWelcome(const std::string& reply) {
    // Any refusal, such as "invalid login", fails this prefix test and gives nullopt, so callers
    // can tell a refusal from a login.
    if (reply.rfind("welcome ", 0) != 0) {
        return std::nullopt;
    }
    const std::string rest = reply.substr(8);
    const size_t space = rest.find(' ');
    // The bracket is searched for from the space on, so a "]" inside the address could not be
    // taken for the end of the profile. With no space the search starts at npos and finds nothing
    // either.
    const size_t bracket = rest.find(']', space);
    if (space == std::string::npos || bracket == std::string::npos) {
        return std::nullopt;
    }
    Welcome w;
    const std::string address = rest.substr(0, space);
    w.host = address.substr(0, address.find(':'));
    w.port = static_cast<uint16_t>(std::stoi(address.substr(address.find(':') + 1)));
    // The offsets drop the opening bracket and the one character before the closing bracket. For
    // "h:5 [a=1|b=2|] T" the space is at 3 and the bracket at 13, so seven characters from index 5
    // are kept: "a=1|b=2".
    std::stringstream items(rest.substr(space + 2, bracket - space - 3));
    for (std::string item; std::getline(items, item, '|');) {
        if (!item.empty()) {
            w.profile.push_back(item);
        }
    }
    // Spaces after the bracket are skipped and the ticket ends at the carriage return. A line end
    // left in it would break the "B" command, which adds its own.
    w.ticket = rest.substr(rest.find_first_not_of(' ', bracket + 1));
    w.ticket = w.ticket.substr(0, w.ticket.find('\r'));
    return w;
}

// Returns the value of the first item that starts with the key and "=". Including the "=" keeps a
// key from matching a longer one. A value may hold "=" itself, as the chart address with "?cod="
// does. A missing key and an empty value both give an empty string.
std::string Profile(const Welcome& w, const std::string& key) {
    for (const std::string& item : w.profile) {
        if (item.rfind(key + "=", 0) == 0) {
            return item.substr(key.size() + 1);
        }
    }
    return {};
}

// A line without an 'a' field gives an empty string, which matches no subscribed code, so such
// lines fail the comparisons instead of stopping the test.
std::string CodeOf(const std::string& quoteLine) {
    return simtest::RecordValue(quoteLine, 'a').value_or("");
}

// Each test gets its own simulator with a fixed seed and its own ports, so login modes, offered
// versions and tunnel sessions changed by one test do not reach the next.
class SimConversation : public ::testing::Test {
protected:
    // The simulator goes first, so that nothing it still logs while stopping comes after the
    // file's removal.
    void TearDown() override {
        simulator_.reset();
        std::remove(logPath_.c_str());
    }

    void SetUp() override {
        sim::SimOptions options;
        options.seed = 7;
        options.extrasSeconds = 0;
        options.compressPercent = 30;  // the reader below must unpack a good share of frames
        options.rate = 200;
        options.logPath = logPath_;
        options.configText = "hold 2\n";
        // A log left by an earlier process with the same id could otherwise satisfy, or spoil, the
        // text searches at the end of the TCP test.
        std::remove(logPath_.c_str());
        simulator_ = std::make_unique<sim::Simulator>(options);
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test talks to a
        // simulator that did not start.
        ASSERT_TRUE(simulator_->Start(&error)) << error;
    }

    std::string AccessReply(const std::string& credentials) {
        return simtest::AccessReply(simulator_->Ports().access, credentials);
    }

    // ASSERT macros need a void function, so a refused login is recorded with EXPECT and the
    // caller goes on with an empty ticket and port 0. Later failures in the same test may then be
    // mere consequences.
    Welcome Login(const std::string& credentials) {
        const std::optional<Welcome> w = ParseWelcome(AccessReply(credentials));
        EXPECT_TRUE(w.has_value());
        return w.value_or(Welcome{});
    }

    // Connects to the data server, presents the ticket and runs the handshake; returns every
    // line up to and including START-MARKER.
    std::vector<FeedLine> Handshake(Client& data, const Welcome& w) {
        EXPECT_TRUE(data.Send("B" + w.ticket + "\r\n"));
        std::vector<FeedLine> lines;
        EXPECT_TRUE(data.ReadUntil(
            [](const FeedLine& l) { return l.text.rfind("welcome ", 0) == 0; }, 3000, &lines));
        EXPECT_TRUE(data.Buffer().empty()) << "nothing may follow the greeting unasked";
        // ECHO goes last on purpose: its text comes back as a line of its own, and reading up to
        // that line collects the answers to the commands before it.
        EXPECT_TRUE(
            data.Send("INFO\r\nUSERFLAGS 3 1\r\nLANG ITA\r\nASL SIM\r\nEXLIST\r\n"
                      "LATEST-VERSION 1.2.3 (LRN)\r\nECHO START-MARKER\r\n"));
        // The greeting has been checked already and must not appear among the handshake lines
        // handed to the caller.
        lines.clear();
        EXPECT_TRUE(data.ReadUntil([](const FeedLine& l) { return l.text == "START-MARKER"; }, 5000,
                                   &lines));
        return lines;
    }

    // One file per process: suites running side by side must not remove each other's log.
    std::string logPath_ =
        ::testing::TempDir() + "sim-conversation-log-" + std::to_string(getpid()) + ".jsonl";
    std::unique_ptr<sim::Simulator> simulator_;
};

TEST_F(SimConversation, AccessServerAnswersPerAccountAndMode) {
    struct Case {
        const char* credentials;
        const char* replyStart;
    };
    const Case cases[] = {
        {"demo:demo", "welcome 127.0.0.1:"},  {"demo:wrong", "invalid login"},
        {"nobody:demo", "invalid login"},     {"scaduto:scaduto", "Abbonamento scaduto"},
        {"demo:demo:extra", "invalid login"},  // the password is everything after the first ":"
    };
    for (const Case& c : cases) {
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test and 0 means success.
        EXPECT_EQ(AccessReply(c.credentials).rfind(c.replyStart, 0), 0U) << c.credentials;
    }
    // The login mode outranks the account check: the same valid credentials that were welcomed
    // above are now turned away. A custom text replaces the whole reply, followed only by the line
    // end.
    simulator_->SetLoginMode(sim::LoginMode::kUnavailable);
    EXPECT_EQ(AccessReply("demo:demo").rfind("not available", 0), 0U);
    EXPECT_EQ(simulator_->Control("LOGIN text Manutenzione in corso"), "OK");
    EXPECT_EQ(AccessReply("demo:demo"), "Manutenzione in corso\r\n");
    // Normal logins must be back before the profile checks below, which need a real welcome.
    EXPECT_EQ(simulator_->Control("SCENARIO normal"), "OK");

    const Welcome w = Login("demo:demo");
    EXPECT_EQ(w.port, simulator_->Ports().data);
    EXPECT_EQ(Profile(w, "_Book"), "1");
    EXPECT_EQ(Profile(w, "_UseHTTPTunneling"), "0");
    const std::string web = "http://127.0.0.1:" + std::to_string(simulator_->Ports().web);
    // The "%s" must arrive as it is, since the server does not fill in a code.
    EXPECT_EQ(Profile(w, "_UrlGrafLrn"), web + "/grafico.html?cod=%s");
    EXPECT_EQ(Profile(w, "_UrlHelpLrn").rfind(web, 0), 0U);
    EXPECT_FALSE(w.ticket.empty());
    // The account decides the transport: the profile flag and the port have to change together, or
    // a client would speak HTTP to the plain TCP port or the other way round.
    EXPECT_EQ(Profile(Login("tunnel:tunnel"), "_UseHTTPTunneling"), "1");
    EXPECT_EQ(Login("tunnel:tunnel").port, simulator_->Ports().tunnel);

    // An offered version shows up in the next login's profile, so a fresh login is needed to see
    // it.
    simulator_->OfferUpdate("2.0.0");
    EXPECT_EQ(Profile(Login("demo:demo"), "_LatestLrnVersion"), "2.0.0");
}

TEST_F(SimConversation, DataServerRefusesAnUnknownTicket) {
    Client data(simulator_->Ports().data);
    ASSERT_TRUE(data.Send("B0123456789\r\n"));
    std::vector<FeedLine> lines;
    // The predicate accepts any line, so the wait ends at the first answer, which must not be a
    // greeting. After that the server has to close the connection by itself.
    data.ReadUntil([](const FeedLine&) { return true; }, 3000, &lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].text.rfind("welcome", 0), 0U);
    EXPECT_TRUE(data.WaitClosed(3000));
}

TEST_F(SimConversation, TcpSessionFromHandshakeToLogout) {
    const Welcome w = Login("demo:demo");
    Client data(w.port);
    ASSERT_TRUE(data.Connected());
    const std::vector<FeedLine> handshake = Handshake(data, w);
    ASSERT_FALSE(handshake.empty());

    // Tables (one of them "S&P/MIB") and the exchanges come before the marker.
    std::map<std::string, std::vector<std::string>> tables;
    bool info = false, exchanges = false;
    for (const FeedLine& line : handshake) {
        EXPECT_FALSE(line.undecodable) << line.text.substr(0, 40);
        info |= line.text.rfind("INFO:", 0) == 0;
        if (line.text.rfind("EXLIST:", 0) == 0) {
            exchanges = line.text.find("$0000000000000001=") != std::string::npos;
        }
        if (line.text.rfind("SUBSET:", 0) == 0) {
            // "SUBSET:" takes seven characters, so the table name starts at index 7 and runs to
            // the next colon. For "S&P/MIB" that colon is at 14 and the items begin at 15. Each
            // item's code is the part before its "=".
            const size_t colon = line.text.find(':', 7);
            std::stringstream items(line.text.substr(colon + 1));
            for (std::string item; std::getline(items, item, '|');) {
                ASSERT_NE(item.find('='), std::string::npos) << item;
                tables[line.text.substr(7, colon - 7)].push_back(item.substr(0, item.find('=')));
            }
        }
    }
    EXPECT_TRUE(info);
    EXPECT_TRUE(exchanges);
    // This has to be fatal: the lookup with [] further down would quietly create an empty table,
    // and the codes taken from it would not exist.
    ASSERT_EQ(tables.count("S&P/MIB"), 1U);
    EXPECT_GE(tables.size(), 5U);
    std::set<std::string> prefixes;
    for (const auto& [name, codes] : tables) {
        for (const std::string& code : codes) {
            // Only the first two characters of each code are collected, over all tables together,
            // so a prefix may come from any of them.
            prefixes.insert(code.substr(0, 2));
        }
    }
    for (const char* p : {"11", "12", "17", "26", "27", "30", "40"}) {
        EXPECT_EQ(prefixes.count(p), 1U) << p;
    }

    // List subscription: quotes for the subscribed codes only.
    const std::vector<std::string>& main = tables["S&P/MIB"];
    const std::set<std::string> wanted{main[0], main[1], main[2]};
    // A sign holds for the codes after it until the next sign, so one "+" covers all three. "-*"
    // first clears whatever was subscribed; "?" asks for list quotes and "!", used below, for
    // details.
    ASSERT_TRUE(data.Send("AS-*,+" + main[0] + "?," + main[1] + "?," + main[2] + "?\r\n"));
    std::vector<FeedLine> quotes;
    // A predicate that is never true makes this read for the whole 1.5 seconds, which gives
    // unwanted codes time to show up.
    data.ReadUntil([](const FeedLine&) { return false; }, 1500, &quotes);
    std::set<std::string> quoted;
    bool webCode = false;
    for (const FeedLine& line : quotes) {
        ASSERT_EQ(line.text[0], 'a') << line.text.substr(0, 40);
        quoted.insert(CodeOf(line.text));
        // One quote with the matching 'w' value is enough; the field is not demanded of every
        // line.
        webCode |= simtest::RecordValue(line.text, 'w').value_or("") == "IS" + CodeOf(line.text);
        EXPECT_FALSE(simtest::RecordValue(line.text, 'j')) << "no book in a list subscription";
    }
    // Comparing whole sets catches both a subscribed code that stayed silent and a code nobody
    // asked for.
    EXPECT_EQ(quoted, wanted);
    EXPECT_TRUE(webCode);

    // A change keeps one code, drops two, and opens the details of another one.
    const std::string shown = main[3];
    ASSERT_TRUE(data.Send("AS-" + main[1] + "," + main[2] + ",+" + shown + "!\r\n"));
    std::vector<FeedLine> details;
    // Quotes of other codes may still arrive first, so the wait is for the first line of the newly
    // opened code. That line is the last one collected, and it must already carry all nine fields
    // checked below.
    ASSERT_TRUE(
        data.ReadUntil([&](const FeedLine& l) { return CodeOf(l.text) == shown; }, 2000, &details));
    const std::string& snapshot = details.back().text;
    for (char letter : {'b', 'c', 'd', 'e', 'j', 'l', 'm', 'n', 'v'}) {
        EXPECT_TRUE(simtest::RecordValue(snapshot, letter)) << letter << " in " << snapshot;
    }
    const std::vector<simtest::Level> book =
        simtest::DecodeBook("j" + *simtest::RecordValue(snapshot, 'j'));
    for (size_t i = 0; i < book.size(); ++i) {
        EXPECT_LT(book[i].bid, book[i].ask);
        EXPECT_GT(book[i].bidOrders, 0);
        if (i > 0) {
            // Levels run from the best price outwards: bids may not rise and asks may not fall.
            // Equal neighbours pass, so bids of 101, 100, 100 are in order.
            EXPECT_LE(book[i].bid, book[i - 1].bid);
            EXPECT_GE(book[i].ask, book[i - 1].ask);
        }
    }
    quotes.clear();
    data.ReadUntil([](const FeedLine&) { return false; }, 1000, &quotes);
    // The set still holds the two dropped codes from the first round and would hide a wrong result
    // if it were kept.
    quoted.clear();
    for (const FeedLine& line : quotes) {
        quoted.insert(CodeOf(line.text));
    }
    EXPECT_EQ(quoted, (std::set<std::string>{main[0], shown}));

    // Search, time, probe; then logout ends the connection.
    ASSERT_TRUE(data.Send("YS-*\r\nIFIND2 0|$FFFFFFFFFFFFFFFF|banca||\r\nTIME\r\n?\r\n"));
    std::vector<FeedLine> answers;
    // The "?" probe was sent last and is answered with "!", which therefore marks the end of the
    // answers, just as ECHO does in the handshake.
    ASSERT_TRUE(data.ReadUntil([](const FeedLine& l) { return l.text == "!"; }, 3000, &answers));
    std::vector<std::string> texts;
    for (const FeedLine& line : answers) {
        // Quotes keep flowing between the answers, so they are filtered out before the order of
        // the answers is checked.
        if (line.text[0] != 'a') {
            texts.push_back(line.text);
        }
    }
    // The list's begin and end, the time and the "!" make four even when nothing was found, so the
    // hits are counted separately.
    ASSERT_GE(texts.size(), 4U);
    EXPECT_EQ(texts[0], "ILIST-BEGIN");
    size_t results = 0;
    size_t at = 1;
    for (; at < texts.size() && texts[at].rfind("ILIST:", 0) == 0; ++at) {
        std::stringstream items(texts[at].substr(texts[at].find(':', 6) + 1));
        for (std::string item; std::getline(items, item, '|');) {
            // The search was sent as "banca" and the names hold "BANCA", so this also checks that
            // case is ignored.
            EXPECT_NE(item.find("BANCA"), std::string::npos) << item;
            EXPECT_NE(item.find('{'), std::string::npos) << item;
            ++results;
        }
    }
    EXPECT_GT(results, 0U);
    // Guards both reads below, the end of the list and the time line after it.
    ASSERT_LT(at + 1, texts.size());
    EXPECT_EQ(texts[at], "ILIST-END");
    EXPECT_EQ(texts[at + 1].rfind("TIME:", 0), 0U);
    EXPECT_EQ(texts[at + 1].size(), 5U + 14U);

    ASSERT_TRUE(data.Send("LOGOUT\r\n"));
    EXPECT_TRUE(data.WaitClosed(3000));

    // The log holds every command, the secrets masked.
    std::ifstream log(logPath_);
    std::stringstream all;
    all << log.rdbuf();
    const std::string text = all.str();
    // The login command is logged with the account name in place of the ticket and the rest
    // masked. The two searches at the end make sure that neither the ticket nor the credentials
    // appear anywhere in the file.
    EXPECT_NE(text.find("\"text\":\"Bdemo:****\""), std::string::npos);
    EXPECT_NE(text.find("\"text\":\"LOGOUT\""), std::string::npos);
    EXPECT_NE(text.find("\"transport\":\"tcp\""), std::string::npos);
    EXPECT_EQ(text.find(w.ticket), std::string::npos);
    EXPECT_EQ(text.find("demo:demo"), std::string::npos);
}

using simtest::EscapeQuery;
using simtest::TunnelRequest;

TEST_F(SimConversation, TunnelCarriesTheSameFeed) {
    const Welcome w = Login("tunnel:tunnel");
    const uint16_t port = w.port;
    ASSERT_EQ(port, simulator_->Ports().tunnel);

    // Presenting "$0" asks for a new session. The id to use from then on comes back in the
    // HTTP-Session-Id header.
    const std::string login =
        simtest::HttpExchange(port, TunnelRequest(port, "B" + w.ticket, "$0"), 5000);
    ASSERT_NE(login.find(" 200 "), std::string::npos) << login;
    const std::string sessionId = simtest::HeaderValue(login, "HTTP-Session-Id");
    // An empty id also fails here without harm, since index 0 of an empty string reads as a null
    // character.
    ASSERT_EQ(sessionId[0], '$');
    ASSERT_NE(sessionId, "$0");
    EXPECT_EQ(simtest::Body(login).rfind("welcome ", 0), 0U);

    // The handshake rides escaped in one query; the answer comes in the body.
    const std::string handshake = EscapeQuery(
        "INFO\r\nLANG ITA\r\nASL SIM\r\nLATEST-VERSION 1.2.3 (LRN)\r\nEXLIST\r\nECHO "
        "START-MARKER\r\n");
    std::string body;
    bool marker = false;
    std::string code;
    // The handshake is sent only in the first round; the later ones poll with WFD for whatever did
    // not fit in the first answer. Five rounds are the limit.
    for (int poll = 0; poll < 5 && !marker; ++poll) {
        const std::string response = simtest::HttpExchange(
            port, TunnelRequest(port, poll == 0 ? handshake : "WFD", sessionId), 5000);
        EXPECT_EQ(simtest::HeaderValue(response, "HTTP-Session-Id"), sessionId);
        body += simtest::Body(response);
        // FrameLines takes the lines it returns out of the body, so each round sees only new ones
        // and anything left over is an unfinished line.
        for (const FeedLine& line : simtest::FrameLines(body)) {
            EXPECT_FALSE(line.undecodable);
            marker |= line.text == "START-MARKER";
            if (code.empty() && line.text.rfind("SUBSET:S&P/MIB:", 0) == 0) {
                // "SUBSET:S&P/MIB:" is 15 characters long, so the first code of that table lies
                // between index 15 and the first "=".
                code = line.text.substr(15, line.text.find('=') - 15);
            }
        }
    }
    ASSERT_TRUE(marker);
    ASSERT_FALSE(code.empty());
    EXPECT_TRUE(body.empty()) << "a response ends with a whole line";

    // Nothing subscribed: the poll is held open, then ends empty.
    {
        Client poll(port);
        ASSERT_TRUE(poll.Send(TunnelRequest(port, "WFD", sessionId)));
        poll.Receive(400);
        EXPECT_TRUE(poll.Buffer().empty()) << "the poll must wait while nothing is pending";
        // With nothing to deliver, the server ends the poll itself, with an ordinary 200 and no
        // body rather than an error.
        EXPECT_TRUE(poll.WaitClosed(5000));
        EXPECT_NE(poll.Buffer().find(" 200 "), std::string::npos);
        EXPECT_TRUE(simtest::Body(poll.Buffer()).empty());
    }

    // A subscription command is answered at once, and polls then bring that code only.
    std::string feed = simtest::Body(simtest::HttpExchange(
        port, TunnelRequest(port, EscapeQuery("AS-*,+" + code + "?\r\n"), sessionId), 5000));
    for (int i = 0; i < 3; ++i) {
        feed +=
            simtest::Body(simtest::HttpExchange(port, TunnelRequest(port, "WFD", sessionId), 5000));
    }
    size_t quotes = 0;
    for (const FeedLine& line : simtest::FrameLines(feed)) {
        ASSERT_EQ(CodeOf(line.text), code) << line.text.substr(0, 40);
        ++quotes;
    }
    // The command's own answer and three polls are joined, so two quotes show that the feed goes
    // on after the first one.
    EXPECT_GE(quotes, 2U);

    // 410 is the answer for a session the server does not know. The same must hold for the real id
    // once LOGOUT has ended it.
    EXPECT_NE(simtest::HttpExchange(port, TunnelRequest(port, "WFD", "$1234"), 3000).find(" 410 "),
              std::string::npos);
    EXPECT_NE(
        simtest::HttpExchange(port, TunnelRequest(port, "LOGOUT", sessionId), 3000).find(" 200 "),
        std::string::npos);
    EXPECT_NE(
        simtest::HttpExchange(port, TunnelRequest(port, "WFD", sessionId), 3000).find(" 410 "),
        std::string::npos);
}

// Opens a tunnel session with a new ticket, presenting the given id; returns the id handed out.
std::string OpenTunnel(uint16_t port, const std::string& ticket, const std::string& presented) {
    const std::string login =
        simtest::HttpExchange(port, TunnelRequest(port, "B" + ticket, presented), 5000);
    EXPECT_EQ(simtest::Body(login).rfind("welcome ", 0), 0U) << login;
    return simtest::HeaderValue(login, "HTTP-Session-Id");
}

TEST_F(SimConversation, TunnelLoginAgainWithTheOldSessionId) {
    const uint16_t port = simulator_->Ports().tunnel;
    const std::string first = OpenTunnel(port, Login("tunnel:tunnel").ticket, "$0");
    // The client keeps its session id from one login to the next and presents it with the new
    // ticket, for instance after its watchdog gave up on a session the server still holds.
    const std::string second = OpenTunnel(port, Login("tunnel:tunnel").ticket, first);
    ASSERT_EQ(second.rfind('$', 0), 0U);
    // Logging in again must not revive the old session: it gets a new id and the old one answers
    // 410 from then on.
    EXPECT_NE(second, first);
    EXPECT_NE(simtest::HttpExchange(port, TunnelRequest(port, "WFD", first), 3000).find(" 410 "),
              std::string::npos);
    const std::string echo =
        simtest::HttpExchange(port, TunnelRequest(port, EscapeQuery("ECHO OK\r\n"), second), 3000);
    std::string body = simtest::Body(echo);
    const std::vector<FeedLine> lines = simtest::FrameLines(body);
    // Exactly one line may come back, so nothing queued for the old session has leaked into the
    // new one.
    ASSERT_EQ(lines.size(), 1U) << echo;
    EXPECT_EQ(lines[0].text, "OK");
}

TEST_F(SimConversation, AbandonedPollLeavesTheFeedToTheNextRequest) {
    const uint16_t port = simulator_->Ports().tunnel;
    const std::string session = OpenTunnel(port, Login("tunnel:tunnel").ticket, "$0");
    {
        // The client gives up a poll that has brought nothing yet, to send its commands.
        Client poll(port);
        ASSERT_TRUE(poll.Send(TunnelRequest(port, "WFD", session)));
        poll.Receive(200);
        ASSERT_TRUE(poll.Buffer().empty());
    }
    // The first pause lets the server notice the closed poll before the message is sent. The
    // second leaves time for the message to be lost on the dead connection, if the server were
    // still writing to it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    simulator_->SendUserMessage("Avviso di prova");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string next =
        simtest::HttpExchange(port, TunnelRequest(port, EscapeQuery("INFO\r\n"), session), 3000);
    std::string body = simtest::Body(next);
    bool message = false;
    for (const FeedLine& line : simtest::FrameLines(body)) {
        // The answer to INFO shares this body with the pending message, so all lines are searched.
        message |= line.text == "SHOWMSG:Avviso di prova";
    }
    EXPECT_TRUE(message) << next;
}

TEST(SimMarket, SameSeedSameMarketAndWalk) {
    // The first two markets share a seed and must agree throughout. The third differs only in its
    // seed and proves that the seed matters, since equal markets alone would also pass if it were
    // ignored.
    sim::Market a(99, 300), b(99, 300), c(100, 300);
    ASSERT_EQ(a.Count(), b.Count());
    EXPECT_GE(a.Count(), 290U);
    bool namesDiffer = false;
    for (size_t i = 0; i < a.Count(); ++i) {
        ASSERT_EQ(a.Def(i).code, b.Def(i).code);
        ASSERT_EQ(a.Def(i).name, b.Def(i).name);
        // The third market may hold fewer instruments, so the index is checked before its name is
        // read.
        namesDiffer |= i < c.Count() && a.Def(i).name != c.Def(i).name;
    }
    EXPECT_TRUE(namesDiffer);
    for (int step = 0; step < 500; ++step) {
        // The index moves on by seven and wraps around: with 300 instruments, step 43 gives 301
        // and so index 1.
        const size_t i = static_cast<size_t>(step * 7) % a.Count();
        a.Step(i);
        b.Step(i);
        // Prices are compared after every step, so a failure names the first step at which the two
        // walks part.
        ASSERT_EQ(a.Snapshot(i).last, b.Snapshot(i).last) << "step " << step;
    }
}

}  // namespace
