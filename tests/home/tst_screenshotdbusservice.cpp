/*
 * Tests the screenshot D-Bus service end to end: each case calls saveScreenshot from a separate
 * gdbus or Python client process while this process serves the call, then checks the reply text,
 * the files on disk and the notifications recorded. initTestCase shows a 60×40 blue home window as
 * the thing to capture and builds a scratch tree with a home, a sibling whose path starts with the
 * home's, and a directory outside both. init unsets the policy key and clears the recorded
 * notifications before every case. Some cases replace the service with one built on other paths
 * and then rebuild it with the usual ones.
 */
#include "homeapplication.h"
#include "homewindow.h"
#include "mgconfitem.h"
#include "notificationrecorder.h"
#include "screenshotdbusservice.h"
#include "agenttesting.h"
#include "testenvironment.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <unistd.h>

namespace {

// The configuration key that init unsets before each case and policyDeniesBeforeThePathRules sets
// to false, to the string "true" and to the boolean true.
const QString PolicyKey = QStringLiteral("/velmora/policy/screenshot_enabled");

// One gdbus call's outcome; exitCode stays -1 unless TestEnvironment::run sets it.
struct Reply
{
    int exitCode = -1;
    QString output;
    // Success means exit code 0 and gdbus printing the empty tuple "()"; trimming drops the
    // trailing newline of that output.
    bool ok() const { return exitCode == 0 && output.trimmed() == QLatin1String("()"); }
};

QStringList gdbusSave(const QString &path)
{
    // The path is wrapped in single quotes so gdbus parses it as a string argument; an empty
    // QString gives '', the empty path the service fills in itself.
    return { QStringLiteral("gdbus"), QStringLiteral("call"), QStringLiteral("--session"),
             QStringLiteral("--dest"), QStringLiteral("org.tavimobile.quillet"),
             QStringLiteral("--object-path"), QStringLiteral("/org/tavimobile/quillet/screenshot"),
             QStringLiteral("--method"), QStringLiteral("org.tavimobile.quillet.saveScreenshot"),
             QStringLiteral("'%1'").arg(path) };
}

// Calls the service from another process while this one serves it.
Reply save(const QString &path, bool asNobody = false)
{
    QByteArray output;
    const QStringList command = asNobody ? TestEnvironment::asNobody(gdbusSave(path)) : gdbusSave(path);
    Reply reply;
    reply.exitCode = TestEnvironment::run(command, &output);
    reply.output = QString::fromUtf8(output);
    return reply;
}

// Calls saveScreenshot `count` times from a client process of its own, `arguments` giving each
// call's arguments as a Python expression of `i`; the answers counted by kind ("ok" or the error).
QJsonObject flood(int count, const QString &arguments, bool oneByOne = false)
{
    // The script gets the bus name, object path, interface, method, call count and the Python
    // expression for each call's arguments, in that order after the optional flag.
    QStringList command { QStringLiteral("/usr/bin/python3"), TestEnvironment::harnessDirectory() + "/floodcaller.py" };
    if (oneByOne)
        command << QStringLiteral("--one-by-one");
    command << QStringLiteral("org.tavimobile.quillet") << QStringLiteral("/org/tavimobile/quillet/screenshot")
            << QStringLiteral("org.tavimobile.quillet") << QStringLiteral("saveScreenshot") << QString::number(count)
            << arguments;
    QByteArray output;
    // On a failed run the client's output goes to the log and an empty tally is returned, so
    // total() gives 0 and the caller's count comparison fails.
    if (TestEnvironment::run(command, &output, 600000) != 0) {
        qWarning("%s", output.constData());
        return QJsonObject();
    }
    // The tally is the last line of the output, a JSON object mapping each kind of answer to its
    // count, for example {"ok": 40, "org.freedesktop.DBus.Error.LimitsExceeded": 4960}.
    const QByteArray tally = output.trimmed().split('\n').constLast();
    qInfo("answers: %s", tally.constData());
    return QJsonDocument::fromJson(tally).object();
}

// The kinds of answer beyond the expected ones.
QStringList unexpectedAnswers(const QJsonObject &tally, const QStringList &expected)
{
    // Removes every expected kind from the tally's keys; with expected {"ok"} and keys {"ok",
    // "org.freedesktop.DBus.Error.Failed"} the result is just the error name, and an empty list
    // means nothing else occurred.
    QStringList kinds = tally.keys();
    kinds.erase(std::remove_if(kinds.begin(), kinds.end(), [&expected](const QString &kind) { return expected.contains(kind); }),
                kinds.end());
    return kinds;
}

// An empty tally sums to 0.
int total(const QJsonObject &tally)
{
    int sum = 0;
    for (const QJsonValue &value : tally)
        sum += value.toInt();
    return sum;
}

QStringList entriesOf(const QString &directory)
{
    // Hidden and system entries are listed too, so a dotfile or special file written there still
    // changes the listing.
    return QDir(directory).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System | QDir::Hidden);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class tst_ScreenshotDBusService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void paths_data();
    void paths();
    void emptyPathsGetFreeNamesInTheCreatedPicturesDirectory();
    void failedCaptureIsAnError();
    void unprivilegedCallerIsDenied();
    void policyDeniesBeforeThePathRules();
    void picturesDirectoryOutsideHomeIsRefused();
    void floodIsServedInTurnFromABoundedQueue();
    void directorySwappedForALinkWritesNothingOutsideHome();

private:
    void checkCapturedNotification();

