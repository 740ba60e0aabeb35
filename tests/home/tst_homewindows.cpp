/*
 * Exercises the shell's top-level windows against the reference QML shell: how the top menu reacts
 * to power-key signals on the system bus, the close, raise, lower and show sequence of the top
 * menu and events windows, translation loading in the events window, and the lock screen's
 * operator property. main builds one HomeApplication, and every test reaches it through the test
 * object. The stacking test swaps in its own message handler for a short time. It reads the
 * platform's warnings to learn when each stacking call happened relative to the window's
 * visibility.
 */
#include "apptranslator.h"
#include "dbusmock.h"
#include "eventswindow.h"
#include "homeapplication.h"
#include "homestartup.h"
#include "homewindow.h"
#include "lockscreen.h"
#include "mgconfitem.h"
#include "testenvironment.h"
#include "topmenuwindow.h"

#include <QQmlContext>
#include <QtTest>

namespace {

// Object path and interface of the power-key signal, which the mock emits and the top menu is
// expected to act on.
const QString McePath = QStringLiteral("/com/nokia/mce/signal");
const QString MceInterface = QStringLiteral("com.nokia.mce.signal");

// The offscreen platform cannot stack windows and says so on every raise() and lower(): the
// window's visibility at that moment shows the order of the operations.
QWindow *observedWindow = nullptr;
// Filled by recordStacking while observedWindow is set; each entry is the operation followed by
// the window's visibility at the moment the platform reported it.
QStringList stackingLog;

void recordStacking(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Only the platform's unsupported-operation notices count, and only while a window is
    // observed; every other message is dropped while this handler is installed.
    if (!observedWindow || !message.startsWith(QLatin1String("This plugin does not support")))
        return;
    // Any notice that does not mention raise is taken as a lower.
    const QString operation = message.contains(QLatin1String("raise")) ? QStringLiteral("raise") : QStringLiteral("lower");
    stackingLog.append(operation + (observedWindow->isVisible() ? QStringLiteral(" shown") : QStringLiteral(" hidden")));
}

int powerMenuRequests(const TopMenuWindow &topMenu)
{
    // Reads the powerMenuRequests property of the top menu's QML root as an int; toInt() gives 0
    // when the property is absent.
    return topMenu.window()->rootObject()->property("powerMenuRequests").toInt();
}

} // namespace

class tst_HomeWindows : public QObject
{
    Q_OBJECT

public:
    explicit tst_HomeWindows(HomeApplication *application)
        : m_application(application)
    {
    }

private slots:
    void powerKeyOpensTheMenuOnlyFromMce();
    void closeHidesAndRaiseShows_data();
    void closeHidesAndRaiseShows();
    void translationsLoadOncePerSource();
    void lockScreenOperatorIsEmptyWhenUnset();

private:
    HomeApplication *m_application;
};

void tst_HomeWindows::powerKeyOpensTheMenuOnlyFromMce()
{
    // The mock claims the service name on the system bus, so signals it emits come from the name's
    // owner.
    DBusMock mce(DBusMock::SystemBus);
    QVERIFY(mce.start(QStringLiteral("com.nokia.mce"), McePath, MceInterface));
    TopMenuWindow topMenu(m_application);
    QVERIFY(topMenu.window()->rootObject());
    QCOMPARE(topMenu.window()->category(), QStringLiteral("topmenu"));

    QVERIFY(mce.emitSignal(McePath, MceInterface, QStringLiteral("power_button_trigger"), QStringLiteral("s"),
                           { QStringLiteral("power-key-menu") }));
    // QTRY_COMPARE keeps the event loop running until the signal has been delivered, up to its
    // default timeout.
    QTRY_COMPARE(powerMenuRequests(topMenu), 1);

    // Any other text, and the right text from anyone but the owner of com.nokia.mce, is ignored.
    QVERIFY(mce.emitSignal(McePath, MceInterface, QStringLiteral("power_button_trigger"), QStringLiteral("s"),
                           { QStringLiteral("power-key-menu ") }));
    // gdbus emits from its own connection, which does not own the service name; the single-quoted
    // argument is gdbus's text form of a string, and a nonzero exit status fails the test here.
    QCOMPARE(TestEnvironment::run({ QStringLiteral("gdbus"), QStringLiteral("emit"), QStringLiteral("--system"),
                                    QStringLiteral("--object-path"), McePath, QStringLiteral("--signal"),
                                    MceInterface + QStringLiteral(".power_button_trigger"), QStringLiteral("'power-key-menu'") }),
             0);
    // A last genuine request, sent after the others, proves they have been seen and dropped.
    QVERIFY(mce.emitSignal(McePath, MceInterface, QStringLiteral("power_button_trigger"), QStringLiteral("s"),
                           { QStringLiteral("power-key-menu") }));
    QTRY_COMPARE(powerMenuRequests(topMenu), 2);
    // Waiting after the count reaches 2 gives any late delivery of the ignored signals a chance to
    // show up as a third request.
    QTest::qWait(100);
    QCOMPARE(powerMenuRequests(topMenu), 2);
}

