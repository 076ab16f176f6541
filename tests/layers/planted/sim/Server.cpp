// The simulator shares no code with the client.
#include "sim/Server.h"

#include "core/Thing.h"
#include "tests/support/Peer.h"