    // The scratch directory holding home/user, home/user2 and outside.
    QString m_root;
    QString m_home;
    QString m_pictures;
    QString m_outside;
    // Destroyed before each replacement is built, so the old object path is free again when the
    // new service registers.
    std::unique_ptr<ScreenshotDBusService> m_service;
    NotificationRecorder m_notifications;
};

void tst_ScreenshotDBusService::initTestCase()
{
    // The unprivileged case runs its client as another user, which needs root to start.
    QVERIFY2(getuid() == 0, "the privilege check passes root callers and is tested with setpriv");
    HomeWindow *window = HomeApplication::instance()->mainWindowInstance();
    // Every written screenshot is compared against this 60×40 size.
    window->setGeometry(0, 0, 60, 40);
    window->setColor(Qt::blue);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // A home of its own, with a sibling whose name it prefixes and a directory outside both.
    m_root = TestEnvironment::makeScratchDirectory(QStringLiteral("screenshots"));
    m_home = m_root + QStringLiteral("/home/user");
    m_pictures = m_home + QStringLiteral("/Pictures");
    m_outside = m_root + QStringLiteral("/outside");
    QVERIFY(QDir().mkpath(m_home));
    // home/user2 begins with the home path as plain text, so the "sibling home" row checks that a
    // path there is still refused.
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/home/user2")));
    QVERIFY(QDir().mkpath(m_outside));

    ScreenshotDBusService::Paths paths;
    paths.homeDirectory = m_home;
    paths.picturesDirectory = m_pictures;
    m_service.reset();
    m_service.reset(new ScreenshotDBusService(nullptr, paths));
}

void tst_ScreenshotDBusService::init()
{
    MGConfItem(PolicyKey).unset();
    m_notifications.clear();
}

void tst_ScreenshotDBusService::paths_data()
{
    // Besides "~", "@" stands for the outside directory; "~2" expands to the sibling home.
    QTest::addColumn<QString>("path");    // "~" stands for the home directory
    QTest::addColumn<QString>("written"); // the file expected on disk, empty for a refusal
    QTest::addColumn<QString>("reason");  // the refusal's reason

    const QString suffix = QStringLiteral(".png/.jpg suffix not included");
    const QString hidden = QStringLiteral("path includes hidden part or '..'");
    const QString home = QStringLiteral("path must be under home directory");
    const QString exists = QStringLiteral("File exists");

    QTest::newRow("png in home") << "~/shot.png" << "~/shot.png" << "";
    QTest::newRow("jpg in a subdirectory") << "~/sub/shot.jpg" << "~/sub/shot.jpg" << "";
    // The doubled slash is accepted and the file lands as if written with one slash.
    QTest::newRow("empty component") << "~//double.png" << "~/double.png" << "";
    // A relative name is placed in the pictures directory, not resolved against the working
    // directory.
    QTest::newRow("relative name goes to pictures") << "relative.png" << "~/Pictures/relative.png" << "";
    QTest::newRow("upper-case suffix") << "~/shot2.PNG" << "" << suffix;
    QTest::newRow("no suffix") << "~/shot2" << "" << suffix;
    QTest::newRow("hidden directory") << "~/.cache/shot.png" << "" << hidden;
    QTest::newRow("dot-dot") << "~/sub/../shot3.png" << "" << hidden;
    QTest::newRow("dot") << "~/./shot3.png" << "" << hidden;
    QTest::newRow("relative dot-dot") << "../shot3.png" << "" << hidden;
    QTest::newRow("outside home") << "@/shot.png" << "" << home;
    QTest::newRow("sibling home") << "~2/shot.png" << "" << home;
    QTest::newRow("linked directory leading out") << "~/out/shot.png" << "" << home;
    // Links are not followed at all: a link inside home may be swapped between check and write.
    QTest::newRow("linked directory inside home") << "~/in/shot.png" << "" << home;
    QTest::newRow("missing directory") << "~/missing/shot.png" << "" << home;
    QTest::newRow("existing file") << "~/existing.png" << "" << exists;
    QTest::newRow("dangling link") << "~/dangling.png" << "" << exists;
    // 5000 characters in the file name alone.
    QTest::newRow("too long") << "~/" + QString(5000, QLatin1Char('a')) + ".png" << "" << "path too long";
}

