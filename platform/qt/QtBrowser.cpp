// The Qt back-end's browser: the desktop's URL handling (QDesktopServices), which starts the
// user's default browser with the address as one argument, never through a shell.
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/Browser.h"

namespace platform {

bool browser::Launch(std::u16string_view address) {
    QUrl url(QString(reinterpret_cast<const QChar*>(address.data()),
                     static_cast<qsizetype>(address.size())),
             QUrl::StrictMode);
    QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace platform
