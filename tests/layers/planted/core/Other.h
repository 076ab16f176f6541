// Clean: a commented-out include and an angle include are no edges.
#pragma once

// #include "ui/Shell.h"
#include <ui/Shell.h>
