// Clean: the front end drives the back-end interface.
#include "platform/MainLoop.h"
#include "platform/MainLoopBackend.h"
