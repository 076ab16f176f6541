// Web pages of the simulator; see WebPages.h.
#include "sim/WebPages.h"

#include <cstdlib>
#include <ctime>

#include "sim/ChartImage.h"

namespace sim {
namespace {

// Content type of every HTML reply here, errors included. The charset has to agree with the meta
// tag that Page writes, or accented names would be shown wrongly.
constexpr const char* kHtml = "text/html; charset=utf-8";

// Escapes the title but inserts the body as it stands, since bodies are ready-made HTML. A caller
// therefore passes the title as plain text (escaping it first would do so twice) and must itself
// run HtmlEscape over any request or market text it puts in the body.
std::string Page(const std::string& title, const std::string& body) {
    return "<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
           "</title></head><body><font face=\"Tahoma, Arial\">" + body + "</font></body></html>";
}

// Turns a price held as an integer with an implied number of decimals into text with a decimal
// comma: 12345 with 2 decimals gives "123,45", and with 0 decimals "12345". The sign is taken off
// first and put back at the end, so that the minus isn't counted as a digit: -7 with 2 decimals
// gives "-0,07", not a string split around the sign.
std::string Price(int64_t scaled, int decimals) {
    const std::string digits = std::to_string(scaled < 0 ? -scaled : scaled);
    std::string text;
    if (decimals <= 0) {
        text = digits;
    } else {
        const size_t places = static_cast<size_t>(decimals);
        // Left-pads with zeros to places + 1 digits, so that at least one digit stands before the
        // comma: 5 with 3 decimals becomes "0005", then "0,005". The size test also keeps the
        // unsigned subtraction from wrapping round when the number is already long enough.
        const std::string padded =
            digits.size() > places ? digits : std::string(places + 1 - digits.size(), '0') + digits;
        text =
            padded.substr(0, padded.size() - places) + "," + padded.substr(padded.size() - places);
    }
    return (scaled < 0 ? "-" : "") + text;
}

// Links are relative, so they resolve only for a page served directly under /lrn/help/. Each
// target must be a name that HelpPage knows, otherwise the link leads to the 404 page.
std::string HelpNav() {
    return "<p><a href=\"index.html\">Indice</a> | <a href=\"menu.html\">Menu</a> | "
           "<a href=\"lista.html\">Lista</a> | <a href=\"dettagli.html\">Dettagli</a> | "
           "<a href=\"ricerca.html\">Ricerca</a> | <a href=\"pagine.html\">Grafico e News</a> | "
           "<a href=\"alert.html\">Alert</a> | <a href=\"connessione.html\">Connessione</a></p>";
}

// Picks the help page by comparing the name with fixed literals; no file is read. Returns an empty
// string for an unknown name, which WebResponse turns into a 404. The bodies are HTML and use
// entities such as &egrave;, while the titles go through HtmlEscape in Page and so must be plain
// text: an entity there would be shown literally. A new page needs a branch here, plus links in
// HelpNav and in the list of index.html to be reachable.
std::string HelpPage(const std::string& name) {
    std::string title;
    std::string body;
    if (name == "index.html") {
        title = "Guida di Lirnato";
        body =
            "<h3>Guida di Lirnato</h3>"
            "<p>Lirnato mostra in tempo reale le quotazioni dei titoli di Borsa. Dopo il login "
            "il programma riceve i prezzi dal servizio e aggiorna subito la tabella sullo "
            "schermo: ogni nuovo prezzo lampeggia in verde se &egrave; salito, in rosso se "
            "&egrave; sceso e in grigio se &egrave; invariato, poi torna al colore normale in "
            "pochi secondi.</p>"
            "<ul><li><a href=\"menu.html\">Il menu Strumenti</a>: tutti i comandi</li>"
            "<li><a href=\"lista.html\">La lista delle quotazioni</a>: le colonne e il menu di un "
            "titolo</li>"
            "<li><a href=\"dettagli.html\">I dettagli di un titolo</a> e il book di "
            "negoziazione</li>"
            "<li><a href=\"ricerca.html\">La ricerca dei titoli</a> per I Miei Titoli</li>"
            "<li><a href=\"pagine.html\">Grafico, News e Lista Alert</a></li>"
            "<li><a href=\"alert.html\">Impostare un Alert</a> sul prezzo</li>"
            "<li><a href=\"connessione.html\">Login e connessione</a></li></ul>";
    } else if (name == "menu.html") {
        title = "Il menu Strumenti";
        body =
            "<h3>Il menu Strumenti</h3>"
            "<p>Tutti i comandi sono nel menu <b>Strumenti</b> in basso.</p>"
            "<dl><dt><b>Login...</b></dt><dd>Chiede utente e password e si collega al servizio. "
            "Con <i>Ricorda la password</i> i dati restano memorizzati per la prossima "
            "volta.</dd>"
            "<dt><b>Tabelle</b></dt><dd>Si abilita dopo il primo collegamento. Contiene "
            "<i>I Miei Titoli</i> (il proprio portafoglio), <i>Aggiungi titolo...</i> (la "
            "ricerca, disponibile mentre si guardano I Miei Titoli) e le tabelle del mercato "
            "annunciate dal servizio, per esempio S&amp;P/MIB. La tabella mostrata &egrave; "
            "grigia nel menu.</dd>"
            "<dt><b>News</b></dt><dd>Apre il notiziario. Occorre prima effettuare il "
            "login.</dd>"
            "<dt><b>Lista Alert</b></dt><dd>Mostra gli alert impostati.</dd>"
            "<dt><b>Guida</b></dt><dd>Mostra questa guida; si pu&ograve; aprire anche prima del "
            "login.</dd>"
            "<dt><b>Esci</b></dt><dd>Chiude il collegamento e termina il programma.</dd></dl>";
    } else if (name == "lista.html") {
        title = "La lista delle quotazioni";
        body =
            "<h3>La lista delle quotazioni</h3>"
            "<p>La lista mostra una tabella alla volta: I Miei Titoli o una tabella del mercato. "
            "Il titolo della prima colonna &egrave; il nome della tabella.</p>"
            "<table border=\"1\" cellpadding=\"2\"><tr><th>Colonna</th><th>Contenuto</th></tr>"
            "<tr><td>Nome</td><td>il nome del titolo</td></tr>"
            "<tr><td>%</td><td>la variazione percentuale</td></tr>"
            "<tr><td>freccia</td><td>la tendenza: su, gi&ugrave; o stabile</td></tr>"
            "<tr><td>Last</td><td>l'ultimo prezzo</td></tr></table>"
            "<p>Vengono aggiornate solo le righe visibili: scorrendo la lista il programma chiede "
            "al servizio i prezzi delle nuove righe.</p>"
            "<p>Toccando una riga si apre il menu del titolo: <b>Grafico</b>, <b>Imposta "
            "Alert...</b>, <b>Dettagli</b> ed <b>Elimina</b> (solo in I Miei Titoli, dopo una "
            "conferma).</p>";
    } else if (name == "dettagli.html") {
        title = "I dettagli di un titolo";
        body =
            "<h3>I dettagli di un titolo</h3>"
            "<p>Il comando <b>Dettagli</b> del menu di un titolo mostra tutti i suoi valori: "
            "ultimo prezzo, tendenza, orario e quantit&agrave; dell'ultimo contratto, "
            "variazioni, apertura, prezzo minimo e massimo, volume totale, numero di contratti, "
            "controvalore, prezzo ufficiale, di riferimento, di controllo e di chiusura. Per "
            "alcuni mercati compaiono anche la fase di negoziazione, l'apertura successiva, le "
            "posizioni aperte (futures) e la data del prezzo ufficiale.</p>"
            "<p>Sotto i valori c'&egrave; il <b>book</b>: le migliori proposte di acquisto "
            "(Acq) e di vendita (Ven) con le quantit&agrave; (Qt&agrave;) e, per azioni, "
            "obbligazioni, warrant e opzioni, il numero di ordini (N.). Se il profilo "
            "dell'utente lo consente si vedono cinque livelli, altrimenti solo il "
            "migliore.</p>"
            "<p>Toccando i dettagli si apre il menu del titolo; <b>Chiudi</b> torna alla "
            "lista.</p>";
    } else if (name == "ricerca.html") {
        title = "La ricerca dei titoli";
        body =
            "<h3>La ricerca dei titoli</h3>"
            "<p>Mentre sono mostrati I Miei Titoli, <b>Aggiungi titolo...</b> apre la ricerca. "
            "Scegliere la categoria (Azioni e non derivati, Options su stock, Options su "
            "indici, Covered Warrants, Futures) e il mercato, poi scrivere una parte della "
            "denominazione o del codice e premere <b>Cerca</b>.</p>"
            "<p>Nei risultati contrassegnare i titoli desiderati e premere <b>Aggiungi</b>: "
            "vengono inseriti in I Miei Titoli in ordine di nome. Un titolo gi&agrave; presente "
            "non viene aggiunto due volte.</p>";
    } else if (name == "pagine.html") {
        title = "Grafico, News e Lista Alert";
        body =
            "<h3>Grafico, News e Lista Alert</h3>"
            "<p><b>Grafico</b> (dal menu di un titolo) mostra l'andamento della giornata: la "
            "linea &egrave; verde sopra il prezzo di riferimento e rossa sotto.</p>"
            "<p><b>News</b> mostra le ultime notizie del mercato; <b>Lista Alert</b> gli alert "
            "impostati con il loro stato.</p>"
            "<p>Mentre &egrave; aperta una pagina i prezzi non vengono aggiornati; scegliendo "
            "una tabella o I Miei Titoli la lista riprende ad aggiornarsi.</p>";
    } else if (name == "alert.html") {
        title = "Impostare un Alert";
        body =
            "<h3>Impostare un Alert</h3>"
            "<p><b>Imposta Alert...</b> (dal menu di un titolo) chiede quando avvisare: se il "
            "prezzo di un contratto, la migliore proposta di acquisto, la migliore proposta di "
            "vendita o il volume di un contratto <i>&egrave; maggiore di</i> una soglia <i>o "
            "&egrave; minore di</i> un'altra. Il programma propone il 10% sopra e sotto "
            "l'ultimo prezzo.</p>"
            "<p>Scegliere SMS o E-mail e scrivere il destinatario (numero di telefono o "
            "indirizzo). Le scelte restano proposte per l'alert successivo. Le soglie si "
            "scrivono con il punto come separatore decimale.</p>";
    } else if (name == "connessione.html") {
        title = "Login e connessione";
        body =
            "<h3>Login e connessione</h3>"
            "<p>Il login avviene in due fasi: il server di accesso controlla utente e password "
            "e indica il server dei dati e il profilo; poi il programma si collega al server "
            "dei dati. Durante il primo collegamento lo stato appare sotto il logo.</p>"
            "<p>In basso la barra di stato mostra <i>Connesso a</i> e il nome del servizio, "
            "oppure <i>Disconnesso</i>. Se il collegamento cade o resta muto per 40 secondi "
            "il programma si ricollega da solo.</p>"
            "<p>Alcuni profili usano un collegamento attraverso HTTP, adatto alle reti che non "
            "consentono connessioni dirette: il funzionamento &egrave; lo stesso.</p>";
    } else {
        return {};
    }
    // The navigation bar is appended here once, so the branches above supply only their own text.
    return Page(title, body + HelpNav());
}

// Builds the chart page from the instrument's definition and current quote, or returns an empty
// string when the code isn't in the market. The picture isn't embedded: the img tag makes the
// client send a second request, for /grafico.bmp with the same code, which takes its own snapshot,
// so the drawing can be slightly newer than the prices in the table.
std::string ChartPage(SimState& state, const std::string& code) {
    const int index = state.market.IndexOf(code);
    if (index < 0) {
        return {};
    }
    const InstrumentDef& def = state.market.Def(static_cast<size_t>(index));
    // All four prices and their number of decimals come from this one snapshot, so the table can't
    // mix values of two different moments.
    const QuoteSnapshot q = state.market.Snapshot(static_cast<size_t>(index));
    // The width and height in the img tag repeat the 232 by 140 that WebResponse passes to
    // MakeChartBmp; change both together, or the client will scale the picture.
    const std::string body =
        "<center><b>" + HtmlEscape(def.name) + "</b><br>" +
        "<img src=\"/grafico.bmp?cod=" + HtmlEscape(def.code) +
        "\" width=\"232\" height=\"140\"><br>"
        "<table><tr><td>Ultimo</td><td align=\"right\">" +
        Price(q.last, q.decimals) + "</td></tr><tr><td>Riferimento</td><td align=\"right\">" +
        Price(q.changeBase, q.decimals) + "</td></tr><tr><td>Min</td><td align=\"right\">" +
        Price(q.low, q.decimals) + "</td></tr><tr><td>Max</td><td align=\"right\">" +
        Price(q.high, q.decimals) + "</td></tr></table></center>";
    return Page("Grafico " + def.name, body);
}

std::string NewsPage(SimState& state) {
    // Every entry must contain one %s, which is replaced by the instrument's name through
    // std::string::replace, not printf. Without it find returns npos and replace throws
    // std::out_of_range; a second one would stay visible in the page.
    static const char* const kHeadlines[] = {
        "%s: il consiglio approva i conti del trimestre, ricavi in crescita",
        "%s annuncia un nuovo stabilimento nella provincia di Verlano",
        "Seduta positiva per %s dopo l'accordo con i fornitori",
        "%s: gli analisti alzano il prezzo obiettivo",
        "Scambi intensi su %s, attesa per il dividendo",
        "%s rinnova il vertice: nominato un nuovo amministratore delegato"};
    // The generator is seeded from the simulator's seed and the number of the current ten-minute
    // period, so reloading the page shows the same news until the period changes: times 1200 to
    // 1799 all give 2, and 1800 gives 3. The draws below must keep their order, instrument first
    // and then headline, for a given seed to go on producing the same page.
    Rng rng(MixSeed(state.seed, static_cast<uint64_t>(std::time(nullptr) / 600)));
    std::string body = "<h3>Notiziario</h3><p>Le notizie del mercato simulato di Verlano.</p>";
    const size_t count = state.market.Count();
    for (int i = 0; i < 8; ++i) {
        // The modulo brings the draw into a market with fewer than 40 instruments: 37 with 10
        // instruments selects number 7. It needs a market that holds at least one.
        const InstrumentDef& def = state.market.Def(static_cast<size_t>(rng.Range(0, 39)) % count);
        std::string headline = kHeadlines[rng.Range(0, std::size(kHeadlines) - 1)];
        // The name goes in unescaped because the whole headline is escaped on the next line;
        // escaping it here too would garble a name that contains &.
        headline.replace(headline.find("%s"), 2, def.name);
        // The printed times are fixed by position and don't follow the clock: 9:05, 10:30, 11:05
        // and so on up to 16:30 for the eighth item.
        body += "<p><b>" + HtmlEscape(headline) + "</b><br><small>" + std::to_string(9 + i) + ":" +
                (i % 2 ? "30" : "05") + " - Agenzia Verlano Finanza</small></p>";
    }
    return Page("News", body);
}

}  // namespace

// Answers one web request by comparing its path with the known pages in turn; the first match
// returns, and whatever falls through gets the 404 at the end. Apart from the help pages, which
// share a prefix, paths must match exactly. HEAD takes the same branches as GET, and any other
// method is refused with 400. Most pages only read the state; /SetAlert_ppc.html also adds to the
// alert list.
std::string WebResponse(SimState& state, const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        return HttpResponse(400, kHtml, Page("Errore", "<p>Richiesta non valida.</p>"));
    }
    const std::string& path = request.path;
    if (path == "/grafico.html" || path == "/~wsapi/cligibw") {
        // The parameter is cut out of the raw query first and decoded afterwards, so that an
        // encoded & (%26) inside a value isn't taken for the end of it. The other parameters below
        // follow the same order.
        const std::string page = ChartPage(state, UrlDecode(QueryValue(request.query, "cod")));
        if (page.empty()) {
            return HttpResponse(404, kHtml, Page("Grafico", "<p>Titolo non trovato.</p>"));
        }
        return HttpResponse(200, kHtml, page);
    }
    if (path == "/grafico.bmp") {
        // This request stands alone and carries only the code, so the lookup made for the page is
        // repeated. An unknown code is answered in plain text, since the client asked for an image
        // and not for a page.
        const int index = state.market.IndexOf(UrlDecode(QueryValue(request.query, "cod")));
        if (index < 0) {
            return HttpResponse(404, "text/plain", "titolo non trovato");
        }
        // Needed only for changeBase, the same value that the chart page lists as "Riferimento".
        const QuoteSnapshot q = state.market.Snapshot(static_cast<size_t>(index));
        return HttpResponse(200, "image/bmp",
                            MakeChartBmp(state.market.History(static_cast<size_t>(index), 120),
                                         q.changeBase, 232, 140));
    }
    if (path == "/news.html") {
        return HttpResponse(200, kHtml, NewsPage(state));
    }
    if (path == "/ListAlert_ppc.html" || path == "/SetAlert_ppc.html") {
        // The ticket in "eu" decides whose alerts are listed or added; the user's name is never
        // taken from the request itself. The lookup is done before state.mutex is locked:
        // std::mutex isn't recursive, so a function that locks it must not be called from inside
        // the locked part below.
        const std::string user = state.UserOfTicket(UrlDecode(QueryValue(request.query, "eu")));
        // An empty name means that the ticket belongs to no user, and the request ends here,
        // before any alert is read or stored.
        if (user.empty()) {
            return HttpResponse(403, kHtml,
                                Page("Alert",
                                     "<p>Sessione non valida: effettuare di nuovo il "
                                     "login.</p>"));
        }
        // Held until the branch returns, because both pages work on state.alerts: one changes the
        // list, and the other walks it by reference, which a change from another thread would
        // invalidate.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (path == "/SetAlert_ppc.html") {
            // Condition, thresholds and recipient are stored as the decoded text, with no parsing
            // or range check, so the list page shows exactly what was sent. Nothing looks for an
            // equal alert either: sending the same request twice stores two entries.
            Alert alert;
            alert.user = user;
            alert.code = UrlDecode(QueryValue(request.query, "cod"));
            alert.description = UrlDecode(QueryValue(request.query, "dsc"));
            alert.condition = UrlDecode(QueryValue(request.query, "chk"));
            alert.lower = UrlDecode(QueryValue(request.query, "mn"));
            alert.upper = UrlDecode(QueryValue(request.query, "mx"));
            // Only the exact value "0" selects e-mail; anything else, an empty value included,
            // counts as SMS.
            alert.bySms = QueryValue(request.query, "n") != "0";
            alert.recipient = UrlDecode(QueryValue(request.query, "d"));
            // Caps the list at 1000 alerts for all users together. When it is full the entry at
            // the front, the oldest, makes room for the new one, whoever it belongs to, so the
            // size stays at 1000.
            if (state.alerts.size() >= 1000) {
                state.alerts.erase(state.alerts.begin());
            }
            state.alerts.push_back(alert);
            // These fields come straight from the request, so each is escaped before it goes into
            // the page.
            const std::string body =
                "<h3>Alert impostato</h3><p>Titolo: <b>" + HtmlEscape(alert.description) +
                "</b> (" + HtmlEscape(alert.code) +
                ")</p><p>Condizione: " + HtmlEscape(alert.condition) + " maggiore di " +
                HtmlEscape(alert.upper) + " o minore di " + HtmlEscape(alert.lower) +
                "</p><p>Avviso via " + (alert.bySms ? "SMS" : "E-mail") + " a " +
                HtmlEscape(alert.recipient) + "</p>";
            return HttpResponse(200, kHtml, Page("Alert impostato", body));
        }
        std::string body = "<h3>Lista degli Alert</h3>";
        int shown = 0;
        // The list is shared by all users, so other users' entries are skipped; the rest appear in
        // the order in which they were set.
        for (const Alert& alert : state.alerts) {
            if (alert.user != user) {
                continue;
            }
            // The table is opened only at the first alert that belongs to this user. The count
            // then tells the line after the loop whether there is a table to close or the "no
            // alerts" text to show, so a user without alerts gets no empty table.
            if (shown++ == 0) {
                body +=
                    "<table border=\"1\" cellpadding=\"2\"><tr><th>Titolo</th><th>Se</th>"
                    "<th>&gt;</th><th>&lt;</th><th>Avviso</th></tr>";
            }
            body += "<tr><td>" + HtmlEscape(alert.description) + "</td><td>" +
                    HtmlEscape(alert.condition) + "</td><td>" + HtmlEscape(alert.upper) +
                    "</td><td>" + HtmlEscape(alert.lower) + "</td><td>" +
                    (alert.bySms ? "SMS " : "E-mail ") + HtmlEscape(alert.recipient) + "</td></tr>";
        }
        body += shown == 0 ? "<p>Nessun alert impostato.</p>" : "</table>";
        return HttpResponse(200, kHtml, Page("Lista Alert", body));
    }
    if (path == "/aggiornamento.html") {
        std::string version;
        {
            // The lock covers only the copy of the version; the page is then built from the copy,
            // without holding up other users of the state.
            std::lock_guard<std::mutex> lock(state.mutex);
            version = state.updateVersion;
        }
        // With no version set the text reads "la versione nuova", so the page makes sense even
        // when it is opened before an update has been offered.
        return HttpResponse(200, kHtml,
                            Page("Aggiornamento",
                                 "<h3>Aggiornamento di Lirnato</h3><p>&Egrave; disponibile la "
                                 "versione " +
                                     HtmlEscape(version.empty() ? "nuova" : version) +
                                     ". Scaricarla dal sito del servizio e installarla al posto "
                                     "della versione attuale.</p>"));
    }
    // The simulator's own start page. The guide also has an index.html, but under /lrn/help/,
    // hence the absolute link.
    if (path == "/" || path == "/index.html") {
        return HttpResponse(200, kHtml,
                            Page("Simulatore",
                                 "<p>Mercato simulato di Verlano.</p><p><a "
                                 "href=\"/lrn/help/index.html\">Guida</a></p>"));
    }
    // rfind with position 0 can match only at the start of the path, which makes it a prefix test.
    // "/lrn/help" without the final slash doesn't pass and gets the 404.
    if (path.rfind("/lrn/help/", 0) == 0) {
        // 10 is the length of "/lrn/help/" and must change with it: "/lrn/help/menu.html" leaves
        // "menu.html", and the bare directory leaves nothing, which stands for index.html.
        const std::string page = HelpPage(path.substr(10).empty() ? "index.html" : path.substr(10));
        // An unknown help page isn't answered here but falls through to the common 404 below.
        if (!page.empty()) {
            return HttpResponse(200, kHtml, page);
        }
    }
    return HttpResponse(404, kHtml, Page("Pagina non trovata", "<p>Pagina non trovata.</p>"));
}

}  // namespace sim
