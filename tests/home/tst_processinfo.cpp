#include "korvosysteminfo.h"
#include "launcheritem.h"
#include "messagecapture.h"
#include "processfixture.h"
#include "quilletcompositorwindow.h"
#include "quillettesting.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// An unopenable file, such as the cmdline of a process that is gone, reads as an empty array, so
// the wait in StandIn keeps polling until its timeout.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A real child process with the command line `arguments` (the first one is its argv[0]): bash
// replaces itself with a program that waits until it is killed.
class StandIn
{
public:
    // In the bash script the first extra argument becomes $0 and the rest "$@", and exec -a passes
    // $0 on as argv[0]; STANDIN_PROGRAM is a macro pasted into the single-quoted string when
    // compiling.
    explicit StandIn(const QStringList &arguments)
    {
        m_process.start(QStringLiteral("/bin/bash"),
                        QStringList { QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" '" STANDIN_PROGRAM "' \"$@\"") }
                            + arguments);
        // This waits only for bash itself; the exec inside bash is awaited by the cmdline loop
        // below.
        m_process.waitForStarted();
        // Until bash has replaced itself, the command line is still bash's.
        const QByteArray expected = arguments.join(QLatin1Char('\0')).toUtf8() + '\0';
        QElapsedTimer timer;
        timer.start();
        // /proc cmdline is NUL-separated with a trailing NUL, so { "a", "bc" } is expected as
        // "a\0bc\0"; the loop polls every 5 ms and after 10 s returns without reporting anything.
        while (readFile(path(QStringLiteral("cmdline"))) != expected && timer.elapsed() < 10000)
            QThread::msleep(5);
    }

    // Killing and waiting reaps the child, so afterwards its /proc directory is gone, which the
    // vanished-process checks rely on.
    ~StandIn()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    int pid() const { return int(m_process.processId()); }
    // For example /proc/1234/cmdline for file "cmdline" of pid 1234.
    QString path(const QString &file) const { return QStringLiteral("/proc/%1/%2").arg(pid()).arg(file); }

private:
    QProcess m_process;
};

// The real program behind the invoker wrapper and one of its options; used by the invoker score
// rows and as the mail process matched against launcher items.
const QStringList MailCommandLine { QStringLiteral("/usr/bin/invoker"), QStringLiteral("--type=qt5"),
                                    QStringLiteral("/usr/bin/korvo-mail") };

} // namespace

class tst_ProcessInfo : public QObject
{
    Q_OBJECT

private slots:
    void commandLineKeepsArgumentsLongerThanTwo();
    void commandMatchScore_data();
    void commandMatchScore();
    void matchingPidForCommand_data();
    void matchingPidForCommand();
    void matchingPidFromQml();
    void desktopEntryOfProcess_data();
    void desktopEntryOfProcess();
    void windowForLauncherItem_data();
    void windowForLauncherItem();
    void itemAcceptsInputMethod();
    void adjustOomScore_data();
    void adjustOomScore();
    void adjustOomScoreReportsUnusableFiles_data();
    void adjustOomScoreReportsUnusableFiles();
};

// The expectation shows argv[0] kept while "-s", "ab" and "" (two characters or fewer) are
// dropped, and "abc", "ünï" and the mailto option kept.
void tst_ProcessInfo::commandLineKeepsArgumentsLongerThanTwo()
{
    auto process = std::make_unique<StandIn>(QStringList { "/usr/bin/korvo-mail", "-s", "ab", "", "abc", "ünï",
                                                           "--open=mailto:x" });
    const ProcessInfo info;
    QCOMPARE(info.commandLineForPid(process->pid()),
             QStringList({ "/usr/bin/korvo-mail", "abc", "ünï", "--open=mailto:x" }));

    // The pid is saved before reset, since pid() asks the QProcess that reset destroys.
    const int vanished = process->pid();
    process.reset();
    QCOMPARE(info.commandLineForPid(vanished), QStringList());
    // A pid without a process gives -1, unlike a command with no matching word, which gives 0.
    QCOMPARE(info.commandMatchScore(vanished, QStringLiteral("/usr/bin/korvo-mail"), false), -1);
}

