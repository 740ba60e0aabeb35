// The reference shell of the Bluetooth UI program: the dialogs show outside text as plain
// text, answer through their signal, and the countdown keeps its contract.
#include "bluetoothuipaths.h"
#include "qmlpath.h"
#include "quickitems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

class tst_BluetoothUiShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pairingDialog();
    void incomingFileDialog();
    void countdown();

private:
    std::unique_ptr<QObject> create(const QString &document, const QVariantMap &properties);

    QQmlEngine m_engine;
};

void tst_BluetoothUiShell::initTestCase()
{
    QmlPath::append(BluetoothUiPaths::qmlDirectory());
}

std::unique_ptr<QObject> tst_BluetoothUiShell::create(const QString &document, const QVariantMap &properties)
{
    QQmlComponent component(&m_engine, QmlPath::to(document));
    if (!component.isReady())
        qWarning() << component.errorString();
    std::unique_ptr<QObject> object(component.beginCreate(m_engine.rootContext()));
    for (auto it = properties.cbegin(); object && it != properties.cend(); ++it)
        object->setProperty(it.key().toLatin1(), it.value());
    component.completeCreate();
    return object;
}

void tst_BluetoothUiShell::pairingDialog()
{
    const auto object = create(QStringLiteral("PairingWindow.qml"),
                               { { "address", "11:22:33:44:55:66" }, { "deviceName", "<b>Car</b> <img src=x>" },
                                 { "action", 1 }, { "requestId", 3 } });
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    QVERIFY(window);
    QVERIFY(window->inherits("SystemDialogWindow"));
    QCOMPARE(QuickItems::plainTextOf(window, "deviceName"), QStringLiteral("<b>Car</b> <img src=x>"));

    QSignalSpy answered(window, SIGNAL(answered(int, int, QString)));
    window->setProperty("enteredText", QStringLiteral("000123"));
    QMetaObject::invokeMethod(window, "accept");
    QCOMPARE(answered.count(), 1);
    QCOMPARE(answered.first(), (QVariantList { 3, 0, QStringLiteral("000123") }));
    QMetaObject::invokeMethod(window, "reject");
    QCOMPARE(answered.last(), (QVariantList { 3, 3, QString() }));
}

void tst_BluetoothUiShell::incomingFileDialog()
{
    const auto object = create(QStringLiteral("IncomingFileWindow.qml"),
                               { { "transferPath", "/t" }, { "fileName", "<i>../x</i>.txt" }, { "fileSize", 6e9 } });
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    QVERIFY(window);
    QCOMPARE(QuickItems::plainTextOf(window, "fileName"), QStringLiteral("<i>../x</i>.txt"));
    QCOMPARE(QuickItems::plainTextOf(window, "fileSize"), QStringLiteral("6.0 GB"));
}

void tst_BluetoothUiShell::countdown()
{
    const auto object = create(QStringLiteral("BluetoothRemorse.qml"), { { "seconds", 1 } });
    QVERIFY(object);
    QSignalSpy mask(object.get(), SIGNAL(mask(int, int, int, int)));
    QSignalSpy canceled(object.get(), SIGNAL(canceled()));
    QSignalSpy triggered(object.get(), SIGNAL(triggered()));

    QMetaObject::invokeMethod(object.get(), "execute");
    QCOMPARE(mask.count(), 1);
    QTRY_COMPARE(triggered.count(), 1);
    QCOMPARE(canceled.count(), 0);

    QMetaObject::invokeMethod(object.get(), "execute");
    QMetaObject::invokeMethod(object.get(), "cancel");
    QCOMPARE(canceled.count(), 1);
    QTest::qWait(1300);
    QCOMPARE(triggered.count(), 1);
}

QTEST_MAIN(tst_BluetoothUiShell)

#include "tst_bluetoothuishell.moc"
