// The Qt back-end of the report list (platform/qt/QtReportList.cpp): a QTreeWidget that fills the
// list window's widget and paints its rows and cells through the parent's custom draw.
#pragma once

#include "platform/Paint.h"
#include "platform/Window.h"

class QTreeWidget;

namespace platform::qt {

// The view that shows a report list, or nullptr for a handle that is not one. For tests; the
// system itself never sees it.
QTreeWidget* ReportViewOf(WindowHandle list);

// An InvalidateRect of a report list (rect in the list's coordinates, null for all of it): the
// region joins the view's next repaint. False when list is not a report list.
bool InvalidateReportView(WindowHandle list, const Rect* rect);

}  // namespace platform::qt
