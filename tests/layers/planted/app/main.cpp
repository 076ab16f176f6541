// Clean but for the back-end: app sits on everything, the embedded simulator too.
#include "platform/qt/QtMainLoop.h"
#include "sim/Server.h"
#include "ui/Shell.h"
