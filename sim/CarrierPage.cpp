// The carrier gateway's page; see CarrierPage.h.
#include "sim/CarrierPage.h"

#include <cstdio>

namespace sim {

std::string CarrierResponse() {
    // Not 200 and nothing from 400 to 419: a client that checked the status here would call the
    // response invalid. No Content-Length either, so that no number in the head can look like an
    // accepted status; the gateway closes the connection after the body.
    char sessionHeader[48];
    std::snprintf(sessionHeader, sizeof sessionHeader, "HTTP-Session-Id: $%X\r\n",
                  kCarrierSessionId);
    std::string out =
        "HTTP/1.1 503 Servizio dati non attivo\r\n"
        "Server: Carrivox-Gateway/2.1\r\n"
        "Content-type: application/x-carrivox-message\r\n";
    out += sessionHeader;
    out +=
        "Cache-Control: no-cache\r\n"
        "Connection: close\r\n"
        "\r\n";
    // Windows-1252 is the client's code page; entities keep the page plain ASCII.
    out +=
        "<html>\r\n"
        "<head><title>Carrivox - Navigazione non disponibile</title></head>\r\n"
        "<body bgcolor=\"#FFFFFF\">\r\n"
        "<p><b>Carrivox Mobile</b></p>\r\n"
        "<p>Gentile Cliente, la navigazione dati non &egrave; al momento disponibile sulla "
        "tua linea.</p>\r\n"
        "<p>Verifica che l'opzione Internet sia attiva e che il credito residuo sia "
        "sufficiente, poi riprova.</p>\r\n"
        "<p>Per informazioni chiama gratuitamente il Servizio Clienti Carrivox dal tuo "
        "telefonino oppure visita <a href=\"http://wap.carrivox.example/\">"
        "wap.carrivox.example</a>.</p>\r\n"
        "<p>Grazie per aver scelto Carrivox.</p>\r\n"
        "</body>\r\n"
        "</html>\r\n";
    return out;
}

}  // namespace sim
