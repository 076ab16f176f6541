// The details fields: what a quote record changed, as the quote parser reports it and the details
// view numbers its rows. Declared at the feed's level so that both agree on one list without the
// feed knowing the view. Plain ints on purpose: the values are stored as the rows' item values.
#pragma once

enum DetailsField : int {
    kFieldName = 0,             // "Nome"
    kFieldLastPrice = 1,        // "Ultimo prezzo"
    kFieldTrend = 2,            // "Tendenza"
    kFieldTradeTime = 3,        // "Orario"
    kFieldLastQuantity = 4,     // "Quantità"
    kFieldPhase = 5,            // "Fase/Stato"
    kFieldPercentChange = 6,    // "Variaz. %"
    kFieldAsk = 7,              // the best ask, shown in the book
    kFieldAskQuantity = 8,      // its quantity, shown in the book
    kFieldBid = 9,              // the best bid, shown in the book
    kFieldBidQuantity = 10,     // its quantity, shown in the book
    kFieldNetChange = 11,       // "Var. netta"
    kFieldOpen = 12,            // "Apertura"
    kFieldBook = 13,            // the whole order book
    kFieldLow = 14,             // "Prezzo min"
    kFieldHigh = 15,            // "Prezzo max"
    kFieldTotalVolume = 16,     // "Vol.Totale"
    kFieldTradeCount = 17,      // "Contratti"
    kFieldTurnover = 18,        // "Controvalore"
    kFieldOfficialPrice = 19,   // "Pr.Ufficiale", for bonds also "U.P.V."
    kFieldReferencePrice = 20,  // "Pr.Riferimento"
    kFieldControlPrice = 21,    // "Pr.Controllo"
    kFieldClosingPrice = 22,    // "Pr.Chiusura"
    kFieldNextOpening = 23,     // "Apert.Success."
    kFieldOpenPositions = 24,   // "Posiz. aperte"
    kFieldPriceDate = 25,       // "Data U.P.V."
};
