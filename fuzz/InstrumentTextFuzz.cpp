// Code=name texts and names as the feed sends them, through Instrument construction, the
// title-cased display name and the code=name text: nothing may overflow the 128-byte areas, and
// the code=name text must give the same Instrument back while it fits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/Instrument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const Instrument instrument(text);
    if (std::strlen(instrument.DisplayName()) > 127 ||
        std::strlen(instrument.CodeNameText()) > 127) {
        std::abort();
    }
    if (instrument.Code() != nullptr) {
        const std::string_view codeName = instrument.CodeNameText();
        const Instrument copy(codeName);
        if (codeName.size() < 127 && (std::strcmp(copy.Code(), instrument.Code()) != 0 ||
                                      std::strcmp(copy.Name(), instrument.Name()) != 0)) {
            std::abort();
        }
    }

    Instrument named;
    named.SetName(text);
    named.SetWebCode(text);
    if (std::strlen(named.DisplayName()) > 127 || std::strlen(named.WebCode()) > 31) {
        std::abort();
    }
    return 0;
}
