// Local alerts end to end against the simulator: an alert on an instrument of a table that is not
// shown is subscribed beside the rows, fires on the quote that crosses its value, and is notified
// through a notification service of the test's own on a private session bus (a dbus-daemon the
// test starts); the notification's "Dettagli" opens the instrument's details; without a service
// the news goes to the status bar.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStatusBar>
#include <QStringList>
#include <QVariantMap>
#include <string>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "tests/qt/ProgramTest.h"
#include "ui/DesktopAlerts.h"
#include "ui/DetailsPane.h"
#include "ui/MainWindow.h"
#include "ui/Tables.h"

namespace {

// The desktop's notification service as the test plays it: it keeps what it was asked to show.
class TestNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString app, icon, summary, body;
        QStringList actions;
    };
    std::vector<Shown> shown;

public slots:
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap&, int) {
        shown.push_back({app, icon, summary, body, actions});
        return static_cast<uint>(shown.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

class LocalAlertsEndToEndTest : public simtest::ProgramTest {
protected:
    LocalAlertsEndToEndTest() : ProgramTest("lirnato-local-alerts") {}

    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        // libdbus and QtDBus are not built for ThreadSanitizer and keep their connections' locks
        // by protocols of their own (and QtDBus hands libdbus mutexes it unlocks on other
        // threads), which it reports as inversions and wrong unlocks; the ci and asan suites run
        // this test.
        GTEST_SKIP() << "D-Bus libraries under ThreadSanitizer";
#endif
        ProgramTest::SetUp();
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus_.waitForStarted(5000)) << "no dbus-daemon";
        ASSERT_TRUE(bus_.waitForReadyRead(5000));
        const QByteArray address = bus_.readLine().trimmed();
        ASSERT_FALSE(address.isEmpty());
        // The program's session bus is the private one (Qt reads this at its first use).
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        service_ = QDBusConnection::connectToBus(QString::fromUtf8(address),
                                                 QStringLiteral("testNotifications"));
        ASSERT_TRUE(service_.isConnected());
        ASSERT_TRUE(service_.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                            &notifications_, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service_.registerService(QStringLiteral("org.freedesktop.Notifications")));

        StartSimulator(200);
        if (HasFatalFailure()) {
            return;
        }
        StartProgram(simulator_.Ports().access);
        std::string error;
        ASSERT_TRUE(simtest::StartSessionWithTicket(simulator_.Ports().access,
                                                    simulator_.Ports().data, &error))
            << error;
        ASSERT_TRUE(simtest::PumpUntil(simtest::FirstTableShown));
    }

    void TearDown() override {
        if (IsSkipped()) {
            return;
        }
        ProgramTest::TearDown();
        QDBusConnection::disconnectFromBus(QStringLiteral("testNotifications"));
        bus_.kill();
        bus_.waitForFinished(5000);
    }

    // An instrument of a market table that the shown table does not hold.
    static const Instrument* NotShown() {
        const KeyedList& shown = simtest::Window()->ShownTables().CurrentTable();
        for (int t = 0; t < TableList.Count(); ++t) {
            const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(t));
            for (int i = 0; table != nullptr && i < table->Count(); ++i) {
                const auto* instrument = static_cast<const Instrument*>(table->ObjectAt(i));
                int index = -1;
                if (instrument != nullptr && !shown.TryFind(instrument->Code(), index)) {
                    return instrument;
                }
            }
        }
        return nullptr;
    }

    QProcess bus_;
    QDBusConnection service_{QStringLiteral("none")};
    TestNotifications notifications_;
};

TEST_F(LocalAlertsEndToEndTest, AnAlertOnATableNotShownIsNotifiedAndOpensItsDetails) {
    const Instrument* instrument = NotShown();
    ASSERT_NE(instrument, nullptr);
    const std::string code = instrument->Code();
    const QString name = QString::fromLatin1(instrument->DisplayName());
    DesktopAlerts& alerts = simtest::Window()->LocalAlertsOfWindow();
    // A price the simulated walk never reaches.
    ASSERT_TRUE(alerts.Add(
        {code, instrument->Name(), AlertCondition::kPriceAtOrAbove, 90000, AlertState::kArmed}));

    // Subscribed beside the rows at once, though no row shows it.
    ASSERT_TRUE(simtest::PumpUntil([&] {
        const auto subscription = DataSubscription();
        const auto found = subscription.find(code);
        return found != subscription.end() && found->second == '?';
    }));
    EXPECT_LT(simtest::ViewRowOfCode(code), 0);

    ASSERT_TRUE(Control("LINE a" + code + "r95N"));  // 95000
    ASSERT_TRUE(simtest::PumpUntil([&] { return !notifications_.shown.empty(); }));
    const TestNotifications::Shown& shown = notifications_.shown[0];
    EXPECT_EQ(shown.app, QStringLiteral("Lirnato"));
    EXPECT_EQ(shown.summary, QStringLiteral("Avviso: ") + name);
    EXPECT_TRUE(shown.body.startsWith(QStringLiteral("Ultimo prezzo pari o superiore a")))
        << shown.body.toStdString();
    EXPECT_TRUE(shown.body.contains(QStringLiteral("ultimo prezzo 95")))
        << shown.body.toStdString();
    EXPECT_TRUE(shown.actions.contains(QStringLiteral("details")));
    EXPECT_EQ(alerts.Alerts().At(0).state, AlertState::kFired);
    // Once per crossing: a higher price does not notify again.
    ASSERT_TRUE(Control("LINE a" + code + "r96N"));
    simtest::PumpFor(300);
    EXPECT_EQ(notifications_.shown.size(), 1u);

    // "Dettagli" in the notification: the table that holds it, and its details.
    QDBusMessage chosen = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    chosen << uint(1) << QStringLiteral("details");
    ASSERT_TRUE(service_.send(chosen));
    ASSERT_TRUE(simtest::PumpUntil([&] {
        const Instrument* details = simtest::Window()->Details().Shown();
        return details != nullptr && details->Code() != nullptr && code == details->Code();
    }));

    // Without a notification service: back under the value re-arms it, the next crossing says
    // it in the status bar.
    ASSERT_TRUE(service_.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(Control("LINE a" + code + "t1"));
    ASSERT_TRUE(
        simtest::PumpUntil([&] { return alerts.Alerts().At(0).state == AlertState::kArmed; }));
    ASSERT_TRUE(Control("LINE a" + code + "r95N"));
    ASSERT_TRUE(simtest::PumpUntil([&] {
        return simtest::Window()->statusBar()->currentMessage().startsWith(
            QStringLiteral("Avviso: ") + name);
    }));
    EXPECT_EQ(notifications_.shown.size(), 1u);
}

}  // namespace

#include "LocalAlertsEndToEndTest.moc"
