// The login: the welcome reply's grammar and the profile values, the whole sequence against
// scripted access, data and tunnel peers on 127.0.0.1 with the status texts it shows, the update
// offer, and what the login dialog hands over. The UI thread is the test thread on the null main
// loop, the window a recording SessionView; every wait is bounded.
#include "platform/Log.h"
#include "session/LoginSequence.h"

#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "feed/FeedDispatcher.h"
#include "feed/Subscriptions.h"
#include "net/HttpTunnel.h"
#include "net/TcpConnection.h"
#include "platform/TickCount.h"
#include "platform/null/NullConnectionManager.h"
#include "platform/null/NullMainLoop.h"
#include "session/DataSession.h"
#include "session/NetworkBringUp.h"
#include "session/SettingsStore.h"
#include "session/SystemReset.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/RecordingViews.h"

namespace {

// One scripted server: takes one connection, reads what the client sends up to the end of
// `until`, answers reply and, with hold, keeps the connection until the client closes it.
class ScriptedServer {
public:
    ScriptedServer(std::string reply, std::string until = "\r\n", bool hold = false)
        : reply_(std::move(reply)), until_(std::move(until)), hold_(hold) {
        // The thread is started in the body, when the members Serve uses are all built. The port
        // is open from construction on, so a test can name Address() right away and connect later.
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedServer() { Join(); }
    std::string Address() const { return peer_.Address(); }
    // What the client sent; valid after Join.
    const std::string& Received() {
        // Waiting for the thread to end makes received_ readable without a lock. With hold set,
        // Serve ends after the client has closed, so a test must close its connection before it
        // asks for the text.
        Join();
        return received_;
    }
    void Join() {
        // A thread can be joined once. The check lets Received be called repeatedly and the
        // destructor run after it.
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    void Serve() {
        if (!peer_.Accept()) {
            return;
        }
        received_ = peer_.ReceiveUntil(until_);
        if (!reply_.empty()) {
            peer_.Send(reply_);
        }
        if (hold_) {
            // The wait matters, not the answer: it keeps the connection up so that the client
            // doesn't see it end right after the reply.
            peer_.SeesClose();
        }
        peer_.CloseAccepted();
    }

    LoopbackPeer peer_;
    std::string reply_;
    std::string until_;
    bool hold_;
    std::string received_;
    std::thread thread_;
};

// An address on which nothing listens: a peer's port after the peer has gone.
std::string ClosedAddress() {
    LoopbackPeer gone;
    // The address is copied out before the peer is destroyed at the return, so the port it names
    // was open a moment ago and is closed when the caller connects.
    return gone.Address();
}

class LoginSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The system's state as the program starts, the window a recording one.
        ASSERT_TRUE(platform::null::ResetMainLoop());
        ResetSystemState();
        SetSessionView(&view);
        cm.active.push_back({});
        cm.active.back().connection = 1;
        cm.active.back().entryName = u"GPRS";
        cm.active.back().state = platform::kConnectionStateConnected;
        platform::SetConnectionManagerForTesting(&cm);
        std::strcpy(UserName, "demo");
        std::strcpy(Password, "s3cret");
        std::strcpy(VersionNumberText, "1.2.3");
        platform::SetTickCountForTesting(424242);
        SubscribeTickCount = 77;
    }

    void TearDown() override {
        connection.Close();
        tunnel.reset();
        platform::SetConnectionManagerForTesting(nullptr);
        platform::UseRealTickCount();
        EXPECT_TRUE(platform::null::ResetMainLoop());
        SetSessionView(nullptr);
        ResetSystemState();
    }

    // The progress texts shown so far (ASCII here), and forgets them.
    std::vector<std::string> TakeStatuses() {
        std::vector<std::string> texts;
        for (const std::u16string& text : view.statuses) {
            texts.emplace_back(text.begin(), text.end());
        }
        view.statuses.clear();
        return texts;
    }

    void UseAccessServer(const std::string& address) {
        // Whatever list the program state starts with is dropped, so the login tries this address
        // first and then those a test appends itself.
        ServerList.Clear();
        ServerList.Append(address);
    }