void tst_ScreenshotDBusService::paths()
{
    QFETCH(QString, path);
    QFETCH(QString, written);
    QFETCH(QString, reason);
    // Plain text replacement: "~2/shot.png" becomes <root>/home/user2/shot.png and "@/shot.png"
    // becomes <root>/outside/shot.png.
    const auto expand = [this](QString text) {
        return text.replace(QLatin1Char('~'), m_home).replace(QLatin1Char('@'), m_outside);
    };

    // The fixture is rebuilt for every row; a link that already exists makes QFile::link fail,
    // which leaves the earlier one in place.
    QVERIFY(QDir().mkpath(m_home + QStringLiteral("/sub")));
    QVERIFY(QDir().mkpath(m_pictures));
    writeFile(m_home + QStringLiteral("/existing.png"), "keep");
    QFile::link(m_outside, m_home + QStringLiteral("/out"));
    QFile::link(m_home + QStringLiteral("/sub"), m_home + QStringLiteral("/in"));
    // A link to a file that does not exist, so only a check on the link itself, not its target,
    // finds something in the way.
    QFile::link(m_outside + QStringLiteral("/target.png"), m_home + QStringLiteral("/dangling.png"));
    // Snapshot taken after the links exist, so only what the call writes can change it.
    const QStringList outsideBefore = QDir(m_outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    const Reply reply = save(expand(path));
    if (reason.isEmpty()) {
        QVERIFY2(reply.ok(), qPrintable(reply.output));
        const QImage image(expand(written));
        QCOMPARE(image.size(), QSize(60, 40));
        // Removing the file keeps later rows from meeting it as an existing file.
        QVERIFY(QFile::remove(expand(written)));
        checkCapturedNotification();
    } else {
        QVERIFY(reply.exitCode != 0);
        const QString error = QStringLiteral("org.freedesktop.DBus.Error.Failed: File path for screenshot not accepted: ");
        QVERIFY2(reply.output.contains(error + reason), qPrintable(reply.output));
        QVERIFY(m_notifications.published.isEmpty());
    }
    // Nothing was written anywhere else: outside home, through the links, over the old file.
    QCOMPARE(QDir(m_outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), outsideBefore);
    QVERIFY(!QFileInfo::exists(m_home + QStringLiteral("2/shot.png")));
    QFile existing(m_home + QStringLiteral("/existing.png"));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("keep"));
    // A relative name must never end up in the test's working directory.
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + QStringLiteral("/relative.png")));
}

