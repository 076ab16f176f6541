// Clean: the front end drives the back-end interface.
#include "platform/Window.h"
#include "platform/WindowBackend.h"
