// The window's local alerts, their file and their notifications.
#include "ui/DesktopAlerts.h"

#include "platform/CodePage.h"
#include "platform/Log.h"
#include "ui/DesktopNotifier.h"
#include "ui/LocalAlertTexts.h"
#include "ui/QtText.h"

namespace {

// States changed by quotes are written this long after the first change of a burst.
constexpr int kSaveDelayMs = 1000;

}  // namespace

DesktopAlerts::DesktopAlerts(QObject* parent)
    : QObject(parent), notifier_(new DesktopNotifier(this)) {
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &DesktopAlerts::Save);
    connect(notifier_, &DesktopNotifier::ActionChosen, this, &DesktopAlerts::DetailsWanted);
    connect(notifier_, &DesktopNotifier::Unavailable, this,
            [this](const QString& title, const QString& body, const QString&) {
                emit StatusNews(title + QStringLiteral(": ") + body, true);
            });
}

DesktopAlerts::~DesktopAlerts() {
    if (saveTimer_.isActive()) {
        Save();
    }
}

void DesktopAlerts::Load() {
    saveTimer_.stop();
    const LocalAlertsFile::Read read = file_.Load(alerts_);
    if (read == LocalAlertsFile::Read::kUnreadable) {
        platform::Log(platform::LogLevel::Warning, "local alerts: the file can't be read");
        emit StatusNews(QStringLiteral("Il file degli avvisi non si può leggere: gli avvisi "
                                       "modificati non saranno salvati"),
                        false);
    } else if (file_.Unreadable() > 0) {
        platform::Log(platform::LogLevel::Warning, "local alerts: lines kept unread");
        emit StatusNews(QStringLiteral("Avvisi: %1 righe del file non lette (conservate)")
                            .arg(file_.Unreadable()),
                        false);
    }
    emit AlertsChanged();
    emit WatchedCodesChanged();
}

bool DesktopAlerts::Add(const LocalAlert& alert) {
    if (alerts_.Add(alert) < 0) {
        return false;
    }
    Edited(true);
    return true;
}

bool DesktopAlerts::Replace(int index, const LocalAlert& alert) {
    if (!alerts_.Replace(index, alert)) {
        return false;
    }
    Edited(true);
    return true;
}

bool DesktopAlerts::Remove(int index) {
    if (!alerts_.Remove(index)) {
        return false;
    }
    Edited(true);
    return true;
}

bool DesktopAlerts::SetOn(int index, bool on) {
    if (!alerts_.SetOn(index, on)) {
        return false;
    }
    Edited(true);
    return true;
}

void DesktopAlerts::Edited(bool watchedChanged) {
    saveTimer_.stop();
    Save();
    emit AlertsChanged();
    if (watchedChanged) {
        emit WatchedCodesChanged();
    }
}

void DesktopAlerts::Save() {
    alerts_.TakeChanged();
    if (!file_.Save(alerts_)) {
        platform::Log(platform::LogLevel::Warning, "local alerts: the file can't be written");
        emit StatusNews(QStringLiteral("Gli avvisi non si possono salvare nel loro file"), false);
    }
}

void DesktopAlerts::ApplyQuoteLine(const char* line, int length) {
    const std::vector<AlertFiring> fired = alerts_.ApplyQuoteLine(line, length);
    if (alerts_.TakeChanged()) {
        if (!saveTimer_.isActive()) {
            saveTimer_.start();
        }
        emit AlertsChanged();
    }
    for (const AlertFiring& firing : fired) {
        const Instrument* quote = alerts_.Quote(firing.alert.code);
        QString name =
            quote != nullptr ? FromCodePage(quote->DisplayName()) : FromCodePage(firing.alert.code);
        if (name.isEmpty()) {
            name = FromCodePage(firing.alert.code);
        }
        const QString title = QStringLiteral("Avviso: ") + name;
        const QString body = FromUtf16(AlertFiringText(firing));
        if (notificationsOn_) {
            notifier_->Notify(title, body, FromCodePage(firing.alert.code));
        } else {
            emit StatusNews(title + QStringLiteral(": ") + body, false);
        }
    }
}
