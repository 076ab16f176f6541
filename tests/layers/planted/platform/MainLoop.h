// The interface headers keep the back-end interface out of the system's sight.
#pragma once

#include "platform/MainLoopBackend.h"