    static std::string Welcome(const std::string& dataAddress, const std::string& items,
                               const std::string& ticket = "TK-1") {
        // Welcome("h:1", "a=1|") gives "welcome h:1 [a=1|] TK-1" and a line end. The items should
        // end with their separator, because the parser drops the character before the closing
        // bracket.
        return "welcome " + dataAddress + " [" + items + "] " + ticket + "\r\n";
    }

    LoginResult Run() { return RunLoginSequence(&connection, tunnel.get()); }

    platform::null::ScriptedConnectionManager cm;
    TcpConnection connection;
    std::unique_ptr<HttpTunnel> tunnel = std::make_unique<HttpTunnel>();
    RecordingSessionView view;
};

TEST_F(LoginSequenceTest, WelcomeReplyGrammar) {
    struct Case {
        const char* name;
        std::string reply;
        const char* fault;  // nullptr: taken
        std::string address;
        std::string ticket;
        std::vector<std::string> items;
    };
    // Both are longer than the areas that take them: 300 characters are cut to 255 for the
    // address, and 3000 to 2047 for the ticket.
    const std::string longAddress(300, 'h');
    const std::string longTicket(3000, 't');
    // The character before "]" is taken for a separator without a look at it: "[_ASL=XY]" gives
    // "_ASL=X", and "[x]" gives no item at all, yet is no fault. Fault (1) means no space after
    // the address. Fault (2) means that no "]" follows, or that nothing stands between the
    // brackets.
    const Case cases[] = {
        {"items each closed by a separator",
         "welcome d.example:9902 [_ASL=X|_Book=1|] TK\r\n",
         nullptr,
         "d.example:9902",
         "TK",
         {"_ASL=X", "_Book=1"}},
        {"capitals, no spaces before the ticket",
         "WELCOME d:1 [_ASL=X|]TK",
         nullptr,
         "d:1",
         "TK",
         {"_ASL=X"}},
        {"last item without separator loses its last character",
         "welcome d:1 [_ASL=XY] TK",
         nullptr,
         "d:1",
         "TK",
         {"_ASL=X"}},
        {"spaces before the ticket go, text after its CR is dropped",
         "welcome d:1 [a=1|]    TK-9\rjunk\r\n",
         nullptr,
         "d:1",
         "TK-9",
         {"a=1"}},
        {"a line feed without CR stays in the ticket",
         "welcome d:1 [a=1|] TK\nx",
         nullptr,
         "d:1",
         "TK\nx",
         {"a=1"}},
        {"empty pieces are skipped",
         "welcome d:1 [|a=1|||b=2|] T",
         nullptr,
         "d:1",
         "T",
         {"a=1", "b=2"}},
        {"one character between the brackets is dropped",
         "welcome d:1 [x] T",
         nullptr,
         "d:1",
         "T",
         {}},
        {"values longer than their areas are cut",
         "welcome " + longAddress + " [a=1|] " + longTicket,
         nullptr,
         longAddress.substr(0, 255),
         longTicket.substr(0, 2047),
         {"a=1"}},
        {"no space after the address", "welcome d:1[a=1|]T", "Risposta non valida(1)", "", "", {}},
        {"no bracket after the space", "welcome d:1 [a=1| T", "Risposta non valida(2)", "", "", {}},
        {"bracket right after the space", "welcome d:1 ] T", "Risposta non valida(2)", "", "", {}},
        {"empty brackets", "welcome d:1 [] T", "Risposta non valida(2)", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSessionValues();
        // An item of an earlier login shows both outcomes: a reply that is taken replaces the
        // list, so "old=1" must be gone, while a faulty one must leave it in place.
        UserProfile.Append("old=1");
        const char* fault = ParseWelcomeReply(c.reply.c_str());
        if (c.fault != nullptr) {
            ASSERT_NE(fault, nullptr);
            EXPECT_STREQ(fault, c.fault);
            // A faulty reply stores no part of itself, not even an address that could be read
            // before the fault was met.
            EXPECT_STREQ(DataServerAddress, "");
            EXPECT_EQ(UserProfile.Count(), 1);  // left as it was
            continue;
        }
        ASSERT_EQ(fault, nullptr);
        EXPECT_EQ(std::string(DataServerAddress), c.address);
        EXPECT_EQ(std::string(Ticket), c.ticket);
        std::vector<std::string> items;
        for (int i = 0; i < UserProfile.Count(); ++i) {
            // An item is kept whole as the key of its entry, so "_ASL=X" is read back with its
            // name and value together.
            items.emplace_back(UserProfile.KeyAt(i));
        }
        EXPECT_EQ(items, c.items);
    }
}

TEST_F(LoginSequenceTest, ProfileValues) {
    // Parsing just fills the UserProfile list. The values the program works with change when
    // ApplyUserProfile reads that list, so both calls are needed, in this order.
    ASSERT_EQ(ParseWelcomeReply("welcome d:1 [_ASL=X|_Book=1|_UrlNewsLrn=http://n/|"
                                "_UrlHelpLrn=http://h/|_UrlGrafLrn=http://g/%s|] T"),
              nullptr);
    ApplyUserProfile();
    EXPECT_STREQ(AslValue, "X");
    EXPECT_TRUE(ShowBook);
    EXPECT_STREQ(NewsUrl, "http://n/");
    EXPECT_STREQ(HelpUrl, "http://h/");
    EXPECT_STREQ(ChartUrlTemplate, "http://g/%s");

    // Absent or empty values: the built-in chart template, the help page kept, no book; an ASL
    // value too long for its area is cut.
    ASSERT_EQ(ParseWelcomeReply("welcome d:1 [_UrlHelpLrn=|_Book=0x|_ASL=0123456789abcdefXYZ|] T"),
              nullptr);
    // Nothing is reset between the two profiles, so this shows what a second login does to old
    // values: the news address is emptied and the chart template goes back to the built-in one,
    // but the help address of the first profile survives.
    ApplyUserProfile();
    // The value has 19 characters and 15 of them are kept.
    EXPECT_STREQ(AslValue, "0123456789abcde");
    EXPECT_FALSE(ShowBook);
    EXPECT_STREQ(NewsUrl, "");
    EXPECT_STREQ(HelpUrl, "http://h/");
    EXPECT_STREQ(ChartUrlTemplate, BuiltInChartUrlTemplate());
    EXPECT_NE(std::string(ChartUrlTemplate).find("/~wsapi/cligibw?app=qvfeed&cod=%s&"),
              std::string::npos);
}

TEST_F(LoginSequenceTest, BuiltInAddressesFollowTheHostSettings) {
    HelpHost.Override("127.0.0.1:8123");
    ChartHost.Override("127.0.0.1:8124");
    // HelpUrl is a stored text, so it has to be rebuilt after a change of host. The chart template
    // is asked for through a function and follows the setting without such a call.
    ResetHelpUrl();
    EXPECT_STREQ(HelpUrl, "http://127.0.0.1:8123/lrn/help/index.html");
    EXPECT_STREQ(BuiltInChartUrlTemplate(),
                 "http://127.0.0.1:8124/~wsapi/cligibw?app=qvfeed&cod=%s&tpl=pda/"
                 "lrnpush_detail.tpl");
    // The overrides are removed within the test, and the last check shows that the default host is
    // back.
    HelpHost.ClearOverride();
    ChartHost.ClearOverride();
    ResetHelpUrl();
    EXPECT_STREQ(HelpUrl, "http://help.lirnato.example/lrn/help/index.html");
}

TEST_F(LoginSequenceTest, PlainModeLogsInWithTheTicket) {
    ScriptedServer data("welcome demo\r\n", "\r\n", true);
    ScriptedServer access(Welcome(data.Address(), "_ASL=A1|_UseHTTPTunneling=0|", "TK-42"));
    UseAccessServer(ClosedAddress());  // the first entry refuses: the next is tried
    ServerList.Append(access.Address());

    static std::string logged;
    logged.clear();
    platform::SetLogVerbose(true);
    platform::SetLogSinkForTesting([](std::string_view line) { logged += line; });
    const LoginResult result = Run();
    platform::SetLogSinkForTesting(nullptr);
    platform::SetLogVerbose(false);
    ASSERT_EQ(result, kLoggedIn);
    // The log tells the steps and the servers, never the password or the ticket.
    EXPECT_NE(logged.find("info: login: Lirnato pronto."), std::string::npos) << logged;
    EXPECT_NE(logged.find("login: data server " + data.Address()), std::string::npos) << logged;
    EXPECT_NE(logged.find("debug: login: access server " + access.Address()), std::string::npos);
    EXPECT_EQ(logged.find("s3cret"), std::string::npos);
    EXPECT_EQ(logged.find("TK-42"), std::string::npos);

    EXPECT_EQ(access.Received(), "Bdemo:s3cret\r\n");
    connection.Close();
    EXPECT_EQ(data.Received(), "BTK-42\r\n");
    EXPECT_FALSE(UseTunnel);
    EXPECT_STREQ(AslValue, "A1");
    EXPECT_STREQ(ConnectionInfoText, "...");
    EXPECT_EQ(SubscribeTickCount, 0);
    EXPECT_EQ(LastFeedTick, 424242u);
    const std::vector<std::string> expected = {"Login in corso...",
                                               "Presentazione credenziali...",
                                               "Ricevuto profilo utente",
                                               "Connessione al servizio...",
                                               "Connesso.",
                                               "Lirnato pronto."};
    EXPECT_EQ(TakeStatuses(), expected);
}

TEST_F(LoginSequenceTest, TunnelModeOpensASession) {
    // The session id lets whoever reads it into the session: the log names it only when debug
    // lines are asked for, the splash shows it as ever.
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        ScriptedServer http(
            "HTTP/1.0 200 OK\r\nHTTP-Session-Id: $1A2B\r\nContent-Length: 14\r\n\r\n"
            "welcome demo\r\n",
            "\r\n\r\n");
        ScriptedServer access(Welcome(http.Address(), "_UseHTTPTunneling=1|", "TK-7"));
        UseAccessServer(access.Address());
        connection.Close();

        static std::string logged;
        logged.clear();
        platform::SetLogVerbose(verbose);
        platform::SetLogSinkForTesting([](std::string_view line) { logged += line; });
        const LoginResult result = Run();
        platform::SetLogSinkForTesting(nullptr);
        platform::SetLogVerbose(false);
        ASSERT_EQ(result, kLoggedIn);

        EXPECT_TRUE(UseTunnel);
        EXPECT_EQ(tunnel->SessionId(), 0x1A2Bu);
        const std::string request = http.Received();
        EXPECT_NE(request.find("t=BTK-7 HTTP/1.0\r\n"), std::string::npos) << request;
        // The access-server connection stays open in tunnel mode.
        EXPECT_NE(connection.socket.load(), kNoSocket);
        const std::vector<std::string> statuses = TakeStatuses();
        ASSERT_GE(statuses.size(), 2u);
        EXPECT_EQ(statuses[statuses.size() - 2], "Ricevuto SessionId: $1A2B");
        EXPECT_EQ(statuses.back(), "Lirnato pronto.");
        EXPECT_NE(logged.find("info: login: Lirnato pronto."), std::string::npos) << logged;
        EXPECT_EQ(logged.find("TK-7"), std::string::npos) << logged;
        if (verbose) {
            EXPECT_NE(logged.find("debug: login: Ricevuto SessionId: $1A2B"), std::string::npos)
                << logged;
            EXPECT_EQ(logged.find("info: login: Ricevuto SessionId"), std::string::npos) << logged;
        } else {
            EXPECT_EQ(logged.find("1A2B"), std::string::npos) << logged;
        }
        tunnel = std::make_unique<HttpTunnel>();
    }
}

TEST_F(LoginSequenceTest, FailuresAndTheirTexts) {
    // A server's own text is shown made fit: one line, no control characters, at most 200 bytes.
    const std::string longReply(5000, 'x');
    const std::string noAccess =
        "Nessun server di accesso raggiungibile: controllare la connessione di rete e riprovare.";
    const std::string badReply = "Il server di accesso ha dato una risposta non valida.";
    struct Case {
        const char* name;
        std::string accessReply;  // empty: no access server at all
        std::string dataReply;    // used when the welcome names the data peer
        bool dataReachable;
        std::string status;  // the last status text
        std::string reason;  // LoginFailureReason
        LoginResult result;
    };
    const Case cases[] = {
        {"no access server", "", "", true, "Connessione fallita", noAccess, kLoginFailed},
        {"not available, any case", "NOT AVAILABLE now\r\n", "", true, "Servizio non disponibile",
         "Il servizio non \xE8 disponibile in questo momento: riprovare pi\xF9 tardi.",
         kLoginFailed},
        {"invalid login", "Invalid Login\r\n", "", true, "Accesso negato",
         "Nome utente o password non validi.", kLoginFailed},
        {"another text is shown", "Abbonamento\tscaduto\x01\x81\r\n", "", true,
         "Abbonamento scaduto", "Abbonamento scaduto", kLoginFailed},
        {"a long text is cut", longReply, "", true, longReply.substr(0, 197) + "...",
         longReply.substr(0, 197) + "...", kLoginFailed},
        {"nothing printable", "\x01\x02\x7f\r\n", "", true, badReply, badReply, kLoginFailed},
        {"welcome without space", "welcome nowhere", "", true, "Risposta non valida(1)", badReply,
         kLoginFailed},
        {"welcome with bracket at the space", "welcome d:1 ]T\r\n", "", true,
         "Risposta non valida(2)", badReply, kLoginFailed},
        {"data server unreachable", "*", "", false, "Errore connessione",
         "Il server dei dati non \xE8 raggiungibile: riprovare pi\xF9 tardi.", kLoginFailed},
        {"data server does not welcome", "*", "go away\r\n", true, "Login fallito", "go away",
         kLoginFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.statuses.clear();
        std::unique_ptr<ScriptedServer> data;
        std::string dataAddress = ClosedAddress();
        if (c.dataReachable && !c.dataReply.empty()) {
            data = std::make_unique<ScriptedServer>(c.dataReply);
            dataAddress = data->Address();
        }
        std::unique_ptr<ScriptedServer> access;
        if (c.accessReply.empty()) {
            UseAccessServer(ClosedAddress());
        } else {
            access = std::make_unique<ScriptedServer>(
                c.accessReply == "*" ? Welcome(dataAddress, "a=1|") : c.accessReply);
            UseAccessServer(access->Address());
        }
        EXPECT_EQ(Run(), c.result);
        const std::vector<std::string> statuses = TakeStatuses();
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(), c.status);
        EXPECT_EQ(LoginFailureReason, c.reason);
        connection.Close();
    }
}

TEST_F(LoginSequenceTest, NoNetworkAbandons) {
    cm.ready = platform::null::ScriptedConnectionManager::Ready::NeverSignalled;
    UseAccessServer(ClosedAddress());
    EXPECT_EQ(Run(), kLoginAbandoned);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].caption, u"Errore di configurazione");
    EXPECT_EQ(view.boxes[0].kind, MessageKind::kWarning);
}

