// The Qt back-end of the report list (platform/qt/QtReportList.cpp): a QTreeWidget that fills the
// list window's widget and paints its rows and cells through the parent's custom draw.
#pragma once

#include "platform/Window.h"

class QTreeWidget;

namespace platform::qt {

// The view that shows a report list, or nullptr for a handle that is not one. For tests; the
// system itself never sees it.
QTreeWidget* ReportViewOf(WindowHandle list);

}  // namespace platform::qt
