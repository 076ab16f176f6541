// What a quote line writes besides the quote list: the details pane's instrument, its order book
// and the refresh of one of its fields. The quote list's model writes through this interface; the
// details pane implements it, so that neither includes the other.
#pragma once

#include "feed/QuoteLineParser.h"

class Instrument;

class QuoteDetailsTarget {
public:
    virtual ~QuoteDetailsTarget() = default;

    // The instrument the details show (an entry of the shown table), nullptr while none is.
    virtual Instrument* DetailsInstrument() = 0;

    // The five levels of the shown instrument's order book, best first, which book records and
    // best prices write; nullptr while no instrument is shown.
    virtual BookLevel* DetailsBook() = 0;

    // A value of the shown instrument changed: the rows of fieldId (feed/DetailsField.h; the book's
    // ids refresh the book) show it. Nothing for a field with no row, or while none is shown.
    virtual void RefreshDetailsField(int fieldId) = 0;
};
