/*
 * Tests the agent that answers the compositor's openUrlRequested signal, which carries a URL, its
 * default handler and all its handlers. The agent either starts a handler, publishes a transient
 * notification, or shows a dialog window that lists the handlers as model rows. initTestCase
 * writes scratch desktop entries and a mimeapps.list once and points ContentAction at them. Each
 * entry's Exec runs a shell recorder whose log launches() reads back. init clears those logs and
 * builds a fresh agent under a QAbstractItemModelTester, so each slot starts from no launches, no
 * notifications and no rows.
 */
#include "contentaction.h"
#include "homeapplication.h"
#include "homestartup.h"
#include "homewindow.h"
#include "messagecapture.h"
#include "notificationrecorder.h"
#include "openfileagent.h"
#include "qmlpath.h"
#include "quilletcompositor.h"
#include "quillettesting.h"
#include "agenttesting.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The directory looked in before the reference shell, for a broken dialog document.
} // namespace

// Scratch applications: each one's Exec runs a recorder that appends its arguments (one per line,
// after their count) to <application>.log, so a test sees exactly what a handler was given.
class tst_OpenFileAgent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutCompositor();
    void requests_data();
    void requests();
    void severalHandlersFillTheModel();
    void oneHandlerWithoutDefaultIsUsed();
    void dismissedDialogGoesAfterItsSignal();
    void brokenDialogUsesTheDefault();

private:
    void writeApplication(const QString &id, const QString &mimeTypes, const QString &name);
    QString writeFile(const QString &name, const QByteArray &content);
    // The argument lists the application was started with so far.
    QList<QStringList> launches(const QString &application);
    void request(const QUrl &url);

    QString m_directory;
    QString m_files;
    std::unique_ptr<OpenFileAgent> m_agent;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    NotificationRecorder m_notifications;
};

void tst_OpenFileAgent::initTestCase()
{
    m_directory = TestEnvironment::makeScratchDirectory(QStringLiteral("applications"));
    m_files = TestEnvironment::makeScratchDirectory(QStringLiteral("files"));
    QFile recorder(m_directory + QStringLiteral("/record"));
    QVERIFY(recorder.open(QIODevice::WriteOnly));
    // The recorder takes the application id as its first argument and shifts it off. It then
    // appends the count of the remaining arguments and each one on its own line. A launch with one
    // URL appends "1" and then the URL.
    recorder.write("#!/bin/sh\napp=$1\nshift\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> \""
                   + m_directory.toUtf8() + "/$app.log\"\n");
    recorder.close();
    // Exec runs the recorder directly, so it must be executable.
    QVERIFY(recorder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    writeApplication(QStringLiteral("textedit"), QStringLiteral("text/plain;"), QStringLiteral("Text editor"));
    // PNG has three handlers: gallery, photos and paint. JPEG has two, gallery and viewer.
    writeApplication(QStringLiteral("gallery"), QStringLiteral("image/png;image/jpeg;"), QStringLiteral("Gallery"));
    writeApplication(QStringLiteral("photos"), QStringLiteral("image/png;"), QStringLiteral("Photos"));
    writeApplication(QStringLiteral("paint"), QStringLiteral("image/png;"), QStringLiteral("Paint"));
    writeApplication(QStringLiteral("browser"), QStringLiteral("x-scheme-handler/https;"), QStringLiteral("Browser"));
    writeApplication(QStringLiteral("viewer"), QStringLiteral("image/jpeg;"), QStringLiteral("Viewer"));
    QFile mimeApps(m_directory + QStringLiteral("/mimeapps.list"));
    QVERIFY(mimeApps.open(QIODevice::WriteOnly));
    // photos becomes the PNG default. viewer is removed for JPEG, which leaves gallery as its only
    // handler.
    mimeApps.write("[Default Applications]\nimage/png=photos.desktop;\n[Removed Associations]\nimage/jpeg=viewer.desktop;\n");
    mimeApps.close();
    // Points the content action lookups at the scratch entries and mimeapps.list.
    ContentAction::Action::setLocations({ m_directory }, { m_directory + QStringLiteral("/mimeapps.list") });
}

void tst_OpenFileAgent::writeApplication(const QString &id, const QString &mimeTypes, const QString &name)
{
    QFile entry(m_directory + QLatin1Char('/') + id + QStringLiteral(".desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    // The quoted recorder path, then the id, then %u for the URL. Every launch is thus logged
    // under the entry's id.
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nIcon=icon-%2\nExec=\"%3/record\" %2 %u\nMimeType=%4\n")
                    .arg(name, id, m_directory, mimeTypes).toUtf8());
}

QString tst_OpenFileAgent::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_files + QLatin1Char('/') + name;
    QFile file(path);
    // When opening fails nothing is written, but the path is still returned.
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

QList<QStringList> tst_OpenFileAgent::launches(const QString &application)
{
    QFile log(m_directory + QLatin1Char('/') + application + QStringLiteral(".log"));
    QList<QStringList> result;
    if (!log.open(QIODevice::ReadOnly))
        return result;
    QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && !lines.first().isEmpty()) {
        const int count = lines.takeFirst().toInt();
        result.append(lines.mid(0, count));
        lines = lines.mid(count);
    }
    return result;
}

