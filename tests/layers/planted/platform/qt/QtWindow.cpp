// Clean: a back-end includes the interface and its own headers.
#include "platform/qt/QtWindow.h"
#include "platform/WindowBackend.h"