// The expected scores add up the lengths of matching words, e.g. "/opt/app/bin/viewer" gives 19
// and its file name "viewer" 6.
void tst_ProcessInfo::commandMatchScore_data()
{
    QTest::addColumn<QStringList>("commandLine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("ignoreInvoker");
    QTest::addColumn<int>("score");

    const QStringList viewer { "/opt/app/bin/viewer" };
    // 19 is the length of "/usr/bin/korvo-mail" alone; "invoker" and "--type=qt5" add nothing.
    QTest::newRow("invoker and option add nothing") << MailCommandLine << "invoker --type=qt5 /usr/bin/korvo-mail" << false << 19;
    QTest::newRow("invoker refused") << MailCommandLine << "invoker --type=qt5 /usr/bin/korvo-mail" << true << -1;
    QTest::newRow("invoker path refused") << MailCommandLine << "/usr/bin/invoker /usr/bin/korvo-mail" << true << -1;
    // 25 is the length of "/usr/share/notes/main.qml"; "velmora-qml" adds nothing.
    QTest::newRow("qml launcher skipped") << QStringList { "/usr/bin/velmora-qml", "/usr/share/notes/main.qml" }
                                          << "velmora-qml /usr/share/notes/main.qml" << false << 25;
    QTest::newRow("qml launcher refused") << QStringList { "/usr/bin/velmora-qml", "/usr/share/notes/main.qml" }
                                          << "/usr/bin/velmora-qml /usr/share/notes/main.qml" << true << -1;
    QTest::newRow("file name part") << viewer << "viewer" << false << 6;
    // "viewer" gives 6 and the full path 19, so 25; spaces, tabs and newlines all separate words.
    QTest::newRow("any white space") << viewer << " viewer\t/opt/app/bin/viewer\n" << false << 25;
    // "tool" matches the file name of "/usr/bin/tool" and the argument "tool", 4 + 4 = 8.
    QTest::newRow("once per matching argument") << QStringList { "/usr/bin/tool", "tool" } << "tool" << false << 8;
    QTest::newRow("three letters") << QStringList { "/opt/bin/app" } << "app" << false << 3;
    QTest::newRow("two-letter argument never matches") << QStringList { "/opt/bin/app", "ab" } << "app ab" << false << 3;
    QTest::newRow("option words skipped") << QStringList { "/opt/bin/app", "-verbose" } << "app -verbose" << false << 3;
    QTest::newRow("no word matches") << viewer << "/usr/bin/viewer2" << false << 0;
    QTest::newRow("empty command") << viewer << "" << false << 0;
}

// Each row starts one child with the row's command line; leaving scope kills and reaps it.
void tst_ProcessInfo::commandMatchScore()
{
    QFETCH(QStringList, commandLine);
    QFETCH(QString, command);
    QFETCH(bool, ignoreInvoker);
    QFETCH(int, score);

    StandIn process(commandLine);
    QCOMPARE(ProcessInfo().commandMatchScore(process.pid(), command, ignoreInvoker), score);
}

void tst_ProcessInfo::matchingPidForCommand_data()
{
    // Processes: "mail" runs the mail application, "compose" the same with a second argument,
    // "app" a program of three letters. A pids value names them: "[mail,compose]" is a list,
    // "mail" a single pid.
    QTest::addColumn<QString>("pids");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");

    // Both mail and compose score 19 on the bare program path, so the order of the list decides.
    QTest::newRow("equal scores: earlier wins") << "[mail,compose]" << "/usr/bin/korvo-mail" << "mail";
    QTest::newRow("equal scores: earlier wins, reversed") << "[compose,mail]" << "/usr/bin/korvo-mail" << "compose";
    // "draft.eml" adds 9 only for compose, which then outscores mail.
    QTest::newRow("highest score wins") << "[mail,compose]" << "/usr/bin/korvo-mail draft.eml" << "compose";
    QTest::newRow("empty list") << "[]" << "/usr/bin/korvo-mail" << "";
    QTest::newRow("nothing scores") << "[mail,compose]" << "/usr/bin/korvo-notes" << "";
    QTest::newRow("three letters win in a list") << "[mail,app]" << "app" << "app";
    // In a list, app's 3 beats mail's 0, but a single pid scoring 3 gives -1, as the launcher row
    // "command score of 3 is too low" also expects.
    QTest::newRow("three letters are too few alone") << "app" << "app" << "";
    QTest::newRow("single pid") << "mail" << "korvo-mail" << "mail";
    QTest::newRow("single pid, no match") << "mail" << "korvo-notes" << "";
    QTest::newRow("neither list nor number") << "text" << "korvo-mail" << "";
}

void tst_ProcessInfo::matchingPidForCommand()
{
    QFETCH(QString, pids);
    QFETCH(QString, command);
    QFETCH(QString, expected);

    StandIn mail({ "/usr/bin/korvo-mail" });
    StandIn compose({ "/usr/bin/korvo-mail", "draft.eml" });
    StandIn app({ "/opt/bin/app" });
    const QHash<QString, int> pidOf { { "mail", mail.pid() }, { "compose", compose.pid() }, { "app", app.pid() } };

    // "[]" becomes an empty list because empty parts are skipped; a known name becomes an int pid,
    // anything else stays the raw string.
    QVariant argument;
    if (pids.startsWith('[')) {
        QVariantList list;
        const QStringList names = pids.mid(1, pids.size() - 2).split(',', Qt::SkipEmptyParts);
        for (const QString &name : names)
            list.append(pidOf.value(name));
        argument = list;
    } else {
        argument = pidOf.contains(pids) ? QVariant(pidOf.value(pids)) : QVariant(pids);
    }
    KorvoSystemInfo info;
    // An empty expected name is not in pidOf, so value() yields -1 for "no pid".
    QCOMPARE(info.matchingPidForCommand(argument, command, false), pidOf.value(expected, -1));
}

void tst_ProcessInfo::matchingPidFromQml()
{
    // Both processes run the command, so among every process the one listed first wins: the
    // lower pid.
    const QString token = QStringLiteral("/usr/bin/standin-%1").arg(QCoreApplication::applicationPid());
    StandIn first({ token });
    StandIn second({ token });

    QJSEngine engine;
    KorvoSystemInfo info;
    // Without C++ ownership the JavaScript engine could delete this stack object when collecting
    // garbage.
    QQmlEngine::setObjectOwnership(&info, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty("info", engine.newQObject(&info));
    engine.globalObject().setProperty("first", first.pid());
    engine.globalObject().setProperty("second", second.pid());
    engine.globalObject().setProperty("token", token);

    // Both score the same, so the pid listed first wins even though it was started second.
    QCOMPARE(engine.evaluate("info.matchingPidForCommand([second, first], token, false)").toInt(), second.pid());
    QCOMPARE(engine.evaluate("info.matchingPidForCommand(first, token, false)").toInt(), first.pid());
    // undefined searches every process, and the lower pid is listed first.
    QCOMPARE(engine.evaluate("info.matchingPidForCommand(undefined, token, false)").toInt(),
             qMin(first.pid(), second.pid()));
    // With the invoker refused, a command starting with "invoker" matches nothing, as in the
    // "invoker refused" score row.
    QCOMPARE(engine.evaluate("info.matchingPidForCommand(undefined, 'invoker ' + token, true)").toInt(), -1);
}

void tst_ProcessInfo::desktopEntryOfProcess_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("desktopFile");
    QTest::addColumn<QString>("name");

    QTest::newRow("absolute program") << "/usr/bin/korvo-mail" << "korvo-mail.desktop" << "Mail";
    QTest::newRow("bare program") << "korvo-mail" << "korvo-mail.desktop" << "Mail";
    // broken.desktop has an Exec line for this program but no group, type or name, so it yields no
    // entry.
    QTest::newRow("invalid entry") << "/usr/bin/broken" << "" << "";
    QTest::newRow("no entry") << "/usr/bin/korvo-unknown" << "" << "";
}

void tst_ProcessInfo::desktopEntryOfProcess()
{
    QFETCH(QString, program);
    QFETCH(QString, desktopFile);
    QFETCH(QString, name);

    ProcessFixture fixture(QStringLiteral("entries"));
    fixture.addDesktopEntry("korvo-mail.desktop", "Name=Mail\nExec=/usr/bin/korvo-mail");
    QFile broken(fixture.applicationsDirectory() + "/broken.desktop");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("Exec=/usr/bin/broken\n"); // no group, no type, no name
    broken.close();

    StandIn process({ program, "--fullscreen" });
    // Desktop entries are looked up only in the fixture's applications directory, while processes
    // come from the real /proc.
    const ProcessInfo info(QStringLiteral("/proc"), fixture.applicationsDirectory());
    QCOMPARE(info.desktopFileForPid(process.pid()),
             desktopFile.isEmpty() ? QString() : fixture.applicationsDirectory() + '/' + desktopFile);
    // The desktop name is the entry's Name value, empty when no entry is found.
    QCOMPARE(KorvoSystemInfo(info).desktopNameForPid(process.pid()), name);
}

void tst_ProcessInfo::windowForLauncherItem_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("withSurface");
    QTest::addColumn<bool>("ofMailProcess");
    QTest::addColumn<bool>("matches");

    const QByteArray package = "X-apkd-packageName=com.example.viewer\nExec=/usr/bin/korvo-mail";
    const QByteArray packageFile = "X-apkd-apkfile=/data/app/com.example.viewer-3.apk\n"
                                   "Exec=apkd-launcher /data/app/com.example.viewer-3.apk com.example.viewer/com.example.viewer.Main";
    // The entry's package name alone decides, so the window needs no mail process.
    QTest::newRow("package name is the class") << package << "com.example.viewer" << true << false << true;
    QTest::newRow("package name, other class") << package << "com.example.other" << true << true << false;
    QTest::newRow("package name, no surface") << package << "" << false << true << false;
    // The package comes from the part before the slash in the Exec line's third word, so class
    // "com.example" is not enough.
    QTest::newRow("package of the command") << packageFile << "com.example.viewer" << true << false << true;
    QTest::newRow("package of the command, other class") << packageFile << "com.example" << true << false << false;
    // An Exec line of only two words has no third word to take the package from.
    QTest::newRow("package of a short command") << QByteArray("X-apkd-apkfile=/data/app/x.apk\nExec=apkd-launcher x")
                                                << "" << true << false << false;
    QTest::newRow("package of a command with an empty field")
        << QByteArray("X-apkd-apkfile=/data/app/x.apk\nExec=apkd-launcher x  /Main") << "" << true << false << false;
    QTest::newRow("command of the process") << QByteArray("Exec=invoker --type=qt5 /usr/bin/korvo-mail") << "" << true
                                            << true << true;
    QTest::newRow("command of another process") << QByteArray("Exec=/usr/bin/korvo-notes") << "" << true << true << false;
    // The mail process's trailing "qt5" argument scores 3 against this Exec, which is too few.
    QTest::newRow("command score of 3 is too low") << QByteArray("Exec=qt5") << "" << true << true << false;
    // A window with process id 0 has no process to match the Exec command against.
    QTest::newRow("window without a process") << QByteArray("Exec=/usr/bin/korvo-mail") << "" << true << false << false;
}

