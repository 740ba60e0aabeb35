/*
 * Checks how LocationStatus combines the statuses of Geoclue providers on the session bus into one
 * state plus the enabled and connected flags. Each test function gets a fresh scratch directory of
 * provider files, and startProvider registers a DBusMock whose GetStatus gives a chosen answer. A
 * LocationStatus built on that directory is expected to ask the providers described there and to
 * follow StatusChanged signals from any provider. Providers are owned by m_providers, and cleanup
 * destroys them after every row.
 */
#include "dbusmock.h"
#include "locationstatus.h"
#include "testenvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const QString Geoclue = QStringLiteral("org.freedesktop.Geoclue");

// The index is the provider's position in m_providers, so the first provider started in a test is
// P0.
QString providerPath(int index)
{
    return QStringLiteral("/org/freedesktop/Geoclue/Providers/P%1").arg(index);
}

QString providerService(int index)
{
    return QStringLiteral("org.freedesktop.Geoclue.Providers.P%1").arg(index);
}

// Counts only the calls logged on the P0 path, so it is meaningful for the first provider started
// and for every name that serves that path.
int getStatusCalls(DBusMock *provider)
{
    int count = 0;
    for (const auto &call : provider->calls(providerPath(0))) {
        if (call.first == QLatin1String("GetStatus"))
            ++count;
    }
    return count;
}

} // namespace

class tst_LocationStatus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reportedStates_data();
    void reportedStates();
    void describedProvidersAreAsked_data();
    void describedProvidersAreAsked();
    void providerLeavingTheBusIsForgotten();
    void providerWithTwoNamesCountsOnce();

private:
    // A provider stand-in on the session bus whose GetStatus answers `status` (or fails when
    // `status` is negative); described in a provider file when `described`.
    DBusMock *startProvider(int status, bool described = true);
    void describe(const QString &file, const QString &service, const QString &path);

    // Emptied by cleanup, so provider indices start again at 0 in every data row.
    std::vector<std::unique_ptr<DBusMock>> m_providers;
    QString m_directory;
};

void tst_LocationStatus::init()
{
    // init runs before every data row, and the counter gives each row its own directory, so
    // provider files from one row never reach the next.
    static int run = 0;
    m_directory = TestEnvironment::makeScratchDirectory(QStringLiteral("providers-%1").arg(++run));
}

void tst_LocationStatus::cleanup()
{
    m_providers.clear();
}

// A key file in the scratch directory with a Geoclue Provider group naming the bus service and
// object path. A failed open fails the test but returns only from this helper.
void tst_LocationStatus::describe(const QString &file, const QString &service, const QString &path)
{
    QFile provider(m_directory + QLatin1Char('/') + file);
    QVERIFY(provider.open(QIODevice::WriteOnly));
    provider.write(QStringLiteral("[Geoclue Provider]\nName=Test\nService=%1\nPath=%2\n").arg(service, path).toUtf8());
}

DBusMock *tst_LocationStatus::startProvider(int status, bool described)
{
    // Taken before emplace_back, so with two providers already running this one becomes P2.
    const int index = int(m_providers.size());
    m_providers.emplace_back(new DBusMock(DBusMock::SessionBus));
    DBusMock *provider = m_providers.back().get();
    // The method body is Python source run by the DBusMock. A negative status makes GetStatus fail
    // with a Geoclue Failed error; status 3 becomes "ret = 3".
    const QString code = status < 0
            ? QStringLiteral("raise dbus.exceptions.DBusException('broken', name='org.freedesktop.Geoclue.Error.Failed')")
            : QStringLiteral("ret = %1").arg(status);
    // GetStatus takes no arguments and returns one int. Returns null if the name cannot be taken
    // or the method cannot be added.
    if (!provider->start(providerService(index), providerPath(index), Geoclue)
        || !provider->addMethod(providerPath(index), Geoclue, QStringLiteral("GetStatus"), QString(), QStringLiteral("i"), code))
        return nullptr;
    if (described)
        describe(QStringLiteral("p%1.provider").arg(index), providerService(index), providerPath(index));
    return provider;
}

