/*
 * Checks that SystemDialogWindow publishes its category and dialog-background flag only when a
 * platform surface is created, fixes both once its QML component completes, and emits titleChanged
 * only for a new title. Windows are built from QML snippets by create(). A sink installed in
 * initTestCase records each published property as "NAME=value" in m_published, which init clears
 * before every test; cleanupTestCase removes the sink.
 */
#include "systemdialogwindow.h"
#include "windowpropertiestesting.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Records the window properties a window hands to the compositor, in order: "NAME=value".
class tst_SystemDialogWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void publishedOnSurfaceCreation_data();
    void publishedOnSurfaceCreation();
    void frozenAfterCompletion();
    void categorySignalsBeforeCompletion();
    void title();

private:
    // Wraps body in a SystemDialogWindow object from the test module; on failure it logs the QML
    // errors and returns null. The caller owns the window.
    std::unique_ptr<SystemDialogWindow> create(const QByteArray &body);

    QQmlEngine m_engine;
    QStringList m_published;
};

void tst_SystemDialogWindow::initTestCase()
{
    // Under a module of the test's own: the build tree's "Velmora.Quillet" is the plug-in, whose
    // copy of the class and of the window property helper are not this executable's.
    qmlRegisterType<SystemDialogWindow>("QuilletTest", 1, 0, "SystemDialogWindow");
    WindowPropertiesTesting::setSink([this](QWindow *, const QString &name, const QVariant &value) {
        // toString turns bools into "true" and "false", as the expected lists spell them.
        m_published.append(name + QLatin1Char('=') + value.toString());
    });
}

void tst_SystemDialogWindow::init()
{
    m_published.clear();
}

void tst_SystemDialogWindow::cleanupTestCase()
{
    WindowPropertiesTesting::setSink({});
}

std::unique_ptr<SystemDialogWindow> tst_SystemDialogWindow::create(const QByteArray &body)
{
    QQmlComponent component(&m_engine);
    component.setData("import QtQuick 2.0\nimport QuilletTest 1.0\nSystemDialogWindow {\n" + body + "\n}", QUrl());
    std::unique_ptr<SystemDialogWindow> window(qobject_cast<SystemDialogWindow *>(component.create()));
    if (!window)
        qWarning() << component.errors();
    return window;
}

void tst_SystemDialogWindow::publishedOnSurfaceCreation_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QStringList>("published");

    // Both properties are published in this order: category first, then the background flag.
    QTest::newRow("defaults") << QByteArray() << QStringList { "CATEGORY=dialog", "USE_DIALOG_BACKGROUND=false" };
    QTest::newRow("alarm with background") << QByteArray("category: SystemDialogWindow.Alarm; useDialogBackground: true")
                                           << QStringList { "CATEGORY=alarm", "USE_DIALOG_BACKGROUND=true" };
    QTest::newRow("call") << QByteArray("category: SystemDialogWindow.Call")
                          << QStringList { "CATEGORY=call", "USE_DIALOG_BACKGROUND=false" };
}

// Nothing is published before a platform surface exists; every new surface gets the values again.
void tst_SystemDialogWindow::publishedOnSurfaceCreation()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QStringList, published);

    std::unique_ptr<SystemDialogWindow> window = create(declaration);
    QVERIFY(window);
    // Creating the window alone publishes nothing.
    QVERIFY(m_published.isEmpty());

    window->show();
    // The values are published during show, before the window is exposed.
    QCOMPARE(m_published, published);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    m_published.clear();
    window->hide();
    // Destroying the surface publishes nothing; the next show creates a new surface and publishes
    // the same values again.
    window->destroy();
    QVERIFY(m_published.isEmpty());
    window->show();
    QCOMPARE(m_published, published);
}

void tst_SystemDialogWindow::frozenAfterCompletion()
{
    std::unique_ptr<SystemDialogWindow> window = create("property bool alarm: false\n"
                                                        "category: alarm ? SystemDialogWindow.Alarm : SystemDialogWindow.Call");
    QVERIFY(window);
    QSignalSpy categoryChanged(window.get(), &SystemDialogWindow::categoryChanged);
    // The binding would yield Alarm, but it is not re-evaluated after completion, so category
    // stays Call with no signal.
    window->setProperty("alarm", true);
    window->setUseDialogBackground(true);
    QCOMPARE(window->category(), SystemDialogWindow::Call);
    QVERIFY(categoryChanged.isEmpty());
    window->show();
    // The background change after completion is ignored too, so false is published.
    QCOMPARE(m_published, QStringList({ "CATEGORY=call", "USE_DIALOG_BACKGROUND=false" }));
}

void tst_SystemDialogWindow::categorySignalsBeforeCompletion()
{
    SystemDialogWindow window;
    window.classBegin();
    QSignalSpy categoryChanged(&window, &SystemDialogWindow::categoryChanged);
    // Between classBegin and componentComplete, each category change emits once.
    window.setCategory(SystemDialogWindow::Dialog);
    QCOMPARE(categoryChanged.count(), 1);
    window.setCategory(SystemDialogWindow::Alarm);
    QCOMPARE(categoryChanged.count(), 2);
    window.componentComplete();
    // After completion the setter is ignored: no signal, and the value stays Alarm.
    window.setCategory(SystemDialogWindow::Call);
    QCOMPARE(categoryChanged.count(), 2);
    QCOMPARE(window.category(), SystemDialogWindow::Alarm);
}

void tst_SystemDialogWindow::title()
{
    SystemDialogWindow window;
    QSignalSpy titleChanged(&window, &SystemDialogWindow::titleChanged);
    window.setTitle(QStringLiteral("Pairing"));
    QCOMPARE(titleChanged.count(), 1);
    // setTitle passes the title through to the underlying QWindow.
    QCOMPARE(window.QWindow::title(), QStringLiteral("Pairing"));
    // Setting the same title again emits nothing.
    window.setTitle(QStringLiteral("Pairing"));
    QCOMPARE(titleChanged.count(), 1);
}

QTEST_MAIN(tst_SystemDialogWindow)

#include "tst_systemdialogwindow.moc"
