/*
 * Tests USBModeSelector against a mocked usb_moded daemon on the system bus and also by feeding it
 * states directly. initTestCase starts the mock once and registers three methods with canned
 * replies, and followsTheDaemon depends on that setup. That test reads the daemon's reported
 * modes, then emits state signals through emitState and watches the selector's window,
 * preparing-mode, notification and error signals. It ends by checking that setMode reaches the
 * mock as a set_mode call. fakedWithoutTheDaemon drives the selector through QuilletTesting
 * helpers and does not emit anything on the bus.
 */
#include "dbusmock.h"
#include "quillettesting.h"
#include "usbmoded.h"
#include "usbmodeselector.h"

#include <QtTest>

namespace {
// Object path and interface shared by every method registration and signal emission on the mock.
const QString Path = QStringLiteral("/com/meego/usb_moded");
const QString Interface = QStringLiteral("com.meego.usb_moded");
} // namespace

class tst_USBModeSelector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void followsTheDaemon();
    void fakedWithoutTheDaemon();

private:
    // Emits a one-string-argument signal (D-Bus signature "s") from the mock's object and returns
    // whether the emission succeeded.
    bool emitState(const char *signal, const QString &value)
    {
        return m_daemon.emitSignal(Path, Interface, QLatin1String(signal), "s", { value });
    }
    // One mock for the whole test object, so methods registered in initTestCase stay in place for
    // every later test function.
    DBusMock m_daemon { DBusMock::SystemBus };
};

void tst_USBModeSelector::initTestCase()
{
    QVERIFY(m_daemon.start("com.meego.usb_moded", Path, Interface));
    // The canned 'charging_only' reply is what followsTheDaemon expects as the current mode.
    QVERIFY(m_daemon.addMethod(Path, Interface, "mode_request", "", "s", "ret = 'charging_only'"));
    // The reply is one comma-and-blank separated string; the selector is expected to split it into
    // two trimmed entries.
    QVERIFY(m_daemon.addMethod(Path, Interface, "get_modes", "", "s", "ret = 'mtp_mode, developer_mode'"));
    // Echoes its argument back, so set_mode succeeds whatever mode is asked for.
    QVERIFY(m_daemon.addMethod(Path, Interface, "set_mode", "s", "s", "ret = args[0]"));
}

void tst_USBModeSelector::followsTheDaemon()
{
    USBModeSelector selector;
    UsbModed *daemon = selector.getUsbModed();
    // QTRY polls because the replies to the selector's calls arrive asynchronously.
    QTRY_COMPARE(daemon->currentMode(), QStringLiteral("charging_only"));
    QTRY_COMPARE(daemon->availableModes(), QStringList({ "mtp_mode", "developer_mode" }));

    QSignalSpy visible(&selector, &USBModeSelector::windowVisibleChanged);
    QSignalSpy notifications(&selector, &USBModeSelector::showNotification);
    QSignalSpy preparing(&selector, &USBModeSelector::preparingModeChanged);
    QSignalSpy errors(&selector, &USBModeSelector::showError);

    QVERIFY(emitState("sig_usb_state_ind", "USB connected dialog show"));
    QTRY_VERIFY(selector.windowVisible());
    QVERIFY(emitState("sig_usb_target_state_ind", "mtp_mode"));
    // The target state names mtp_mode, but the selector reports the shorter "mtp" as its preparing
    // mode.
    QTRY_COMPARE(selector.preparingMode(), QStringLiteral("mtp"));
    QVERIFY(emitState("sig_usb_state_ind", "mtp_mode"));
    QTRY_COMPARE(notifications.count(), 1);
    QCOMPARE(notifications.first().first().value<USBModeSelector::Notification>(), USBModeSelector::MTP);
    QVERIFY(!selector.windowVisible());
    QCOMPARE(selector.preparingMode(), QString());
    // Two changes: set to "mtp" by the target state, then cleared once the state reaches mtp_mode.
    QCOMPARE(preparing.count(), 2);
    QCOMPARE(preparing.at(1).first().toString(), QString());
    // Shown by the dialog state and hidden again by the mode state.
    QCOMPARE(visible.count(), 2);

    QVERIFY(emitState("sig_usb_state_error_ind", "mount_failed"));
    QTRY_COMPARE(errors.count(), 1);
    // The error string is passed to showError unchanged.
    QCOMPARE(errors.first().first().toString(), QStringLiteral("mount_failed"));

    QVERIFY(emitState("sig_usb_state_ind", "USB disconnected"));
    QTRY_COMPARE(notifications.count(), 2);
    QCOMPARE(notifications.last().first().value<USBModeSelector::Notification>(), USBModeSelector::Disconnected);

    // Earlier calls such as mode_request and get_modes would otherwise be first in the call list.
    QVERIFY(m_daemon.clearCalls(Path));
    selector.setMode("developer_mode");
    QTRY_VERIFY(!m_daemon.calls(Path).isEmpty());
    QCOMPARE(m_daemon.calls(Path).first().first, QStringLiteral("set_mode"));
    QCOMPARE(m_daemon.calls(Path).first().second, QVariantList({ "developer_mode" }));
}

void tst_USBModeSelector::fakedWithoutTheDaemon()
{
    USBModeSelector selector;
    QSignalSpy notifications(&selector, &USBModeSelector::showNotification);
    QuilletTesting::reportUsbState(&selector, "USB connected locked");
    QuilletTesting::reportUsbState(&selector, "host_mode");
    QuilletTesting::reportUsbState(&selector, "no_such_mode");
    // Plain QCOMPARE works because the reports are handled synchronously; the unknown
    // "no_such_mode" adds no notification, so only two are counted.
    QCOMPARE(notifications.count(), 2);
    QCOMPARE(notifications.at(0).first().value<USBModeSelector::Notification>(), USBModeSelector::Locked);
    QCOMPARE(notifications.at(1).first().value<USBModeSelector::Notification>(), USBModeSelector::Host);

    // Created after the state reports, so it counts only the preparing-mode report below.
    QSignalSpy preparing(&selector, &USBModeSelector::preparingModeChanged);
    QuilletTesting::reportUsbPreparingMode(&selector, "mtp");
    QCOMPARE(selector.preparingMode(), QStringLiteral("mtp"));
    QCOMPARE(preparing.count(), 1);
}

QTEST_GUILESS_MAIN(tst_USBModeSelector)
#include "tst_usbmodeselector.moc"