void tst_ProcessInfo::windowForLauncherItem()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, className);
    QFETCH(bool, withSurface);
    QFETCH(bool, ofMailProcess);
    QFETCH(bool, matches);

    ProcessFixture fixture(QStringLiteral("launcher"));
    LauncherItem item(fixture.addDesktopEntry("app.desktop", entry));
    // The extra "qt5" argument gives the "Exec=qt5" row a word that matches.
    StandIn mail(MailCommandLine + QStringList { "qt5" });
    QuilletTesting::WindowSpec description;
    description.processId = ofMailProcess ? mail.pid() : 0;
    description.className = className;
    description.withSurface = withSurface;
    QuilletCompositorWindow *window = QuilletTesting::addWindow(description);

    KorvoSystemInfo info;
    QCOMPARE(info.isWindowForLauncherItem(window, &item), matches);
    // A null window or a null launcher item never matches.
    QVERIFY(!info.isWindowForLauncherItem(nullptr, &item));
    QVERIFY(!info.isWindowForLauncherItem(window, nullptr));
    QuilletTesting::removeWindow(window);
}

void tst_ProcessInfo::itemAcceptsInputMethod()
{
    KorvoSystemInfo info;
    QVERIFY(!info.itemAcceptsInputMethod(nullptr));

    QQuickItem plain;
    QVERIFY(!info.itemAcceptsInputMethod(&plain));
    QQuickItem editor;
    editor.setFlag(QQuickItem::ItemAcceptsInputMethod);
    QVERIFY(info.itemAcceptsInputMethod(&editor));

    QuilletTesting::WindowSpec application;
    // Any pid other than our own counts as an application here, whether or not it exists.
    application.processId = 4711;
    QuilletTesting::WindowSpec own;
    own.processId = QCoreApplication::applicationPid();
    QuilletCompositorWindow *applicationWindow = QuilletTesting::addWindow(application);
    QuilletCompositorWindow *ownWindow = QuilletTesting::addWindow(own);
    QVERIFY(info.itemAcceptsInputMethod(applicationWindow));
    // A window of the home process itself does not take input method focus through this check.
    QVERIFY(!info.itemAcceptsInputMethod(ownWindow));
    QuilletTesting::removeWindow(applicationWindow);
    QuilletTesting::removeWindow(ownWindow);
}