void tst_ScreenshotDBusService::emptyPathsGetFreeNamesInTheCreatedPicturesDirectory()
{
    // Removed so the first save also has to create the pictures directory.
    QDir(m_pictures).removeRecursively();
    const QDateTime second(QDate(2026, 3, 4), QTime(17, 5, 6));
    // Both saves see the same second: the first gets the plain timestamp name and the second
    // collides and gets the "_1" suffix.
    m_service->setClock([second] { return second; });

    const Reply first = save(QString());
    QVERIFY2(first.ok(), qPrintable(first.output));
    const Reply again = save(QString());
    QVERIFY2(again.ok(), qPrintable(again.output));
    // The real clock is restored before any check, so a failing comparison cannot leave later
    // cases with the fixed time.
    m_service->setClock([] { return QDateTime::currentDateTime(); });

    QCOMPARE(QDir(m_pictures).entryList(QDir::Files, QDir::Name),
             QStringList({ "20260304170506.png", "20260304170506_1.png" }));
    QCOMPARE(m_notifications.published.size(), 2);

    // With the real clock: fourteen digits of the local date and time.
    QDir(m_pictures).removeRecursively();
    QVERIFY(save(QString()).ok());
    const QStringList names = QDir(m_pictures).entryList(QDir::Files);
    QCOMPARE(names.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{14}\\.png$")).match(names.first()).hasMatch(), qPrintable(names.first()));
    // A 60-second window allows for the time between the save and this check.
    QVERIFY(qAbs(QDateTime::fromString(names.first().left(14), QStringLiteral("yyyyMMddhhmmss"))
                     .secsTo(QDateTime::currentDateTime())) < 60);
}

void tst_ScreenshotDBusService::failedCaptureIsAnError()
{
    // A hidden home window has nothing to grab.
    HomeWindow *window = HomeApplication::instance()->mainWindowInstance();
    // The call is made while the window is hidden; the window is shown again before any check, so
    // later cases still have something to capture.
    window->hide();
    const Reply reply = save(m_home + QStringLiteral("/hidden-window.png"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QVERIFY(reply.exitCode != 0);
    QVERIFY2(reply.output.contains(QStringLiteral("org.freedesktop.DBus.Error.Failed: Screenshot could not be saved")),
             qPrintable(reply.output));
    QVERIFY(!QFileInfo::exists(m_home + QStringLiteral("/hidden-window.png")));
    QVERIFY(m_notifications.published.isEmpty());
}

void tst_ScreenshotDBusService::unprivilegedCallerIsDenied()
{
    const Reply reply = save(m_home + QStringLiteral("/nobody.png"), true);
    QVERIFY(reply.exitCode != 0);
    QVERIFY2(QRegularExpression(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied: PID \\d+ is not in privileged group"))
                 .match(reply.output).hasMatch(),
             qPrintable(reply.output));
    QVERIFY(!QFileInfo::exists(m_home + QStringLiteral("/nobody.png")));

    // A denied caller still produces one warning notification: transient, with urgency 2.
    QCOMPARE(m_notifications.published.size(), 1);
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_ICON).toString(), QStringLiteral("icon-system-warning"));
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_TRANSIENT).toBool(), true);
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_URGENCY).toInt(), 2);
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_PREVIEW_BODY).toString(),
             QStringLiteral("Screenshot denied due to security policy"));
}

void tst_ScreenshotDBusService::policyDeniesBeforeThePathRules()
{
    MGConfItem policy(PolicyKey);
    // Both boolean false and the string "true" deny; only the boolean true set after the loop lets
    // the save through.
    for (const QVariant &value : { QVariant(false), QVariant(QStringLiteral("true")) }) {
        policy.set(value);
        m_notifications.clear();
        // A path that every rule would refuse: the policy answers first.
        QTest::ignoreMessage(QtWarningMsg, "Screenshot requested over D-Bus but policy disallowed");
        // Outside home, hidden and without a suffix, so a path rule would refuse it too; the
        // AccessDenied policy error shows the policy was checked first.
        const Reply reply = save(QStringLiteral("/etc/.shot"));
        QVERIFY(reply.exitCode != 0);
        QVERIFY2(reply.output.contains(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied: Screenshot not allowed by policy")),
                 qPrintable(reply.output));
        QCOMPARE(m_notifications.published.size(), 1);
        QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_ICON).toString(), QStringLiteral("icon-system-warning"));
    }

    policy.set(true);
    m_notifications.clear();
    QVERIFY(save(m_home + QStringLiteral("/allowed.png")).ok());
    QVERIFY(QFileInfo::exists(m_home + QStringLiteral("/allowed.png")));
}

void tst_ScreenshotDBusService::picturesDirectoryOutsideHomeIsRefused()
{
    ScreenshotDBusService::Paths paths;
    paths.homeDirectory = m_home;
    paths.picturesDirectory = m_outside + QStringLiteral("/Pictures");
    m_service.reset(); // its object path goes with it
    m_service.reset(new ScreenshotDBusService(nullptr, paths));

    // Both an empty path and a relative name resolve into the pictures directory, which here lies
    // outside home.
    for (const QString &path : { QString(), QStringLiteral("relative.png") }) {
        const Reply reply = save(path);
        QVERIFY(reply.exitCode != 0);
        QVERIFY2(reply.output.contains(QStringLiteral(
                     "org.freedesktop.DBus.Error.Failed: File path for screenshot not accepted: path must be under home directory")),
                 qPrintable(reply.output));
    }
    // Not even the outside Pictures directory may have been created.
    QCOMPARE(entriesOf(m_outside), QStringList());

    // The usual service is rebuilt so later cases write into m_pictures again.
    paths.picturesDirectory = m_pictures;
    m_service.reset();
    m_service.reset(new ScreenshotDBusService(nullptr, paths));
}

