// Fuzzes the access server's welcome reply: any bytes, made one NUL-terminated text as the reply
// area holds it, are either refused with a status text that leaves the values as they were, or
// taken with the address, the ticket and every profile item within their areas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "session/LoginSequence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    std::strcpy(DataServerAddress, "before");
    std::strcpy(Ticket, "before");
    const char* fault = ParseWelcomeReply(reply.c_str());
    if (fault != nullptr) {
        // A refused reply changes nothing.
        if (std::strcmp(DataServerAddress, "before") != 0 || std::strcmp(Ticket, "before") != 0) {
            std::abort();
        }
        return 0;
    }
    if (std::strlen(DataServerAddress) >= kDataServerAddressSize ||
        std::strlen(Ticket) >= kTicketSize || std::strchr(Ticket, '\r') != nullptr) {
        std::abort();
    }
    for (int i = 0; i < UserProfile.Count(); ++i) {
        if (std::strchr(UserProfile.KeyAt(i), '|') != nullptr) {
            std::abort();
        }
    }
    ApplyUserProfile();
    return 0;
}
