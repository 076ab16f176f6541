// The Qt 6 Widgets back-end of the window system (platform/qt/QtWindowBackend.cpp). The program
// gets it by linking lirnato_platform_qt; a QApplication must exist before the first window call.
#pragma once

#include "platform/Window.h"

class QWidget;

namespace platform::qt {

// The widget that shows a window, or nullptr for a bad handle or without the Qt back-end. For the
// controls built on windows and for tests; the system itself never sees it.
QWidget* WidgetOf(WindowHandle window);

}  // namespace platform::qt
