// The planted back-end includes: the system sees the platform interface only.
#include "feed/Reader.h"

#include "net/Link.h"
#include "platform/MainLoop.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/MainLoopBackend.h"
