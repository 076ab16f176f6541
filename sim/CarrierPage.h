// The mobile carrier's own page: what a client behind the operator's gateway gets in place of a
// tunnel response when the gateway answers the request itself (data plan not active, credit used
// up). The gateway marks it with its own content type; the client must take the body as it is and
// leave its session id alone, so the status line and the session header here are ones that a
// client reading them would trip over.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// The session id the gateway's page carries. No tunnel session ever gets it, so a client that
// adopts it is refused on its next request.
constexpr uint32_t kCarrierSessionId = 0x0CA221E5;

// The gateway's whole response: status line, headers (with the content type the client looks
// for, written exactly as the gateway writes it) and the HTML body. Every body line starts with
// "<", so that no line of it reads as a quote or control line of the feed.
std::string CarrierResponse();

}  // namespace sim
