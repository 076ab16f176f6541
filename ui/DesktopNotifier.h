// Desktop notifications through the desktop's notification service (org.freedesktop.Notifications
// on the session bus, with QtDBus): a notification with the program's name and icon, a title and
// a text, and one action, "Dettagli", whose choice comes back as ActionChosen with the key the
// caller gave. Without a bus or a service that answers, Unavailable says so, so that the caller
// shows the news another way. Nothing waits for the bus: the calls go out asynchronously. UI
// thread only.
#pragma once

#include <QObject>
#include <QString>
#include <map>

class DesktopNotifier final : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Asks the service to show title and body; key rides along with its action. When there is
    // no session bus, or the service answers with an error (none registered, no answer),
    // Unavailable(title, body, key) is emitted instead (later, from the loop).
    void Notify(const QString& title, const QString& body, const QString& key);

signals:
    void ActionChosen(const QString& key);
    void Unavailable(const QString& title, const QString& body, const QString& key);

private slots:
    // The service's signals: the user chose an action of a notification, or it was closed.
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    // The keys of the notifications shown and not closed, by the service's id.
    std::map<uint, QString> keys_;
    bool listening_ = false;
};
