// Bluetooth status and the adapter's first name, against a BlueZ stand-in on the system bus.
#include "bluetoothnameinitializer.h"
#include "bluetoothstatus.h"
#include "dbusmock.h"
#include "mgconfitem.h"
#include "testenvironment.h"

#include <BluezQt/Adapter>
#include <BluezQt/Device>
#include <BluezQt/Manager>

#include <QtTest>

#include <memory>

namespace {

// Both addresses are added to every adapter by addAdapter.
const QString Car = QStringLiteral("11:22:33:44:55:01");
const QString Watch = QStringLiteral("11:22:33:44:55:02");
// Key the name initializer reads, and sets once it has named the adapter.
const QString NameSetKey = QStringLiteral("/desktop/quillet-korvo-home/default_bluetooth_name_set");

QString adapterPath(const QString &adapter)
{
    return QStringLiteral("/org/bluez/") + adapter;
}

QString devicePath(const QString &adapter, const QString &address)
{
    // devicePath("hci0", Car) gives "/org/bluez/hci0/dev_11_22_33_44_55_01".
    return adapterPath(adapter) + QStringLiteral("/dev_") + QString(address).replace(QLatin1Char(':'), QLatin1Char('_'));
}

} // namespace

class tst_BluetoothStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void namesFollowConnectionsOnceRead();
    void powerOffWhileConnectedClears();
    void losingTheAdapterClears();
    void nameInitializer_data();
    void nameInitializer();

private:
    QDBusMessage bluezMockCall(const QString &method, const QVariantList &arguments);
    void setProperty(const QString &path, const QString &interface, const QString &name, const QVariant &value);
    QVariant property(const QString &path, const QString &interface, const QString &name);
    void addAdapter(const QString &adapter, const QString &name);

    std::unique_ptr<DBusMock> m_bluez;
    QSharedPointer<BluezQt::Manager> m_manager;
    // Adapter last added. It is emptied when losingTheAdapterClears removes the adapter, so the
    // next addAdapter skips the removal.
    QString m_adapter;
};

QDBusMessage tst_BluetoothStatus::bluezMockCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_bluez->service(), QStringLiteral("/"),
                                                       QStringLiteral("org.bluez.Mock"), method);
    call.setArguments(arguments);
    return m_bluez->connection().call(call);
}

