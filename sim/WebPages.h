// The simulator's web server content: chart pages and their pictures, news, the alert list and
// the SetAlert page (which records the alert), the update page and the Italian help pages that
// explain the program's menu and views. Everything taken from the request is escaped before it
// reaches a page.
#pragma once

#include <string>

#include "sim/HttpRequest.h"
#include "sim/SimState.h"

namespace sim {

// The whole HTTP response for a request to the web server.
std::string WebResponse(SimState& state, const HttpRequest& request);

}  // namespace sim