// Line ends in a field can't split the credentials command into two commands.
TEST_F(LoginSequenceTest, CredentialsCommandIsOneLine) {
    std::strcpy(UserName, "demo\r\nLOGOUT");
    std::strcpy(Password, "p\nw\r");
    ScriptedServer access("invalid login\r\n");
    UseAccessServer(access.Address());
    EXPECT_EQ(Run(), kLoginFailed);
    // The line ends inside the fields are taken out and the rest is joined: "demo", CR, LF,
    // "LOGOUT" becomes "demoLOGOUT", and the password becomes "pw". Sent as typed, LOGOUT would
    // have started a line of its own.
    EXPECT_EQ(access.Received(), "BdemoLOGOUT:pw\r\n");
}

// After the splash is gone a login shows no progress.
TEST_F(LoginSequenceTest, LaterLoginsRunSilently) {
    view.firstTableShown = true;
    ScriptedServer access("invalid login\r\n");
    UseAccessServer(access.Address());
    EXPECT_EQ(Run(), kLoginFailed);
    EXPECT_TRUE(view.statuses.empty());
}

TEST_F(LoginSequenceTest, UpdateOffer) {
    // The question with both versions under it (the offered one made fit to be shown).
    const std::u16string question =
        u"E' disponibile un aggiornamento dell'applicazione.\nVuoi eseguire l'aggiornamento ora ?"
        u"\n\nVersione in uso: 1.2.3b - versione disponibile: 2.0 beta";
    auto login = [this](const std::string& version) {
        ScriptedServer access(
            Welcome(ClosedAddress(), "_LatestLrnVersion=" + version + "|_LrnUpdateUrl=http://u/|"));
        UseAccessServer(access.Address());
        const LoginResult result = Run();
        connection.Close();
        return result;
    };
    // The same version in other letters: nothing asked, the login goes on to the data server.
    std::strcpy(VersionNumberText, "1.2.3b");
    EXPECT_EQ(login("1.2.3B"), kLoginFailed);
    EXPECT_TRUE(view.boxes.empty());

    // Another version: asked once, also after No.
    view.answerYes = false;
    EXPECT_EQ(login("2.0\tbeta"), kLoginFailed);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, question);
    EXPECT_EQ(view.boxes[0].caption, u"Confermare");
    EXPECT_EQ(view.boxes[0].kind, MessageKind::kQuestion);
    view.boxes.clear();
    EXPECT_EQ(login("2.0"), kLoginFailed);
    EXPECT_TRUE(view.boxes.empty());

    // Yes: the browser opens the update page and the program quits; without a browser it goes on.
    UpdateOffered = false;
    view.answerYes = true;
    view.browserStarts = false;
    view.boxes.clear();
    EXPECT_EQ(login("2.0"), kLoginFailed);
    platform::null::RunUntilIdle();
    EXPECT_EQ(platform::null::PendingQuitCode(), std::nullopt);
    // The address is then given to copy by hand.
    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_EQ(view.boxes[1].caption, u"Aggiornamento");
    EXPECT_NE(view.boxes[1].text.find(u"indirizzo:\nhttp://u/"), std::u16string::npos);
    UpdateOffered = false;
    view.browserStarts = true;
    view.pages.clear();
    EXPECT_EQ(login("2.0"), kLoginAbandoned);
    EXPECT_EQ(view.pages, std::vector<std::string>{"http://u/"});
    platform::null::RunUntilIdle();
    EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(0));
}

