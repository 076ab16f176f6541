// resources sit on platform only.
#pragma once

#include "platform/Menu.h"
#include "ui/Shell.h"