void tst_LocationStatus::reportedStates_data()
{
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("connected");

    // With no providers at all, location is off, disabled and disconnected.
    QTest::newRow("none") << QList<int>() << int(LocationStatus::Off) << false << false;
    QTest::newRow("acquiring") << QList<int> { 2 } << int(LocationStatus::Acquiring) << true << false;
    QTest::newRow("available") << QList<int> { 3 } << int(LocationStatus::Fix) << true << true;
    // A mix of acquiring and available gives PartialFix, in either order of arrival.
    QTest::newRow("acquiring and available") << QList<int> { 2, 3 } << int(LocationStatus::PartialFix) << true << false;
    QTest::newRow("available and acquiring") << QList<int> { 3, 2 } << int(LocationStatus::PartialFix) << true << false;
    QTest::newRow("two available") << QList<int> { 3, 3 } << int(LocationStatus::Fix) << true << true;
    // Statuses 0 and 1 count as off, and the unknown 7 leaves the state to the acquiring provider.
    QTest::newRow("status 1 only") << QList<int> { 1 } << int(LocationStatus::Off) << false << false;
    QTest::newRow("status 0 and 1") << QList<int> { 0, 1 } << int(LocationStatus::Off) << false << false;
    QTest::newRow("unknown and acquiring") << QList<int> { 7, 2 } << int(LocationStatus::Acquiring) << true << false;
}

// Providers that report through StatusChanged only, none of them described in a file.
void tst_LocationStatus::reportedStates()
{
    QFETCH(QList<int>, statuses);
    QFETCH(int, state);
    QFETCH(bool, enabled);
    QFETCH(bool, connected);

    LocationStatus status(m_directory);
    for (int i = 0; i < statuses.size(); ++i) {
        // Providers start after LocationStatus is built, with GetStatus answering 0 and no
        // provider file, so the signal below is the only way their status can arrive. Because
        // m_providers is empty here, provider i is Pi.
        DBusMock *provider = startProvider(0, false);
        QVERIFY(provider);
        QVERIFY(provider->emitSignal(providerPath(i), Geoclue, QStringLiteral("StatusChanged"), QStringLiteral("i"),
                                     { statuses.at(i) }));
    }
    // Each signal was sent before the reply to its EmitSignal call, so all are queued here now.
    QTRY_COMPARE(int(status.state()), state);
    // Checking again after a pause makes sure the expected state is where it settles, not a value
    // it only passed through.
    QTest::qWait(100);
    QCOMPARE(int(status.state()), state);
    QCOMPARE(status.enabled(), enabled);
    QCOMPARE(status.connected(), connected);
    QCOMPARE(status.path(), QStringLiteral("system_settings/connectivity/gps_and_location/enable_location"));
}

void tst_LocationStatus::describedProvidersAreAsked_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("described");
    QTest::addColumn<int>("state");

    // A failing GetStatus, and an answer from a provider with no file, are both expected to leave
    // the state at Off.
    QTest::newRow("available") << 3 << true << int(LocationStatus::Fix);
    QTest::newRow("acquiring") << 2 << true << int(LocationStatus::Acquiring);
    QTest::newRow("failing GetStatus") << -1 << true << int(LocationStatus::Off);
    QTest::newRow("not described") << 3 << false << int(LocationStatus::Off);
}

void tst_LocationStatus::describedProvidersAreAsked()
{
    QFETCH(int, answer);
    QFETCH(bool, described);
    QFETCH(int, state);

    DBusMock *provider = startProvider(answer, described);
    QVERIFY(provider);
    // Files that are no provider files, or describe nobody on the bus, are passed over.
    describe(QStringLiteral("absent.provider"), QStringLiteral("org.freedesktop.Geoclue.Providers.Absent"), providerPath(9));
    // The right service and path, but not a .provider file. In the "not described" row this is the
    // only description of P0, and GetStatus must still go uncalled.
    describe(QStringLiteral("p0.conf"), providerService(0), providerPath(0));

    LocationStatus status(m_directory);
    // A state other than Off proves the answer arrived, so waiting for it is enough.
    if (state != LocationStatus::Off) {
        QTRY_COMPARE(int(status.state()), state);
        return;
    }
    // The provider's GetStatus has been answered once it logged the call.
    QTRY_COMPARE(getStatusCalls(provider), described ? 1 : 0);
    // Off is also the starting state, so after the call is logged, a pause shows that the answer
    // did not move it.
    QTest::qWait(200);
    QCOMPARE(int(status.state()), state);
}