void tst_OpenFileAgent::init()
{
    m_notifications.clear();
    // Logs are removed so each test counts only its own launches.
    for (const QString &log : QDir(m_directory).entryList({ QStringLiteral("*.log") }))
        QFile::remove(m_directory + QLatin1Char('/') + log);
    // The compositor exists before the agent is built, except for withoutCompositor, which checks
    // an agent without one.
    if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("withoutCompositor"))
        QuilletTesting::compositor();
    m_agent.reset(new OpenFileAgent);
    m_tester.reset(new QAbstractItemModelTester(m_agent.get(), QAbstractItemModelTester::FailureReportingMode::QtTest));
}

void tst_OpenFileAgent::cleanup()
{
    // The tester watches the agent, so it goes first.
    m_tester.reset();
    m_agent.reset();
}

// As the compositor does: the handlers the content actions find.
void tst_OpenFileAgent::request(const QUrl &url)
{
    // Sends the default handler and the handler list that ContentAction finds for the URL, the way
    // the compositor does.
    emit QuilletCompositor::instance()->openUrlRequested(url, ContentAction::Action::defaultActionForUrl(url),
                                                        ContentAction::Action::actionsForUrl(url));
}

void tst_OpenFileAgent::withoutCompositor()
{
    QVERIFY(!QuilletCompositor::instance());
    QCOMPARE(m_agent->count(), 0);
}

void tst_OpenFileAgent::requests_data()
{
    QTest::addColumn<QString>("url");         // "file:" names a file below the scratch files
    QTest::addColumn<QByteArray>("content");  // of that file; null: no file
    QTest::addColumn<QString>("notification");
    QTest::addColumn<QString>("launched");    // application started, with the URL as one argument

    QTest::newRow("missing file") << "file:gone.txt" << QByteArray() << "File not found" << "";
    QTest::newRow("empty file with handlers") << "file:empty.txt" << QByteArray("") << "The file is empty" << "";
    QTest::newRow("unsupported type") << "file:data.bin" << QByteArray("\x00\x01\x02\xff", 4)
                                      << "No application opens files of type application/octet-stream" << "";
    QTest::newRow("unsupported scheme") << "gopher://example.org/x" << QByteArray() << "No application opens this kind of link" << "";
    // The shell characters in this name and in the next link must reach the handler unchanged, as
    // one argument.
    QTest::newRow("one handler, file") << "file:notes; rm -rf $HOME.txt" << QByteArray("hello\n") << "" << "textedit";
    QTest::newRow("one handler, link") << "https://example.org/a b?c=1;d=$(id)" << QByteArray() << "" << "browser";
    // With viewer removed, gallery is the only JPEG handler and is started directly without a
    // dialog.
    QTest::newRow("removed association") << "file:photo.jpg" << QByteArray("\xff\xd8\xff\xe0", 4) << "" << "gallery";
}