// What the login dialog's OK hands over: one line each in the program's code page, at most 127
// characters, the remember box as ticked.
TEST_F(LoginSequenceTest, TypedCredentialsAreKeptAsOneLineEachInTheCodePage) {
    RememberPassword = true;
    TakeTypedCredentials(u"Nicol\u00f2", std::u16string(200, u'p'), false);
    EXPECT_STREQ(UserName, "Nicol\xF2");
    EXPECT_EQ(std::string(Password), std::string(127, 'p'));
    EXPECT_FALSE(RememberPassword);

    TakeTypedCredentials(u"an\r\nna", u"se\ngre\rta\u4e2d", true);
    EXPECT_STREQ(UserName, "anna");
    EXPECT_STREQ(Password, "segreta?");  // a character the code page lacks
    EXPECT_TRUE(RememberPassword);
}

// --auto-login: a dialog filled with remembered credentials is confirmed as it opens, once; one
// missing a field is shown as usual. Either way the next dialog asks again.
TEST_F(LoginSequenceTest, RememberedCredentialsAreAcceptedUnseenOnce) {
    struct Case {
        const char* user;
        const char* password;
        bool accepted;
    };
    for (const Case& c :
         {Case{"anna", "segreta", true}, Case{"anna", "", false}, Case{"", "segreta", false}}) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        std::strcpy(UserName, c.user);
        std::strcpy(Password, c.password);
        AcceptRememberedLogin = true;
        EXPECT_EQ(TakeAcceptRememberedLogin(), c.accepted);
        EXPECT_FALSE(AcceptRememberedLogin);
        EXPECT_FALSE(TakeAcceptRememberedLogin());
        EXPECT_STREQ(UserName, c.user);
        EXPECT_STREQ(Password, c.password);
    }
}

}  // namespace