void tst_HomeWindows::closeHidesAndRaiseShows_data()
{
    QTest::addColumn<bool>("events");
    QTest::newRow("top menu") << false;
    QTest::newRow("events") << true;
}

void tst_HomeWindows::closeHidesAndRaiseShows()
{
    QFETCH(bool, events);
    // Both window kinds are driven through the StackableWindow interface, so one body serves each
    // data row.
    std::unique_ptr<StackableWindow> owner;
    if (events)
        owner.reset(new EventsWindow);
    else
        owner.reset(new TopMenuWindow);
    HomeWindow *window = owner->window();
    QVERIFY(window->isVisible());
    // A freshly built window is already visible and full screen before any stacking call.
    QCOMPARE(window->windowState(), Qt::WindowFullScreen);

    observedWindow = window;
    stackingLog.clear();
    // Installed only around the five calls, so only their notices are logged, and the previous
    // handler is back before any check can fail.
    const QtMessageHandler previous = qInstallMessageHandler(recordStacking);
    owner->close();
    // Visibility is sampled between calls because the later calls change it.
    const bool hiddenAfterClose = !window->isVisible();
    owner->raise();
    const bool shownAfterRaise = window->isVisible();
    owner->lower();
    owner->close();
    // show() is the fifth call and logs nothing, so four entries are expected: one each for close,
    // raise, lower and the second close, which finds the window shown again after raise.
    owner->show();
    qInstallMessageHandler(previous);
    observedWindow = nullptr;

    QVERIFY(hiddenAfterClose);
    QVERIFY(shownAfterRaise);
    QVERIFY(window->isVisible());
    // close() lowers while still shown, then hides; raise() shows first, then raises.
    QCOMPARE(stackingLog, (QStringList { QStringLiteral("lower shown"), QStringLiteral("raise shown"),
                                         QStringLiteral("lower shown"), QStringLiteral("lower shown") }));
}

void tst_HomeWindows::translationsLoadOncePerSource()
{
    // Catalogues of two sources, one of them without its engineering-English file.
    const QString translations = QString::fromUtf8(qgetenv("QUILLET_DATA_DIR")) + QStringLiteral("/translations");
    // Precondition on the test data: the catalogue must be installed under the data directory
    // named by the environment.
    QVERIFY(QFile::exists(translations + QStringLiteral("/quillet-korvo-home-testsource_eng_en.qm")));

    EventsWindow events;
    QCOMPARE(events.window()->category(), QStringLiteral("events"));
    // The root's QML context must expose the EventsWindow itself as eventsWindowLoader; a missing
    // root compares as null and fails.
    QCOMPARE(events.window()->rootObject() ? qmlContext(events.window()->rootObject())->contextProperty(QStringLiteral("eventsWindowLoader")).value<QObject *>() : nullptr,
             static_cast<QObject *>(&events));

    events.loadTranslations(QStringLiteral("testsource"));
    QCOMPARE(qtTrId("quillet-korvo-home-testsource-greeting"), QStringLiteral("Hello from a source"));
    // One QTranslator child after the first load; the later steps compare against this count.
    const int translators = events.findChildren<QTranslator *>().size();
    QCOMPARE(translators, 1);

    events.loadTranslations(QStringLiteral("testsource"));
    // Loading the same source again adds no second translator.
    QCOMPARE(events.findChildren<QTranslator *>().size(), translators);

    // Missing catalogues install nothing, and are not looked for again.
    events.loadTranslations(QStringLiteral("missing"));
    events.loadTranslations(QStringLiteral("missing"));
    QCOMPARE(events.findChildren<QTranslator *>().size(), translators);

    QTest::ignoreMessage(QtWarningMsg, "EventsWindow: refusing translation source \"../testsource\"");
    // A source name with a parent-directory step is refused with the warning above and installs
    // nothing.
    events.loadTranslations(QStringLiteral("../testsource"));
    QCOMPARE(events.findChildren<QTranslator *>().size(), translators);
}

void tst_HomeWindows::lockScreenOperatorIsEmptyWhenUnset()
{
    // Clearing the setting first keeps the result independent of whatever an earlier run stored.
    MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/fake_operator")).unset();
    LockScreen lockScreen;
    QCOMPARE(lockScreen.window()->title(), QStringLiteral("Lock Screen"));
    QObject *root = lockScreen.window()->rootObject();
    QVERIFY(root);
    const QVariant fakeOperator = qmlContext(root)->contextProperty(QStringLiteral("fakeOperator"));
    // An unset setting still yields a QString-typed property rather than an invalid QVariant, and
    // its text is empty.
    QCOMPARE(fakeOperator.userType(), int(QMetaType::QString));
    QCOMPARE(fakeOperator.toString(), QString());
}

int main(int argc, char **argv)
{
    HomeStartup::addQmlDirectory(); // the reference shell of the build tree
    HomeApplication application(argc, argv, QString());
    HomeStartup(HomeStartup::Paths()).registerTypesBeforeOperator(); // the shell documents import the home module
    // The single application is shared by every test through this object.
    tst_HomeWindows test(&application);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_homewindows.moc"
