// The Qt back-end's painting (platform/qt/QtPaint.cpp): a surface over a QPainter, for the report
// list's custom draw as well as for windows.
#pragma once

#include <memory>

class QPainter;
class QWidget;

namespace platform {
class PaintSurface;
}

namespace platform::qt {

// A surface that draws with painter (not owned; it must outlive the surface), measuring with the
// font of widget.
std::unique_ptr<PaintSurface> MakePainterSurface(QPainter* painter);

}  // namespace platform::qt