void tst_ProcessInfo::adjustOomScore_data()
{
    // Scores below zero cannot be set up on a real process without CAP_SYS_RESOURCE, which
    // containers often drop: those rows use a stand-in process file system.
    QTest::addColumn<bool>("realProcess");
    QTest::addColumn<int>("initialScore");
    QTest::addColumn<bool>("clientTakesIt");
    QTest::addColumn<int>("finalScore");

    // When the client takes the score, it is sent over the surface and the file keeps its 0.
    QTest::newRow("the client sets it") << true << 0 << true << 0;
    QTest::newRow("written for the client") << true << 0 << false << 300;
    QTest::newRow("lowered for the client") << true << 700 << false << 300;
    // -50 is still rewritten to 300, while anything lower is left untouched.
    QTest::newRow("-50 rewritten") << false << -50 << false << 300;
    QTest::newRow("below -50 left alone") << false << -51 << false << -51;
    QTest::newRow("-1000 left alone") << false << -1000 << false << -1000;
}

void tst_ProcessInfo::adjustOomScore()
{
    QFETCH(bool, realProcess);
    QFETCH(int, initialScore);
    QFETCH(bool, clientTakesIt);
    QFETCH(int, finalScore);

    // Only our own child's score is ever written.
    std::unique_ptr<StandIn> child;
    ProcessFixture fixture(QStringLiteral("oom"));
    int pid;
    ProcessInfo processInfo;
    if (realProcess) {
        child = std::make_unique<StandIn>(QStringList { "/usr/bin/korvo-mail" });
        pid = child->pid();
    } else {
        pid = fixture.addProcess({ "/usr/bin/korvo-mail" });
        // The fixture's ProcessInfo points the score file at its own process tree instead of
        // /proc.
        processInfo = fixture.processInfo();
    }
    const QString scoreFile = processInfo.oomScoreFile(pid);
    {
        QFile file(scoreFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The trailing newline mirrors how the kernel presents the value.
        QVERIFY(file.write(QByteArray::number(initialScore) + '\n') > 0);
        QVERIFY(file.flush());
    }
    QuilletTesting::WindowSpec description;
    description.processId = pid;
    QuilletCompositorWindow *window = QuilletTesting::addWindow(description);
    TestSurface *surface = QuilletTesting::surfaceOf(window);
    // acceptsOps decides whether the score goes to the client or is written to the file.
    surface->acceptsOps = clientTakesIt;

    KorvoSystemInfo info(processInfo);
    info.adjustOOMScore(300, window);
    // Only one score is sent, and none when the client refuses it.
    QCOMPARE(surface->sentOomScores, clientTakesIt ? QList<int> { 300 } : QList<int>());
    QCOMPARE(readFile(scoreFile).trimmed().toInt(), finalScore);

    QObject notAWindow;
    // Neither a non-window object nor nullptr may change the file.
    info.adjustOOMScore(600, &notAWindow);
    info.adjustOOMScore(600, nullptr);
    QCOMPARE(readFile(scoreFile).trimmed().toInt(), finalScore);
    QuilletTesting::removeWindow(window);
}

void tst_ProcessInfo::adjustOomScoreReportsUnusableFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // a null array: no file
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QByteArray>("written");

    // With no file, nothing is written, so reading back gives a null array.
    QTest::newRow("vanished process") << QByteArray() << "Unable to open %1 for reading" << QByteArray();
    QTest::newRow("unparsable score") << QByteArray("abc\n") << "Failed to parse the oom score for %1, assuming '0'"
                                      << QByteArray("300");
    // An empty file fails to parse like text does; 0 is assumed and 300 written.
    QTest::newRow("empty file") << QByteArray("") << "Failed to parse the oom score for %1, assuming '0'"
                                << QByteArray("300");
    // Surrounding white space still parses, so no warning is printed.
    QTest::newRow("white space around the score") << QByteArray(" 12\n") << "" << QByteArray("300");
}

