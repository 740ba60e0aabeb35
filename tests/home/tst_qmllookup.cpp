// The home program started from a directory that holds rogue copies of its shell documents while
// its own QML directory is missing: every document fails to load with its error message, and no
// rogue document runs.
#include "homeapplication.h"
#include "homestartup.h"
#include "homewindow.h"
#include "messagecapture.h"
#include "testenvironment.h"

#include <QtTest>

namespace {

const QStringList ShellDocuments { "main.qml", "compositor.qml", "system/StartupScreenBlanker.qml",
                                   "main/Desktop.qml", "main/ConnectionManager.qml", "launcher/LauncherView.qml",
                                   "lockscreen/LockScreen.qml", "topmenu/TopMenuWindow.qml",
                                   "eventsview/EventsWindow.qml" };

QString s_rogueDirectory;

void writeRogueDocuments(const QString &directory)
{
    for (const QString &name : ShellDocuments) {
        QDir(directory).mkpath(QFileInfo(name).path());
        QFile file(directory + '/' + name);
        if (file.open(QIODevice::WriteOnly))
            file.write("import QtQuick 2.6\nItem { Component.onCompleted: console.warn('rogue document ran') }\n");
    }
}

} // namespace

class tst_QmlLookup : public QObject
{
    Q_OBJECT

public:
    explicit tst_QmlLookup(HomeApplication *application)
        : m_application(application)
    {
    }

private slots:
    void missingDocumentsAreNotLoadedFromTheWorkingDirectory();

private:
    HomeApplication *m_application;
};

void tst_QmlLookup::missingDocumentsAreNotLoadedFromTheWorkingDirectory()
{
    QCOMPARE(QDir::currentPath(), s_rogueDirectory);
    const QString root = TestEnvironment::makeScratchDirectory("startup");
    HomeStartup::Paths paths;
    paths.noSwappingTasks = root + "/noswapping-tasks";
    paths.interactiveTasks = root + "/interactive-tasks";
    paths.qmlDirectory = root + "/missing-shell/";
    paths.homeDirectory = root; // no start-up wizard marker: the blanker is asked for too

    MessageCapture messages;
    HomeStartup::addQmlDirectory(paths);
    HomeStartup startup(paths);
    startup.run(m_application);
    QTest::qWait(100); // anything a document deferred

    QVERIFY(messages.contains("Not adding a missing QML directory"));
    for (const char *error : { "Errors while loading the compositor document", "Quillet: unable to load StartupScreenBlanker:",
                               "Errors while loading the home window document", "LauncherView: Errors while loading LauncherView.qml",
                               "LockScreen: Errors while loading LockScreen.qml", "TopMenuWindow: Errors while loading TopMenuWindow.qml",
                               "EventsWindow: Errors while loading EventsWindow.qml", "qmlRegisterSingletonType requires absolute URLs." }) {
        QVERIFY2(messages.contains(error), error);
    }
    QVERIFY2(!messages.contains("rogue document ran"), qPrintable(messages.warnings().join('\n')));
    QVERIFY(!startup.startupBlanker());
    QVERIFY(!m_application->mainWindowInstance()->rootObject());
}

int main(int argc, char **argv)
{
    // The working directory is set before the application and its engine exist, as when the
    // program is started there.
    s_rogueDirectory = TestEnvironment::makeScratchDirectory("rogue");
    writeRogueDocuments(s_rogueDirectory);
    QDir::setCurrent(s_rogueDirectory);
    HomeApplication application(argc, argv, QString());
    tst_QmlLookup test(&application);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qmllookup.moc"
