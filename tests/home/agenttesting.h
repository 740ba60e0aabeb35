#ifndef AGENTTESTING_H
#define AGENTTESTING_H

#include "homeapplication.h"
#include "homestartup.h"
#include "qmlpath.h"
#include "testenvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

// Pieces the tests of the home program's agents share.
namespace AgentTesting {

// A QML directory that a test puts ahead of the reference shell, for broken or recording documents.
inline QString overrideDirectory()
{
    return TestEnvironment::scratchDirectory() + QStringLiteral("/qml-override");
}

// Puts a document that does not parse at `relativePath` below the override directory, in place
// of the reference shell's: its path, or an empty string when it could not be written.
inline QString writeBrokenDocument(const QString &relativePath)
{
    const QString path = overrideDirectory() + QLatin1Char('/') + relativePath;
    QFile file(path);
    const bool written = QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write("import QtQuick 2.6\nItem { this is not QML }\n") > 0;
    return written ? path : QString();
}

// The QML search path of an agent test: the override directory first, then the reference shell
// of the build tree.
inline void addQmlDirectories()
{
    QDir().mkpath(overrideDirectory());
    QmlPath::append(overrideDirectory());
    HomeStartup::addQmlDirectory();
}

// Installs the home program's catalogue of the build tree, for the texts of notifications and dialogs.
inline void installHomeCatalogue(QCoreApplication &application, QTranslator &catalogue)
{
    if (catalogue.load(QStringLiteral("quillet-korvo-home_eng_en"), qEnvironmentVariable("QUILLET_DATA_DIR") + QStringLiteral("/translations")))
        application.installTranslator(&catalogue);
}

// Runs an agent's test object inside a home application that finds the override directory, the
// reference shell and the home catalogue.
template <typename Test>
int exec(int argc, char **argv)
{
    addQmlDirectories();
    HomeApplication application(argc, argv, QString());
    QTranslator catalogue;
    installHomeCatalogue(application, catalogue);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// Sends a call to a stand-in on the system bus and waits for its string answer without blocking,
// so this process can answer the stand-in's own call to it meanwhile. "timeout" or "stand-in
// failed: ..." when there is none.
inline QString standInAnswer(const QDBusMessage &call)
{
    QDBusPendingCallWatcher watcher(QDBusConnection::systemBus().asyncCall(call));
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    if (!watcher.isFinished() && !finished.wait(10000))
        return QStringLiteral("timeout");
    const QDBusMessage reply = watcher.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("stand-in failed: ") + reply.errorMessage();
    return reply.arguments().value(0).toString();
}

} // namespace AgentTesting

#endif