void tst_OpenFileAgent::requests()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, content);
    QFETCH(QString, notification);
    QFETCH(QString, launched);

    QUrl target(url);
    if (url.startsWith(QLatin1String("file:"))) {
        const QString name = url.mid(5);
        // Null content leaves the file unwritten, so the path does not exist. An empty but
        // non-null array writes an empty file.
        target = QUrl::fromLocalFile(content.isNull() ? m_files + QLatin1Char('/') + name : writeFile(name, content));
    }
    request(target);

    // No row opens the dialog: each ends in a notification, a direct launch or neither.
    QVERIFY(!m_agent->window());
    if (notification.isEmpty()) {
        QVERIFY(m_notifications.published.isEmpty());
    } else {
        QCOMPARE(m_notifications.published.size(), 1);
        QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_PREVIEW_SUMMARY).toString(), notification);
        QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_TRANSIENT).toBool(), true);
    }
    if (launched.isEmpty()) {
        // Gives a wrongly started handler time to write its log before all six logs are checked.
        QTest::qWait(300);
        for (const char *application : { "textedit", "gallery", "photos", "paint", "browser", "viewer" })
            QVERIFY2(launches(QLatin1String(application)).isEmpty(), application);
        return;
    }
    QTRY_COMPARE(launches(launched).size(), 1);
    QCOMPARE(launches(launched).first(), QStringList { target.toString() });
}

void tst_OpenFileAgent::severalHandlersFillTheModel()
{
    const QUrl image = QUrl::fromLocalFile(writeFile(QStringLiteral("picture.png"), QByteArray("\x89PNG\r\n\x1a\n", 8)));
    QSignalSpy countChanged(m_agent.get(), &OpenFileAgent::countChanged);
    QSignalSpy urlChanged(m_agent.get(), &OpenFileAgent::urlChanged);
    QSignalSpy removed(m_agent.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(m_agent.get(), &QAbstractItemModel::rowsInserted);

    request(image);
    // Three PNG handlers fill three rows, which open the dialog.
    QCOMPARE(m_agent->count(), 3);
    QCOMPARE(m_agent->url(), image);
    QCOMPARE(m_agent->displayName(), QStringLiteral("picture.png"));
    QVERIFY(m_agent->isFile());
    // The default from mimeapps.list first.
    QCOMPARE(m_agent->data(m_agent->index(0, 0), OpenFileAgent::ActionNameRole).toString(), QStringLiteral("Photos"));
    QCOMPARE(m_agent->data(m_agent->index(0, 0), OpenFileAgent::ActionIconRole).toString(), QStringLiteral("icon-photos"));
    QCOMPARE(m_agent->roleNames().value(OpenFileAgent::ActionNameRole), QByteArray("actionName"));
    // An unhandled role, an index past the last row and a second column are all invalid.
    QVERIFY(!m_agent->data(m_agent->index(0, 0), Qt::UserRole).isValid());
    QVERIFY(!m_agent->index(3, 0).isValid());
    QVERIFY(!m_agent->index(0, 1).isValid());
    QVERIFY(m_agent->window());
    QVERIFY(m_agent->window()->isVisible());
    QCOMPARE(m_agent->window()->rootObject()->property("shouldBeVisible").toBool(), true);
    QCOMPARE(countChanged.count(), 1);
    QCOMPARE(urlChanged.count(), 1);

    // The same URL again: no urlChanged, no countChanged, rows replaced.
    request(image);
    QCOMPARE(urlChanged.count(), 1);
    QCOMPARE(countChanged.count(), 1);
    QCOMPARE(removed.count(), 1);

    // open() outside the rows does nothing; inside, starts that handler.
    m_agent->open(-1);
    m_agent->open(3);
    // Row 2 is paint or gallery, whose order after the default is not fixed, so the two logs are
    // summed.
    m_agent->open(2);
    QTRY_COMPARE(launches(QStringLiteral("paint")).size() + launches(QStringLiteral("gallery")).size(), 1);
    QTest::qWait(300);
    QCOMPARE(launches(QStringLiteral("photos")).size() + launches(QStringLiteral("paint")).size()
                 + launches(QStringLiteral("gallery")).size(), 1);

    // A link with two handlers: three rows go, two come.
    writeApplication(QStringLiteral("reader"), QStringLiteral("x-scheme-handler/https;"), QStringLiteral("Reader"));
    removed.clear();
    inserted.clear();
    const QUrl link(QStringLiteral("https://example.org/"));
    // The entry is removed again right after the request, since the handlers are looked up only
    // then.
    request(link);
    QVERIFY(QFile::remove(m_directory + QStringLiteral("/reader.desktop")));
    QCOMPARE(removed.count(), 1);
    // rowsRemoved's last argument is the last row removed: 2, so rows 0 to 2 went. rowsInserted's
    // 1 means rows 0 and 1 came.
    QCOMPARE(removed.first().at(2).toInt(), 2);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(2).toInt(), 1);
    QCOMPARE(m_agent->count(), 2);
    QCOMPARE(countChanged.count(), 2);
    QCOMPARE(urlChanged.count(), 2);
    QCOMPARE(m_agent->displayName(), link.toString());
    QVERIFY(!m_agent->isFile());
}

