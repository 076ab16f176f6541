// Arbitrary quote lines cut into records and applied to an Instrument and an order book: every
// record lies inside the line and the cut advances, nothing reads past the line (it is handed over
// without a terminator), the Instrument's texts stay terminated, the reports stay in their bounds
// and the line is left as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/Instrument.h"
#include "feed/QuoteLineParser.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool IsDetailsField(int field) {
    return field >= kFieldLastPrice && field <= kFieldPriceDate;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 70000) {
        return 0;
    }
    const int length = static_cast<int>(size);
    // Exactly the line's bytes, no terminator: a read past them is a heap overflow.
    const std::unique_ptr<char[]> line(new char[size == 0 ? 1 : size]);
    std::memcpy(line.get(), data, size);

    Instrument instrument("11ABC=ALFA");
    BookLevel book[kBookLevels];
    const QuoteTarget target{&instrument, (size & 2) != 0 ? book : nullptr, (size & 1) != 0};

    int position = 0;
    ForEachQuoteRecord(line.get(), length, [&](const char* record, int recordLength) {
        Check(record == line.get() + position && recordLength > 0 &&
              position + recordLength <= length);
        position += recordLength;
        char code[kMaxQuoteCodeLength + 1];
        if (QuoteRecordCode(record, recordLength, code)) {
            Check(std::strlen(code) == static_cast<std::size_t>(recordLength - 1));
        }
        const QuoteRecordChanges changes = ApplyQuoteRecord(record, recordLength, target);
        Check(changes.fieldCount >= 0 && changes.fieldCount <= QuoteRecordChanges::kMaxFields);
        Check(changes.columnCount >= 0 && changes.columnCount <= QuoteRecordChanges::kMaxColumns);
        for (int i = 0; i < changes.fieldCount; ++i) {
            Check(IsDetailsField(changes.fields[i]));
        }
        for (int i = 0; i < changes.columnCount; ++i) {
            Check(changes.columns[i] >= 1 && changes.columns[i] <= 3);
            QuoteColumnText(instrument, changes.columns[i]);
        }
        BookLevel levels[kBookLevels];
        DecodeBookRecord(record, recordLength, levels);
    });

    Check(std::memchr(instrument.phaseText, '\0', sizeof instrument.phaseText) != nullptr);
    Check(std::memchr(instrument.priceDate, '\0', sizeof instrument.priceDate) != nullptr);
    Check(std::strlen(instrument.WebCode()) <= 31);
    Check(std::strlen(ExpandPairs(line.get(), length)) <= kPairAreaSize - 1);
    ParseFeedNumber(line.get(), length);
    Check(std::memcmp(line.get(), data, size) == 0);
    return 0;
}
