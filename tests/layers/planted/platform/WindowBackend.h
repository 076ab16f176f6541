// One back-end interface header builds on another; no platform file reaches a higher layer.
#pragma once

#include "platform/PaintBackend.h"
#include "core/Thing.h"
