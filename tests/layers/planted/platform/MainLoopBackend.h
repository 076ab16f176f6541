// One back-end interface header builds on another; no platform file reaches a higher layer.
#pragma once

#include "platform/PumpedWaitBackend.h"
#include "core/Thing.h"