void tst_OpenFileAgent::oneHandlerWithoutDefaultIsUsed()
{
    const QUrl text = QUrl::fromLocalFile(writeFile(QStringLiteral("plain.txt"), "words\n"));
    // No default and one handler: the agent starts textedit without a dialog.
    emit QuilletCompositor::instance()->openUrlRequested(text, ContentAction::Action(), ContentAction::Action::actionsForUrl(text));
    QTRY_COMPARE(launches(QStringLiteral("textedit")).size(), 1);
    QVERIFY(!m_agent->window());
}

// hidden() comes from the dialog itself: the window must outlive that signal.
void tst_OpenFileAgent::dismissedDialogGoesAfterItsSignal()
{
    request(QUrl::fromLocalFile(writeFile(QStringLiteral("picture.png"), QByteArray("\x89PNG\r\n\x1a\n", 8))));
    QPointer<HomeWindow> window = m_agent->window();
    QVERIFY(window);
    // After dismiss the window is hidden and the agent drops it at once. The object itself is
    // deleted later, once the event loop runs.
    QVERIFY(QMetaObject::invokeMethod(window->rootObject(), "dismiss"));
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QVERIFY(!m_agent->window());
    QTRY_VERIFY(!window);
}

void tst_OpenFileAgent::brokenDialogUsesTheDefault()
{
    // Written where it is looked up before the reference shell, so the agent loads the broken
    // document.
    const QString broken = AgentTesting::writeBrokenDocument(QStringLiteral("launcher/OpenFileDialog.qml"));
    QVERIFY(!broken.isEmpty());

    MessageCapture messages;
    request(QUrl::fromLocalFile(writeFile(QStringLiteral("picture.png"), QByteArray("\x89PNG\r\n\x1a\n", 8))));
    QVERIFY(!m_agent->window());
    // The load errors are logged, and the agent falls back to the PNG default, photos.
    QVERIFY(messages.contains(QStringLiteral("Errors while loading OpenFileDialog.qml:")));
    QTRY_COMPARE(launches(QStringLiteral("photos")).size(), 1);
    // Removed so that later runs load the working dialog.
    QVERIFY(QFile::remove(broken));
}

int main(int argc, char **argv)
{
    return AgentTesting::exec<tst_OpenFileAgent>(argc, argv);
}

#include "tst_openfileagent.moc"
