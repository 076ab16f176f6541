// The planted back edge: core reaching up into ui.
#pragma once

#include <string>

#include "core/Other.h"
#include "platform/Lock.h"
#include "ui/Shell.h"