void tst_ScreenshotDBusService::floodIsServedInTurnFromABoundedQueue()
{
    // Starts empty, so the file count below equals the number of "ok" answers.
    QDir(m_pictures).removeRecursively();
    // Each call comes while earlier ones wait for their capture: they queue up to the bound, the
    // rest are refused at once, and every one is answered.
    const QJsonObject tally = flood(5000, QStringLiteral("[dbus.String('flood%d.png' % i)]"));
    QCOMPARE(total(tally), 5000);
    QCOMPARE(unexpectedAnswers(tally, { "ok", "org.freedesktop.DBus.Error.LimitsExceeded" }), QStringList());
    const int written = tally.value("ok").toInt();
    // At least as many calls as the queue bound must have been served.
    QVERIFY(written >= ScreenshotDBusService::MaximumQueuedRequests);
    QCOMPARE(QDir(m_pictures).entryList(QDir::Files).size(), written);
    // The first call of the flood is among those served, as a full-size image.
    QCOMPARE(QImage(m_pictures + QStringLiteral("/flood0.png")).size(), QSize(60, 40));

    // And the service answers the next caller as ever.
    QVERIFY(save(QStringLiteral("after.png")).ok());
    QVERIFY(QFileInfo::exists(m_pictures + QStringLiteral("/after.png")));
}

void tst_ScreenshotDBusService::directorySwappedForALinkWritesNothingOutsideHome()
{
    const QString directory = m_home + QStringLiteral("/swapped");
    const QString aside = m_home + QStringLiteral("/swapped.real");
    QVERIFY(QDir().mkpath(directory));
    const QStringList outsideBefore = entriesOf(m_outside);

    // A process of the user turns the directory into a link leading out and back, as fast as it can.
    QProcess swapper;
    // The loop renames the real directory aside, puts a link to the outside directory in its
    // place, removes the link and moves the real directory back, again and again.
    swapper.start(QStringLiteral("/usr/bin/python3"),
                  { QStringLiteral("-c"),
                    QStringLiteral("import os, sys\n"
                                   "d, aside, outside = sys.argv[1:]\n"
                                   "while True:\n"
                                   "    os.rename(d, aside); os.symlink(outside, d)\n"
                                   "    os.unlink(d); os.rename(aside, d)\n"),
                    directory, aside, m_outside });
    QVERIFY(swapper.waitForStarted());
    // 200 calls, all into the directory being swapped, with --one-by-one passed to the caller
    // script.
    const QJsonObject tally = flood(200, QStringLiteral("[dbus.String('%1/shot%d.png' % i)]").arg(directory), true);
    swapper.kill();
    QVERIFY(swapper.waitForFinished());
    // The swapper can be killed mid-loop, leaving a link or nothing at the directory's name; the
    // real directory is then moved back before counting.
    if (QFileInfo(directory).isSymLink() || !QFileInfo::exists(directory)) {
        QFile::remove(directory);
        QVERIFY(QDir().rename(aside, directory));
    }

    QCOMPARE(total(tally), 200);
    // Failed answers are allowed here, for calls that met the link or an empty name.
    QCOMPARE(unexpectedAnswers(tally, { "ok", "org.freedesktop.DBus.Error.Failed" }), QStringList());
    QCOMPARE(entriesOf(m_outside), outsideBefore);
    // Each shot that was answered lies in the real directory, whatever its name was meanwhile.
    QVERIFY(tally.value("ok").toInt() > 0);
    // The file count must equal the "ok" count.
    QCOMPARE(QDir(directory).entryList(QDir::Files).size(), tally.value("ok").toInt());
}

// A successful save publishes exactly one notification under the system application name:
// information icon, transient, urgency 2, body "Screenshot captured".
void tst_ScreenshotDBusService::checkCapturedNotification()
{
    QCOMPARE(m_notifications.published.size(), 1);
    const NotificationRecorder::Published &captured = m_notifications.published.first();
    QCOMPARE(captured.appName, NotificationManager::instance()->systemApplicationName());
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_ICON).toString(), QStringLiteral("icon-lock-information"));
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_TRANSIENT).toBool(), true);
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_URGENCY).toInt(), 2);
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_PREVIEW_BODY).toString(), QStringLiteral("Screenshot captured"));
}

int main(int argc, char **argv)
{
    // The application exists before the test object, since initTestCase reaches its home window
    // through HomeApplication::instance().
    HomeApplication application(argc, argv, QString());
    // The home program's catalogue of the build tree, for the notification texts.
    QTranslator catalogue;
    AgentTesting::installHomeCatalogue(application, catalogue);
    tst_ScreenshotDBusService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenshotdbusservice.moc"
