// The Qt back-end's wait cursor: the application's override cursor, set once while shown.
#include <QApplication>
#include <QCursor>

#include "platform/Cursor.h"

namespace platform {

void cursor::SetNativeWaitCursor(bool shown) {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    if (shown) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else if (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace platform
