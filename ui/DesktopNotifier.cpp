// Desktop notifications through org.freedesktop.Notifications.
#include "ui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDetailsAction = QStringLiteral("details");
// The most notifications whose action is remembered; older ones are forgotten.
constexpr std::size_t kMaxRemembered = 100;

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

void DesktopNotifier::Notify(const QString& title, const QString& body, const QString& key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(
            this, [this, title, body, key] { emit Unavailable(title, body, key); },
            Qt::QueuedConnection);
        return;
    }
    if (!listening_) {
        listening_ = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                 SLOT(OnActionInvoked(uint, QString))) &&
                     bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"),
                                 this, SLOT(OnClosed(uint, uint)));
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The program's application id names its desktop entry and its icon alike.
    QString appId = QGuiApplication::desktopFileName();
    if (appId.isEmpty()) {
        appId = QStringLiteral("lirnato");
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), appId);
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    // "default" is the click on the notification itself, "details" its button.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Dettagli"), kDetailsAction,
                              QStringLiteral("Dettagli")};
    call << QStringLiteral("Lirnato") << uint(0) << appId << title << body << actions << hints
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, title, body, key](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> reply = *done;
                done->deleteLater();
                if (reply.isError()) {
                    emit Unavailable(title, body, key);
                    return;
                }
                if (keys_.size() >= kMaxRemembered) {
                    keys_.erase(keys_.begin());
                }
                keys_[reply.value()] = key;
            });
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    const auto found = keys_.find(id);
    if (found != keys_.end() && (action == kDetailsAction || action == QStringLiteral("default"))) {
        emit ActionChosen(found->second);
    }
}

void DesktopNotifier::OnClosed(uint id, uint) {
    keys_.erase(id);
}