void tst_ProcessInfo::adjustOomScoreReportsUnusableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    QFETCH(QByteArray, written);

    ProcessFixture fixture(QStringLiteral("oom"));
    const int pid = fixture.addProcess({ "/usr/bin/korvo-mail" });
    // QByteArray("") is empty but not null, so the empty-file row still creates a file.
    if (!content.isNull())
        fixture.writeProcessFile(pid, "oom_score_adj", content);
    QuilletTesting::WindowSpec description;
    description.processId = pid;
    QuilletCompositorWindow *window = QuilletTesting::addWindow(description);
    // With the client refusing, the score must go through the file.
    QuilletTesting::surfaceOf(window)->acceptsOps = false;

    MessageCapture messages;
    KorvoSystemInfo(fixture.processInfo()).adjustOOMScore(300, window);
    const QString scoreFile = fixture.processInfo().oomScoreFile(pid);
    // The warning's %1 is the score file path, filled in once the path is known.
    QCOMPARE(messages.warnings(), warning.isEmpty() ? QStringList() : QStringList { warning.arg(scoreFile) });
    QCOMPARE(fixture.readProcessFile(pid, "oom_score_adj"), written);
    QuilletTesting::removeWindow(window);
}

QTEST_MAIN(tst_ProcessInfo)

#include "tst_processinfo.moc"
