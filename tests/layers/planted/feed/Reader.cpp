// The planted back-end includes: the system sees the platform interface only.
#include "feed/Reader.h"

#include "net/Link.h"
#include "platform/Window.h"
#include "platform/qt/QtWindow.h"
#include "platform/WindowBackend.h"
