// Faults and scenarios switched while the simulator runs, the control port, the web pages, and
// the parsing of what clients send.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "SimTestSupport.h"
#include "sim/ClientCommand.h"
#include "sim/CommandLog.h"
#include "sim/Net.h"
#include "sim/SimConfig.h"
#include "sim/Simulator.h"

namespace {

using simtest::Client;
using simtest::FeedLine;

// Runs a simulator inside the test process and plays its client, checking what reaches that client
// when a fault or scenario is switched on. A fixture test gets a fresh simulator from SetUp,
// usually connects to one of its ports, changes the server's behaviour through Control or a
// setter, and then reads with a time limit. Ports are asked for only after the start, so Connect
// relies on SetUp having succeeded. The tests of commands, log masking and configuration call
// those functions directly, with no server.
class SimFaults : public ::testing::Test {
protected:
    void SetUp() override {
        sim::SimOptions options;
        options.extrasSeconds = 0;
        options.compressPercent = 0;
        options.rate = 100;
        simulator_ = std::make_unique<sim::Simulator>(options);
        // A fatal failure in SetUp makes the framework skip the test body, so no test goes on with
        // a simulator that did not start.
        ASSERT_TRUE(simulator_->Start());
    }

    // A data connection past its handshake, subscribed to code (when given).
    std::unique_ptr<Client> Connect(const std::string& code = {}) {
        const std::string reply = simtest::AccessReply(simulator_->Ports().access, "demo:demo");
        EXPECT_NE(reply.find("] "), std::string::npos) << reply;
        auto data = std::make_unique<Client>(simulator_->Ports().data);
        // The echo is asked for right behind the ticket line, so its marker coming back shows that
        // the handshake is over and that earlier lines have been read away.
        data->Send("B" + simtest::TicketOf(reply) + "\r\nECHO START-MARKER\r\n");
        EXPECT_TRUE(
            data->ReadUntil([](const FeedLine& l) { return l.text == "START-MARKER"; }, 3000));
        if (!code.empty()) {
            data->Send("AS-*,+" + code + "?\r\n");
            EXPECT_TRUE(data->ReadUntil(
                [&](const FeedLine& l) { return l.text.rfind("a" + code, 0) == 0; }, 3000));
        }
        return data;
    }

