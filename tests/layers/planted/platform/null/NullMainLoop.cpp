// One back-end never includes another.
#include "platform/null/NullMainLoop.h"
#include "platform/qt/QtMainLoop.h"
