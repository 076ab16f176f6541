// Clean: a back-end includes the interface and its own headers.
#include "platform/qt/QtMainLoop.h"
#include "platform/MainLoopBackend.h"
