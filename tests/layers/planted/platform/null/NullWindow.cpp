// One back-end never includes another.
#include "platform/null/NullWindow.h"
#include "platform/qt/QtWindow.h"