void tst_BluetoothStatus::setProperty(const QString &path, const QString &interface, const QString &name,
                                      const QVariant &value)
{
    QDBusMessage set = QDBusMessage::createMethodCall(m_bluez->service(), path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    set << interface << name << QVariant::fromValue(QDBusVariant(value));
    QCOMPARE(m_bluez->connection().call(set).type(), QDBusMessage::ReplyMessage);
}

QVariant tst_BluetoothStatus::property(const QString &path, const QString &interface, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(m_bluez->service(), path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << name;
    // A failed Get has no reply arguments, so this yields an invalid QVariant.
    return m_bluez->connection().call(get).arguments().value(0).value<QDBusVariant>().variant();
}

// Replaces the current adapter by a new one, with the two devices.
void tst_BluetoothStatus::addAdapter(const QString &adapter, const QString &name)
{
    // Removing the adapter takes its devices with it, so Car and Watch can be added again under
    // the new one.
    if (!m_adapter.isEmpty())
        QCOMPARE(bluezMockCall(QStringLiteral("RemoveAdapterWithDevices"), { m_adapter }).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(bluezMockCall(QStringLiteral("AddAdapter"), { adapter, name }).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(bluezMockCall(QStringLiteral("AddDevice"), { adapter, Car, QStringLiteral("Car") }).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(bluezMockCall(QStringLiteral("AddDevice"), { adapter, Watch, QStringLiteral("Watch") }).type(), QDBusMessage::ReplyMessage);
    m_adapter = adapter;
    // initTestCase calls this before the manager exists, when there is nothing to wait for.
    // Afterwards the manager must move to the new adapter's path.
    if (m_manager)
        QTRY_VERIFY(m_manager->usableAdapter() && m_manager->usableAdapter()->ubi() == adapterPath(adapter));
}

void tst_BluetoothStatus::initTestCase()
{
    m_bluez.reset(new DBusMock(DBusMock::SystemBus));
    QVERIFY(m_bluez->startTemplate(TestEnvironment::harnessDirectory() + QStringLiteral("/bluez.py")));
    addAdapter(QStringLiteral("hci0"), QStringLiteral("Phone"));
    m_manager = BluetoothStatus::defaultManager();
    QTRY_VERIFY(m_manager->usableAdapter());
    // Watch is added last, so once it is known both devices are.
    QTRY_VERIFY(m_manager->deviceForAddress(Watch));
}

void tst_BluetoothStatus::cleanupTestCase()
{
    m_manager.reset();
}

void tst_BluetoothStatus::namesFollowConnectionsOnceRead()
{
    BluetoothStatus status;
    status.setUpdateInterval(100);
    QSignalSpy names(&status, &BluetoothStatus::connectedDeviceNamesChanged);
    QSignalSpy connected(&status, &BluetoothStatus::connectedChanged);
    QVERIFY(status.powered());
    QVERIFY(!status.connected());

    // Before the first read, changes are not announced.
    setProperty(devicePath(m_adapter, Car), QStringLiteral("org.bluez.Device1"), QStringLiteral("Connected"), true);
    // connectedChanged fires before any read, but connectedDeviceNamesChanged stays silent. The
    // call to connectedDeviceNames() below is the first read.
    QTRY_VERIFY(status.connected());
    QCOMPARE(connected.count(), 1);
    QCOMPARE(names.count(), 0);
    QCOMPARE(status.connectedDeviceNames(), QStringList { QStringLiteral("Car") });

    // Changes close together come as one.
    setProperty(devicePath(m_adapter, Watch), QStringLiteral("org.bluez.Device1"), QStringLiteral("Connected"), true);
    setProperty(devicePath(m_adapter, Car), QStringLiteral("org.bluez.Device1"), QStringLiteral("Alias"), QStringLiteral("Car kit"));
    // Connecting Watch and renaming Car, close together, give a single names signal. The 300 ms
    // wait, three update intervals, shows that no second signal follows.
    QTRY_COMPARE(names.count(), 1);
    QTest::qWait(300);
    QCOMPARE(names.count(), 1);
    QCOMPARE(status.connectedDeviceNames(), (QStringList { QStringLiteral("Car kit"), QStringLiteral("Watch") }));

    setProperty(devicePath(m_adapter, Car), QStringLiteral("org.bluez.Device1"), QStringLiteral("Connected"), false);
    setProperty(devicePath(m_adapter, Watch), QStringLiteral("org.bluez.Device1"), QStringLiteral("Connected"), false);
    QTRY_VERIFY(!status.connected());
    QVERIFY(status.connectedDeviceNames().isEmpty());
    // Both disconnects together add one more signal, for two in all.
    QCOMPARE(names.count(), 2);
}

void tst_BluetoothStatus::powerOffWhileConnectedClears()
{
    BluetoothStatus status;
    // Watch stays connected after this case; losingTheAdapterClears relies on it.
    setProperty(devicePath(m_adapter, Watch), QStringLiteral("org.bluez.Device1"), QStringLiteral("Connected"), true);
    QTRY_VERIFY(status.connected());
    QCOMPARE(status.connectedDeviceNames(), QStringList { QStringLiteral("Watch") });
    QSignalSpy names(&status, &BluetoothStatus::connectedDeviceNamesChanged);
    QSignalSpy connected(&status, &BluetoothStatus::connectedChanged);
    QSignalSpy powered(&status, &BluetoothStatus::poweredChanged);

    // Powering off clears connected and names together, each announced once.
    setProperty(adapterPath(m_adapter), QStringLiteral("org.bluez.Adapter1"), QStringLiteral("Powered"), false);
    QTRY_COMPARE(powered.count(), 1);
    QVERIFY(!status.powered());
    QVERIFY(!status.connected());
    QCOMPARE(connected.count(), 1);
    QVERIFY(status.connectedDeviceNames().isEmpty());
    QCOMPARE(names.count(), 1);

    setProperty(adapterPath(m_adapter), QStringLiteral("org.bluez.Adapter1"), QStringLiteral("Powered"), true);
    // Powering on again brings the still-connected Watch back.
    QTRY_VERIFY(status.connected());
    QTRY_COMPARE(status.connectedDeviceNames(), QStringList { QStringLiteral("Watch") });
}

void tst_BluetoothStatus::losingTheAdapterClears()
{
    BluetoothStatus status;
    QTRY_VERIFY(status.connected()); // the watch is still connected
    QCOMPARE(status.connectedDeviceNames(), QStringList { QStringLiteral("Watch") });
    QSignalSpy names(&status, &BluetoothStatus::connectedDeviceNamesChanged);
    QSignalSpy connected(&status, &BluetoothStatus::connectedChanged);

    // Removing the adapter also removes its devices.
    QCOMPARE(bluezMockCall(QStringLiteral("RemoveAdapterWithDevices"), { m_adapter }).type(), QDBusMessage::ReplyMessage);
    // Cleared so the next addAdapter does not try to remove it again.
    m_adapter.clear();
    QTRY_VERIFY(!m_manager->usableAdapter());
    QVERIFY(!status.connected());
    QCOMPARE(connected.count(), 1);
    QVERIFY(!status.powered());
    QVERIFY(status.connectedDeviceNames().isEmpty());
    QCOMPARE(names.count(), 1);
}

void tst_BluetoothStatus::nameInitializer_data()
{
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("adapterName");
    QTest::addColumn<bool>("keySet");
    QTest::addColumn<bool>("renameFails");
    QTest::addColumn<QString>("nameAfter");
    QTest::addColumn<bool>("done");

    // An unnamed adapter takes the vendor and product texts, newlines dropped, and the key is set.
    // A refused rename or an already named adapter leaves the key unset and the initializer alive.
    // A key set beforehand makes it finish without renaming.
    QTest::newRow("unnamed adapter is named") << "hci1" << "" << false << false << "Acme X1 Phone" << true;
    QTest::newRow("renaming fails: key left unset") << "hci2" << "" << false << true << "" << false;
    QTest::newRow("named adapter is left alone") << "hci3" << "Mine" << false << false << "Mine" << false;
    QTest::newRow("done before") << "hci4" << "" << true << false << "" << true;
}

void tst_BluetoothStatus::nameInitializer()
{
    QFETCH(QString, adapter);
    QFETCH(QString, adapterName);
    QFETCH(bool, keySet);
    QFETCH(bool, renameFails);
    QFETCH(QString, nameAfter);
    QFETCH(bool, done);

    // A scratch system root per adapter, holding the DMI vendor and product files the initializer
    // reads.
    const QString root = TestEnvironment::makeScratchDirectory(QStringLiteral("sys-") + adapter);
    QVERIFY(QDir().mkpath(root + QStringLiteral("/class/dmi/id")));
    for (const auto &[file, text] : { qMakePair(QStringLiteral("product_name"), QByteArray("X1 Phone\n")),
                                      qMakePair(QStringLiteral("sys_vendor"), QByteArray("Acme\n")) }) {
        QFile data(root + QStringLiteral("/class/dmi/id/") + file);
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write(text);
    }
    BluetoothNameInitializer::setSystemRoot(root);
    MGConfItem key(NameSetKey);
    // The key is either set or removed, depending on the row.
    if (keySet)
        key.set(true);
    else
        key.unset();

    // A fresh adapter replaces the previous one, so each row starts from its own Alias.
    addAdapter(adapter, adapterName);
    if (renameFails)
        QCOMPARE(m_bluez->mockCall(QStringLiteral("/"), QStringLiteral("RefuseAdapterProperty"), { adapter, QStringLiteral("Alias") }).type(),
                 QDBusMessage::ReplyMessage);

    QObject parent;
    // The QPointer turns null once the initializer deletes itself; that is how the test sees it
    // finish.
    QPointer<BluetoothNameInitializer> initializer = new BluetoothNameInitializer(m_manager, &parent);
    if (done)
        QTRY_VERIFY(!initializer);
    else
        QTest::qWait(500);
    QCOMPARE(bool(initializer), !done);
    if (!renameFails)
        QTRY_COMPARE(property(adapterPath(adapter), QStringLiteral("org.bluez.Adapter1"), QStringLiteral("Alias")).toString(), nameAfter);
    // The key ends true exactly when the initializer finished.
    QCOMPARE(key.value(false).toBool(), done);
    // A refused rename leaves the key with no value at all, not false.
    if (renameFails)
        QVERIFY(!key.value().isValid());
}

QTEST_MAIN(tst_BluetoothStatus)

#include "tst_bluetoothstatus.moc"