void tst_LocationStatus::providerLeavingTheBusIsForgotten()
{
    // Both providers have files, so their answers 2 and 3 give PartialFix once both have been
    // asked.
    QVERIFY(startProvider(2));
    QVERIFY(startProvider(3));
    LocationStatus status(m_directory);
    QTRY_COMPARE(status.state(), LocationStatus::PartialFix);

    QSignalSpy stateChanged(&status, &LocationStatus::stateChanged);
    QSignalSpy enabledChanged(&status, &LocationStatus::enabledChanged);
    QSignalSpy connectedChanged(&status, &LocationStatus::connectedChanged);
    // Stopping P1, the available provider, leaves only the acquiring one. The flags must not fire,
    // because enabled stays true and connected stays false.
    m_providers.back()->stop();
    QTRY_COMPARE(status.state(), LocationStatus::Acquiring);
    QCOMPARE(stateChanged.count(), 1);
    QCOMPARE(enabledChanged.count(), 0);
    QCOMPARE(connectedChanged.count(), 0);

    // With no provider left, enabled drops to false.
    m_providers.front()->stop();
    QTRY_COMPARE(status.state(), LocationStatus::Off);
    QCOMPARE(enabledChanged.count(), 1);
}

// One process that owns two described names and then reports a change under its unique name:
// one provider, whose latest status counts.
void tst_LocationStatus::providerWithTwoNamesCountsOnce()
{
    DBusMock *provider = startProvider(2);
    QVERIFY(provider);
    const QString secondName = QStringLiteral("org.freedesktop.Geoclue.Providers.Second");
    // ClaimName creates a BusName for its argument on the provider's own connection and keeps it
    // in a global list, so the second name stays owned after the call returns.
    QVERIFY(provider->addMethod(providerPath(0), QStringLiteral("org.freedesktop.Test"), QStringLiteral("ClaimName"),
                                QStringLiteral("s"), QString(),
                                QStringLiteral("globals().setdefault('names', []).append(dbus.service.BusName(args[0], self.connection))")));
    QDBusMessage claim = QDBusMessage::createMethodCall(providerService(0), providerPath(0),
                                                        QStringLiteral("org.freedesktop.Test"), QStringLiteral("ClaimName"));
    claim.setArguments({ secondName });
    // A synchronous call; a reply rather than an error shows the second name is now owned.
    QCOMPARE(QDBusConnection::sessionBus().call(claim).type(), QDBusMessage::ReplyMessage);
    // The second file points at the same object path, so GetStatus on both names is logged under
    // P0.
    describe(QStringLiteral("second.provider"), secondName, providerPath(0));

    LocationStatus status(m_directory);
    // Both names asked; the answers come before the signal below, from the same connection.
    QTRY_COMPARE(getStatusCalls(provider), 2);
    QTRY_COMPARE(status.state(), LocationStatus::Acquiring);

    // Fix rather than PartialFix shows that both names count as one provider, and that its latest
    // status, 3, replaces the earlier 2.
    QVERIFY(provider->emitSignal(providerPath(0), Geoclue, QStringLiteral("StatusChanged"), QStringLiteral("i"), { 3 }));
    QTRY_COMPARE(status.state(), LocationStatus::Fix);
    QTest::qWait(200);
    QCOMPARE(status.state(), LocationStatus::Fix);
}

// A QCoreApplication without a GUI gives the event loop that the D-Bus replies and QTRY_ waits
// need.
QTEST_GUILESS_MAIN(tst_LocationStatus)

#include "tst_locationstatus.moc"
