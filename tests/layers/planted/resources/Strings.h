// resources hold the program's icons alone: code planted there may include nothing of ours.
#pragma once

#include "platform/Lock.h"
#include "ui/Shell.h"
