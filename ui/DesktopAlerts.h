// The window's local alerts: the alerts (feed/LocalAlerts.h) and their file in the documents
// folder (feed/LocalAlertsFile.h), checked against every quote line the window receives, and what
// a firing does: a desktop notification (ui/DesktopNotifier.h) with the instrument, the price and
// "Dettagli", which asks for the instrument's details; without a notification service, or with
// notifications switched off, a line for the status bar (and, with them on, the window's attention
// hint, the caller's). Every edit is saved at once; the states the quotes change are saved shortly
// after, once for a burst. UI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <string>
#include <vector>

#include "feed/LocalAlerts.h"
#include "feed/LocalAlertsFile.h"

class DesktopNotifier;

class DesktopAlerts final : public QObject {
    Q_OBJECT

public:
    explicit DesktopAlerts(QObject* parent = nullptr);
    // Writes states that changed and are not saved yet.
    ~DesktopAlerts() override;

    // Reads the file (the alerts before are dropped). Lines that can't be read, or a file that
    // can't be read at all, are said through StatusNews.
    void Load();

    const LocalAlerts& Alerts() const { return alerts_; }

    // The edits of the list, each saved at once (a file that can't be written is said through
    // StatusNews; the change stays for the run). False, nothing changed, as LocalAlerts refuses.
    bool Add(const LocalAlert& alert);
    bool Replace(int index, const LocalAlert& alert);
    bool Remove(int index);
    bool SetOn(int index, bool on);

    // The codes to be subscribed beside the rows (LocalAlerts::WatchedCodes).
    std::vector<std::string> WatchedCodes() const { return alerts_.WatchedCodes(); }

    // Checks the alerts against a quote line and announces each firing.
    void ApplyQuoteLine(const char* line, int length);

    // Desktop notifications for firings on (the default) or off (the status line only).
    void SetNotificationsOn(bool on) { notificationsOn_ = on; }

    DesktopNotifier& Notifier() { return *notifier_; }

signals:
    // The alerts or their states changed (a list shows them afresh).
    void AlertsChanged();
    // The codes to be subscribed changed.
    void WatchedCodesChanged();
    // The user chose "Dettagli" in an alert's notification: the instrument with that code.
    void DetailsWanted(const QString& code);
    // A line for the status bar; attention: the window is to ask for the user's attention too.
    void StatusNews(const QString& text, bool attention);

private:
    void Edited(bool watchedChanged);
    void Save();

    LocalAlerts alerts_;
    LocalAlertsFile file_;
    DesktopNotifier* notifier_ = nullptr;
    QTimer saveTimer_;
    bool notificationsOn_ = true;
};
