// Pictures of the real windows for the README: when LIRNATO_SCREENSHOT_DIR names a folder (the
// screenshot script sets it), a test that has brought a view on screen saves it there as PNG.
// Without the variable nothing is written, so the suite leaves no files behind.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdlib>

namespace simtest {

// Writes widget as <LIRNATO_SCREENSHOT_DIR>/fileName. True when written, or when no folder is
// named; false when the widget is missing or the file can't be written.
inline bool SaveScreenshot(QWidget* widget, const char* fileName) {
    const char* folder = std::getenv("LIRNATO_SCREENSHOT_DIR");
    if (folder == nullptr || folder[0] == '\0') {
        return true;
    }
    if (widget == nullptr) {
        return false;
    }
    return widget->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/") +
                               QString::fromLatin1(fileName));
}

}  // namespace simtest
