// The MainWindow's handle.
#include "core/MainWindow.h"

platform::WindowHandle MainWindow;