    std::unique_ptr<sim::Simulator> simulator_;
};

TEST_F(SimFaults, SilenceKeepsTheSocketOpenAndHoldsAnswers) {
    auto data = Connect();
    simulator_->SetSilent(true);
    data->Send("TIME\r\n");
    std::vector<FeedLine> lines;
    EXPECT_FALSE(data->ReadUntil([](const FeedLine&) { return true; }, 600, &lines));
    EXPECT_TRUE(lines.empty());
    // TIME is not sent again: the answer now comes from the request made during the silence, on
    // the same connection, so it was held and not lost.
    simulator_->SetSilent(false);
    EXPECT_TRUE(
        data->ReadUntil([](const FeedLine& l) { return l.text.rfind("TIME:", 0) == 0; }, 2000));
}

TEST_F(SimFaults, DropEndsFeedConnections) {
    for (const char* command : {"DROP", "DROP reset"}) {
        auto data = Connect();
        EXPECT_EQ(simulator_->Control(command), "OK");
        EXPECT_TRUE(data->WaitClosed(3000)) << command;
    }
}

TEST_F(SimFaults, DropAfterEndsEverySessionThatLongAfterItsHandshake) {
    EXPECT_EQ(simulator_->Control("DROPAFTER soon"), "ERR DROPAFTER <milliseconds>|off");
    EXPECT_EQ(simulator_->Control("DROPAFTER 400"), "OK");
    // Over TCP: the connection closes once its marker is 400 ms old, not before.
    auto data = Connect();
    const auto marker = std::chrono::steady_clock::now();
    EXPECT_TRUE(data->WaitClosed(3000));
    EXPECT_GE(std::chrono::steady_clock::now() - marker, std::chrono::milliseconds(350));

    // Through the tunnel: the session answers its handshake, then is forgotten (410).
    const uint16_t port = simulator_->Ports().tunnel;
    const std::string ticket = simtest::Ticket(simulator_->Ports().access, "tunnel:tunnel");
    const std::string login =
        simtest::HttpExchange(port, simtest::TunnelRequest(port, "B" + ticket, "$0"), 5000);
    const std::string session = simtest::HeaderValue(login, "HTTP-Session-Id");
    auto exchange = [&](const std::string& command) {
        return simtest::HttpExchange(
            port, simtest::TunnelRequest(port, simtest::EscapeQuery(command), session), 5000);
    };
    EXPECT_NE(simtest::Body(exchange("INFO\r\nECHO START-MARKER\r\n")).find("START-MARKER"),
              std::string::npos);
    EXPECT_NE(exchange("TIME\r\n").find(" 200 "), std::string::npos);  // still there
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NE(exchange("TIME\r\n").find(" 410 "), std::string::npos);

    // Off: sessions last again.
    EXPECT_EQ(simulator_->Control("DROPAFTER off"), "OK");
    auto lasting = Connect();
    EXPECT_FALSE(lasting->WaitClosed(800));
}

TEST_F(SimFaults, MalformedLinesOfEveryKind) {
    auto data = Connect();
    EXPECT_EQ(simulator_->Control("MALFORMED bogus"), "ERR unknown kind");
    EXPECT_EQ(simulator_->Control("MALFORMED all"), "OK");
    EXPECT_EQ(simulator_->Control("MALFORMED huge"), "OK");
    EXPECT_EQ(simulator_->Control("MESSAGE Attenzione: prova"), "OK");
    std::vector<FeedLine> lines;
    // The message is asked for last and serves as the end mark, so the lines of the MALFORMED
    // commands are collected on the way to it. If it does not come in time, the message flag below
    // stays false.
    data->ReadUntil([](const FeedLine& l) { return l.text.rfind("SHOWMSG:", 0) == 0; }, 3000,
                    &lines);
    bool unknownKind = false, badEscape = false, shortHash = false, longHash = false,
         truncated = false, unsubscribed = false, huge = false, message = false;
    for (const FeedLine& line : lines) {
        unknownKind |= line.text.rfind("XQZ:", 0) == 0;
        // Undecodable lines are told apart by raw size and text: 3 is a frame's header with
        // nothing behind it, and 20001 is one byte over the frame limit. A backslash and x in the
        // text mark a bad escape; a line between those two sizes without them counts as cut short.
        if (line.undecodable) {
            shortHash |= line.rawSize == 3;
            longHash |= line.rawSize == 20001;
            badEscape |= line.text.find("\\x") != std::string::npos;
            truncated |= line.rawSize > 3 && line.rawSize < 20001 &&
                         line.text.find("\\x") == std::string::npos;
        }
        unsubscribed |= line.text.rfind("a99NONESISTE", 0) == 0;
        huge |= line.rawSize > 60000;
        message |= line.text == "SHOWMSG:Attenzione: prova";
    }
    EXPECT_TRUE(unknownKind);
    EXPECT_TRUE(badEscape);
    EXPECT_TRUE(shortHash);
    EXPECT_TRUE(longHash);
    EXPECT_TRUE(truncated);
    EXPECT_TRUE(unsubscribed);
    EXPECT_TRUE(huge);
    EXPECT_TRUE(message);
}

// What a client must see in the carrier's page: the marker it looks for, and a status line and
// session header that would mislead a client reading them.
void ExpectCarrierPage(const std::string& response, const std::string& realSessionId) {
    EXPECT_NE(response.find("\r\nContent-type: application/x-carrivox-message\r\n"),
              std::string::npos)
        << response;
    for (const char* accepted : {" 200 ", " 40", " 41"}) {
        EXPECT_EQ(response.find(accepted), std::string::npos) << accepted;
    }
    const std::string decoy = simtest::HeaderValue(response, "HTTP-Session-Id");
    EXPECT_EQ(decoy.rfind('$', 0), 0U);
    EXPECT_NE(decoy, "$0");
    EXPECT_NE(decoy, realSessionId);
    std::string body = simtest::Body(response);
    EXPECT_NE(body.find("Carrivox"), std::string::npos);
    const std::vector<FeedLine> lines = simtest::FrameLines(body);
    EXPECT_GE(lines.size(), 5U);
    for (const FeedLine& line : lines) {
        // A record's first letter tells a reader what it is, so each page line has to begin with
        // <; an empty line fails too, as its first character reads as zero.
        EXPECT_EQ(line.text[0], '<') << "read as a feed line: " << line.text;
    }
}

TEST_F(SimFaults, CarrierPageOnceReplacesOneTunnelResponse) {
    const uint16_t port = simulator_->Ports().tunnel;
    const std::string ticket = simtest::Ticket(simulator_->Ports().access, "tunnel:tunnel");
    ASSERT_FALSE(ticket.empty());
    const std::string login =
        simtest::HttpExchange(port, simtest::TunnelRequest(port, "B" + ticket, "$0"), 5000);
    const std::string session = simtest::HeaderValue(login, "HTTP-Session-Id");
    ASSERT_EQ(simtest::Body(login).rfind("welcome ", 0), 0U) << login;
    auto exchange = [&](const std::string& command, const std::string& id) {
        return simtest::HttpExchange(
            port, simtest::TunnelRequest(port, simtest::EscapeQuery(command), id), 5000);
    };
    std::string feed = simtest::Body(exchange("INFO\r\nEXLIST\r\nECHO START-MARKER\r\n", session));
    std::string code;
    for (const FeedLine& line : simtest::FrameLines(feed)) {
        if (code.empty() && line.text.rfind("SUBSET:S&P/MIB:", 0) == 0) {
            // The prefix is 15 characters, 7 for SUBSET: and 8 for S&P/MIB:, so the code is what
            // lies between there and the equals sign. Only the first match is taken; the
            // subscriptions below need one code the server knows.
            code = line.text.substr(15, line.text.find('=') - 15);
        }
    }
    ASSERT_FALSE(code.empty());

    EXPECT_EQ(simulator_->Control("CARRIER once"), "OK");
    const std::string carrier = exchange("AS-*,+" + code + "?\r\n", session);
    ExpectCarrierPage(carrier, session);
    EXPECT_EQ(simulator_->CarrierPagesServed(), 1U);
    // Serving the one page turns the mode off by itself, which is what lets the retry below reach
    // the real server.
    EXPECT_NE(simulator_->Control("STATUS").find("\"carrier\":\"off\""), std::string::npos);

    // A client that took the page's session id is refused; the real one still works, and the
    // command the gateway swallowed has to be sent again.
    EXPECT_NE(exchange("AS-*,+" + code + "?\r\n", simtest::HeaderValue(carrier, "HTTP-Session-Id"))
                  .find(" 410 "),
              std::string::npos);
    const std::string quotes = exchange("AS-*,+" + code + "?\r\n", session);
    EXPECT_EQ(simtest::HeaderValue(quotes, "HTTP-Session-Id"), session);
    std::string body = simtest::Body(quotes);
    const std::vector<FeedLine> lines = simtest::FrameLines(body);
    ASSERT_FALSE(lines.empty()) << quotes;
    EXPECT_EQ(lines[0].text.rfind("a" + code, 0), 0U);
}

TEST(SimCarrier, OnFromTheStartUntilSwitchedOff) {
    sim::SimOptions options;
    options.extrasSeconds = 0;
    options.scenario = "carrier";
    sim::Simulator simulator(options);
    ASSERT_TRUE(simulator.Start());
    const uint16_t port = simulator.Ports().tunnel;
    const std::string ticket = simtest::Ticket(simulator.Ports().access, "tunnel:tunnel");
    ASSERT_FALSE(ticket.empty()) << "the access server is not behind the gateway";
    const std::string request = simtest::TunnelRequest(port, "B" + ticket, "$0");
    // Two identical requests get the page, so this mode is not used up by serving it; the final
    // count of 2 comes from these alone.
    for (int i = 0; i < 2; ++i) {
        ExpectCarrierPage(simtest::HttpExchange(port, request, 5000), "$0");
    }
    EXPECT_EQ(simulator.Control("CARRIER sometimes"), "ERR CARRIER on|off|once");
    EXPECT_EQ(simulator.Control("CARRIER off"), "OK");
    // The gateway kept the ticket from the server: it still opens a session.
    const std::string login = simtest::HttpExchange(port, request, 5000);
    EXPECT_NE(login.find(" 200 "), std::string::npos);
    EXPECT_EQ(simtest::Body(login).rfind("welcome tunnel", 0), 0U) << login;
    // The setter turns the page on again and the scenario command must clear it. No request falls
    // between the two, so the count stays at 2.
    simulator.SetCarrierPage(sim::CarrierMode::kOn);
    EXPECT_EQ(simulator.Control("SCENARIO normal"), "OK");
    EXPECT_EQ(simtest::Body(simtest::HttpExchange(port, request, 5000)).rfind("welcome ", 0), 0U);
    EXPECT_EQ(simulator.CarrierPagesServed(), 2U);
}

TEST_F(SimFaults, ControlPortSpeaksLines) {
    Client control(simulator_->Ports().control);
    // All five commands go in one send, so the server has to split them at the line feeds and
    // answer in order; the two it refuses must not stop those behind them.
    control.Send("PING\nRATE 5000\nRATE x\nSCENARIO nonsense\nSTATUS\n");
    const int64_t deadline = simtest::NowMs() + 3000;
    while (std::count(control.Buffer().begin(), control.Buffer().end(), '\n') < 5 &&
           simtest::NowMs() < deadline) {
        control.Receive(100);
    }
    const std::string& replies = control.Buffer();
    // Only the start of the STATUS reply is compared here. Finding rate 5000 in it afterwards
    // shows that the refused RATE x left the earlier value alone.
    EXPECT_EQ(replies.rfind("OK PONG\nOK\nERR RATE <number>\nERR unknown scenario\nOK {", 0), 0U)
        << replies;
    EXPECT_NE(replies.find("\"rate\":5000"), std::string::npos);
}

std::string Get(uint16_t port, const std::string& target) {
    return simtest::HttpExchange(port, "GET " + target + " HTTP/1.0\r\nHost: x\r\n\r\n", 5000);
}

TEST_F(SimFaults, WebPagesChartsAlertsAndHelp) {
    const uint16_t web = simulator_->Ports().web;
    const std::string ticket = simtest::Ticket(simulator_->Ports().access, "demo:demo");

    const std::string chart = Get(web, "/~wsapi/cligibw?app=qvfeed&cod=40IDX1&tpl=pda/x.tpl");
    EXPECT_NE(chart.find(" 200 "), std::string::npos);
    EXPECT_NE(chart.find("<img src=\"/grafico.bmp?cod=40IDX1\""), std::string::npos);
    const std::string picture = simtest::Body(Get(web, "/grafico.bmp?cod=40IDX1"));
    EXPECT_EQ(picture.substr(0, 2), "BM");
    EXPECT_GT(picture.size(), 232U * 140U);
    EXPECT_NE(Get(web, "/grafico.html?cod=NOPE").find(" 404 "), std::string::npos);

    // The name arrives percent-encoded as INDICE <b> and has to come back escaped, or it would act
    // as a tag in the page. The same ticket then lists the alert, and an unknown one gets 403.
    const std::string set =
        Get(web, "/SetAlert_ppc.html?cod=40IDX1&dsc=INDICE+%3Cb%3E&eu=" + ticket +
                     "&chk=Vol&mn=9.000000&mx=11.000000&n=1&d=333");
    EXPECT_NE(set.find(" 200 "), std::string::npos);
    EXPECT_NE(set.find("INDICE &lt;b&gt;"), std::string::npos) << "page text is escaped";
    EXPECT_EQ(set.find("<b>INDICE <b>"), std::string::npos);
    EXPECT_EQ(simulator_->AlertCount(), 1U);
    const std::string list = Get(web, "/ListAlert_ppc.html?eu=" + ticket);
    EXPECT_NE(list.find("Vol"), std::string::npos);
    EXPECT_NE(Get(web, "/ListAlert_ppc.html?eu=FALSO").find(" 403 "), std::string::npos);

    const std::string help = Get(web, "/lrn/help/index.html");
    EXPECT_NE(help.find("Guida di Lirnato"), std::string::npos);
    for (const char* page :
         {"menu", "lista", "dettagli", "ricerca", "pagine", "alert", "connessione"}) {
        EXPECT_NE(Get(web, std::string("/lrn/help/") + page + ".html").find(" 200 "),
                  std::string::npos)
            << page;
    }
    EXPECT_NE(Get(web, "/news.html").find("Notiziario"), std::string::npos);
}

TEST_F(SimFaults, TheEndlessNewsPageGoesOnUntilTheClientLeaves) {
    EXPECT_EQ(simulator_->Control("NEWS sometimes"), "ERR NEWS [endless|normal]");
    EXPECT_EQ(simulator_->Control("NEWS endless"), "OK");
    {
        Client web(simulator_->Ports().web);
        ASSERT_TRUE(web.Send("GET /news.html HTTP/1.0\r\nHost: x\r\n\r\n"));
        // Far more than a page of news, and no length that would tell the client where it ends.
        while (web.Buffer().size() < 4u * 1024 * 1024 && web.Receive(2000)) {
        }
        const std::string& got = web.Buffer();
        ASSERT_GE(got.size(), 4u * 1024 * 1024);
        const std::string head = got.substr(0, got.find("\r\n\r\n"));
        EXPECT_EQ(head.rfind("HTTP/1.0 200 ", 0), 0u) << head;
        EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;
        EXPECT_NE(got.find("<p><b>Notizia 1</b>"), std::string::npos);
        EXPECT_NE(simulator_->Control("NEWS").find("\"running\":true"), std::string::npos);
    }  // the client hangs up
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (simulator_->EndlessNews().running && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const sim::EndlessPageCount count = simulator_->EndlessNews();
    EXPECT_EQ(count.pages, 1u);
    EXPECT_FALSE(count.running);
    EXPECT_TRUE(count.clientLeft);
    EXPECT_GE(count.bytes, 4u * 1024 * 1024 - 1024);
    EXPECT_EQ(simulator_->Control("NEWS"),
              "OK {\"mode\":\"endless\",\"pages\":1,\"bytes\":" + std::to_string(count.bytes) +
                  ",\"running\":false,\"clientLeft\":true}");

    // The usual page again, by the command or with the normal scenario.
    for (const char* command : {"NEWS normal", "SCENARIO normal"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(simulator_->Control("NEWS endless"), "OK");
        EXPECT_EQ(simulator_->Control(command), "OK");
        const std::string page = Get(simulator_->Ports().web, "/news.html");
        EXPECT_NE(page.find("Content-Length"), std::string::npos);
        EXPECT_NE(page.find("Notiziario"), std::string::npos);
        EXPECT_EQ(simulator_->EndlessNews().pages, 1u);
    }
}

TEST(SimClientCommand, SubscriptionChanges) {
    struct Case {
        const char* line;
        bool dropAll;
        std::vector<std::string> removed;
        std::vector<std::pair<std::string, bool>> added;
    };
    // A minus or plus holds for the codes that follow it until the other sign, so in the fourth
    // case one minus removes X1, X2 and X3. A star after the minus sets dropAll and is not listed
    // as removed. The closing ? or ! becomes details false or true, and empty entries between
    // commas are skipped.
    const Case cases[] = {
        {"AS-X4,+X2?,X3?", false, {"X4"}, {{"X2", false}, {"X3", false}}},
        {"AS-*,+X1?,X2?,X3?", true, {}, {{"X1", false}, {"X2", false}, {"X3", false}}},
        {"AS-*,+D!", true, {}, {{"D", true}}},
        {"AS-X1,X2,X3,+D!", false, {"X1", "X2", "X3"}, {{"D", true}}},
        {"AS+X5?", false, {}, {{"X5", false}}},
        {"AS-*", true, {}, {}},
        {"AS,,+,-", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const sim::ClientCommand command = sim::ParseClientCommand(c.line);
        EXPECT_EQ(command.kind, sim::CommandKind::kSubscribe);
        EXPECT_EQ(command.dropAll, c.dropAll);
        EXPECT_EQ(command.removed, c.removed);
        ASSERT_EQ(command.added.size(), c.added.size());
        for (size_t i = 0; i < c.added.size(); ++i) {
            EXPECT_EQ(command.added[i].code, c.added[i].first);
            EXPECT_EQ(command.added[i].details, c.added[i].second);
        }
    }
}

TEST(SimClientCommand, OtherCommandsAndQueries) {
    // The fields after the command are split at the bars as category, exchange, name and code. An
    // empty field stays in its place, so || leaves the name empty and ABC is still the code.
    const sim::ClientCommand search =
        sim::ParseClientCommand("IFIND2 1|$FFFFFFFFFFFFFFFF||ABC|\r\n");
    EXPECT_EQ(search.kind, sim::CommandKind::kSearch);
    EXPECT_EQ(search.searchCategory, 1);
    EXPECT_EQ(search.searchExchange, "$FFFFFFFFFFFFFFFF");
    EXPECT_EQ(search.searchName, "");
    EXPECT_EQ(search.searchCode, "ABC");
    EXPECT_EQ(sim::ParseClientCommand("IFIND2 9|x").searchCategory, -1);
    EXPECT_EQ(sim::ParseClientCommand("ECHO START-MARKER").argument, "START-MARKER");
    EXPECT_EQ(sim::ParseClientCommand("ECHO ").argument, "");
    EXPECT_EQ(sim::ParseClientCommand("LATEST-VERSION 1.2.3 (LRN)").argument, "1.2.3");
    EXPECT_TRUE(sim::ParseClientCommand("YS-*").dropAll);
    EXPECT_EQ(sim::ParseClientCommand("?").kind, sim::CommandKind::kProbe);
    EXPECT_EQ(sim::ParseClientCommand("XYZ").kind, sim::CommandKind::kUnknown);

    EXPECT_EQ(sim::UnescapeQuery("AS%20123%3F%0D%0A"), "AS 123?\r\n");
    EXPECT_EQ(sim::UnescapeQuery("%4"), "%4");
    EXPECT_EQ(sim::SplitCommandLines("INFO\r\nLANG ITA\r\n\r\nECHO X"),
              (std::vector<std::string>{"INFO", "LANG ITA", "ECHO X"}));

    // The limit is 8 characters a line. The long line keeps its first 8 and loses the rest up to
    // its ending, so the line behind it is still read from its start; a bare line feed ends a line
    // as well.
    sim::net::LineReader reader(8);
    const std::string input = "short\r\n0123456789ABCDEF\r\nnext\n";
    reader.Append(input.data(), input.size());
    std::string line;
    std::vector<std::string> lines;
    while (reader.Next(line)) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"short", "01234567", "next"}));
}

TEST(SimCommandLog, SecretsAreMasked) {
    struct Case {
        const char* server;
        const char* text;
        const char* logged;
    };
    // What is hidden depends on the server: the access login keeps the name up to the colon, while
    // for data, tunnel and carrier everything after B is the ticket and goes. In web requests just
    // the value of eu is masked, up to the next ampersand or the end.
    const Case cases[] = {
        {"access", "Bmario:segreto", "Bmario:****"},
        {"data", "B0123ABCD", "B****"},
        {"tunnel", "B0123ABCD", "B****"},
        {"carrier", "B0123ABCD", "B****"},
        {"data", "AS-*,+11ABC?", "AS-*,+11ABC?"},
        {"web", "GET /ListAlert_ppc.html?eu=T1", "GET /ListAlert_ppc.html?eu=****"},
        {"web", "GET /SetAlert_ppc.html?cod=X&eu=T1&chk=Lst",
         "GET /SetAlert_ppc.html?cod=X&eu=****&chk=Lst"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::MaskSecrets(c.server, c.text), c.logged);
    }
    EXPECT_EQ(sim::JsonQuote("a\"b\\\r\xe8"), "\"a\\\"b\\\\\\u000d\\u00e8\"");
}

TEST(SimConfigFile, AccountsProfileAndErrors) {
    sim::SimConfig config = sim::SimConfig::Defaults();
    std::string error;
    ASSERT_TRUE(
        config.Apply("# prova\naccount luca pw _Book=0 _ASL=X\n"
                     "account chiuso pw reply=Servizio sospeso per manutenzione\n"
                     "profile _UrlNewsLrn=http://{web}/altre.html\nrate 50\n"
                     "account lucia pw _ASL= -_Book\nforms spelling,books\n",
                     &error))
        << error;
    const sim::Account* luca = config.FindAccount("luca");
    ASSERT_NE(luca, nullptr);
    // The second argument replaces {web} in profile values, which is why the address below starts
    // with h:1. Items given on the account line join the shared ones.
    const std::vector<std::string> items = config.ProfileFor(*luca, "h:1", "h");
    EXPECT_NE(std::find(items.begin(), items.end(), "_Book=0"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "_ASL=X"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "_UrlNewsLrn=http://h:1/altre.html"),
              items.end());
    // reply= takes the rest of the line, spaces included, unlike the other items, which end at a
    // space.
    EXPECT_EQ(config.FindAccount("chiuso")->reply, "Servizio sospeso per manutenzione");
    EXPECT_EQ(config.rate, 50);
    EXPECT_EQ(config.forms, 6U);
    // An empty item stays, one left out is gone.
    const std::vector<std::string> lucia =
        config.ProfileFor(*config.FindAccount("lucia"), "h:1", "h");
    EXPECT_NE(std::find(lucia.begin(), lucia.end(), "_ASL="), lucia.end());
    EXPECT_TRUE(std::none_of(lucia.begin(), lucia.end(),
                             [](const std::string& item) { return item.rfind("_Book=", 0) == 0; }));
    for (const char* bad : {"profile _X=a|b\n", "account solo\n", "rate -1\n", "colore blu\n",
                            "hold 40\n", "forms colori\n", "account x y -\n"}) {
        sim::SimConfig c = sim::SimConfig::Defaults();
        EXPECT_FALSE(c.Apply(bad, &error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

}  // namespace
