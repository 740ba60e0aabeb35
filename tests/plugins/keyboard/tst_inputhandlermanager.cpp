/*
 * Tests InputHandlerManager and KeyboardSupport. The first group checks where handler data lives
 * and how clearing it behaves, including when the data directory is a symlink. Another case checks
 * how QML handler items are created in their parent's QML context and deleted. A data-driven case
 * checks the single-character number test. initTestCase must run first, because it points
 * XDG_DATA_HOME at a scratch directory. Every later handlerDataDirectory() call then resolves
 * inside that scratch directory and never touches real user data.
 */
#include "inputhandlermanager.h"
#include "keyboardsupport.h"
#include "messagecapture.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <memory>

namespace {

// QVERIFY only returns from this helper, so a failed open still ends the test but leaves the
// caller running.
void writeFile(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("data");
}

} // namespace

class TestInputHandlerManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void isNumber_data();
    void isNumber();
    void createInstance();
    void clearHandlerData();
    void clearHandlerDataLeavesLinkTarget();

private:
    QString m_dataHome;
};

void TestInputHandlerManager::initTestCase()
{
    m_dataHome = TestEnvironment::makeScratchDirectory(QStringLiteral("data-home"));
    // The variable must be set before handlerDataDirectory() is first queried, because that call
    // resolves the directory as "<XDG_DATA_HOME>/xt9".
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome));
    QCOMPARE(InputHandlerManager::handlerDataDirectory(), m_dataHome + "/xt9");
}

void TestInputHandlerManager::isNumber_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("expected");

    // isNumber accepts exactly one character that Unicode classes as a number, so "42" is rejected
    // while a non-ASCII digit and a fraction sign are accepted.
    QTest::newRow("digit") << "7" << true;
    QTest::newRow("two digits") << "42" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letter") << "a" << false;
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0663)) << true;
    QTest::newRow("vulgar fraction") << QString(QChar(0x00BD)) << true;
}

void TestInputHandlerManager::isNumber()
{
    QFETCH(QString, input);
    QFETCH(bool, expected);
    QCOMPARE(KeyboardSupport().isNumber(input), expected);
}

void TestInputHandlerManager::createInstance()
{
    QQmlEngine engine;
    InputHandlerManager manager;

    QQmlComponent parentComponent(&engine);
    // The parent is created by QML so that it has a QML context. createInstance builds the item in
    // that context, and a plain QObject parent fails, as checked below.
    parentComponent.setData("import QtQuick 2.0\nItem { property int answer: 42 }", QUrl());
    std::unique_ptr<QObject> parent(parentComponent.create());
    QVERIFY(parent);

    QQmlComponent itemComponent(&engine);
    itemComponent.setData("import QtQuick 2.0\nItem { objectName: \"handler\" }", QUrl());
    QQuickItem *item = manager.createInstance(&itemComponent, parent.get());
    QVERIFY(item);
    QCOMPARE(item->objectName(), QStringLiteral("handler"));
    // The created item has no QObject parent, so it stays alive only until deleteInstance is
    // called.
    QCOMPARE(item->parent(), nullptr);
    QPointer<QQuickItem> guard(item);
    manager.deleteInstance(item);
    // The QPointer becomes null once deleteInstance has destroyed the item. Passing nullptr
    // afterwards must not crash.
    QVERIFY(!guard);
    manager.deleteInstance(nullptr);

    // An object that is no item is created and deleted again.
    QQmlComponent objectComponent(&engine);
    objectComponent.setData("import QtQml 2.0\nQtObject { }", QUrl());
    QTest::ignoreMessage(QtWarningMsg, "Cast to QQuickItem failed");
    // A component whose root is not a QQuickItem yields nullptr and logs the cast warning.
    QCOMPARE(manager.createInstance(&objectComponent, parent.get()), nullptr);

    // A parent outside QML has no context to create in.
    QObject plain;
    QTest::ignoreMessage(QtWarningMsg, "No qml context for component parent");
    QCOMPARE(manager.createInstance(&itemComponent, &plain), nullptr);
}

void TestInputHandlerManager::clearHandlerData()
{
    const QString directory = InputHandlerManager::handlerDataDirectory();
    // Nested directories and files check that clearing removes the whole tree, not just empty
    // folders.
    QVERIFY(QDir().mkpath(directory + "/en/deep"));
    writeFile(directory + "/en/deep/words.db");
    writeFile(directory + "/user.db");

    InputHandlerManager manager;
    manager.clearHandlerData();
    QVERIFY(!QFileInfo::exists(directory));

    // A missing directory is no failure.
    MessageCapture messages;
    manager.clearHandlerData();
    QVERIFY(messages.warnings().isEmpty());
}

void TestInputHandlerManager::clearHandlerDataLeavesLinkTarget()
{
    const QString target = TestEnvironment::makeScratchDirectory(QStringLiteral("precious"));
    QVERIFY(QDir().mkpath(target + "/sub"));
    writeFile(target + "/sub/keep.db");
    writeFile(target + "/keep.db");
    const QString directory = InputHandlerManager::handlerDataDirectory();
    // The handler data directory is made a symlink to another directory that holds files.
    QVERIFY(QFile::link(target, directory));

    InputHandlerManager().clearHandlerData();

    // Clearing removes the link itself but does not follow it into the target, so every file in
    // the target must survive.
    QVERIFY(!QFileInfo(directory).isSymLink());
    QVERIFY(!QFileInfo::exists(directory));
    QVERIFY(QFileInfo::exists(target + "/keep.db"));
    QVERIFY(QFileInfo::exists(target + "/sub/keep.db"));
}

QTEST_MAIN(TestInputHandlerManager)
#include "tst_inputhandlermanager.moc"
