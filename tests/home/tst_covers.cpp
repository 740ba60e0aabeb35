/*
 * Tests three parts of the home program: CoverActionModel, which turns a window's cover-action
 * property into rows and triggers D-Bus calls on the window's application; CoverControl, which
 * broadcasts a cover status; and WindowCache, which finds and writes cached window images by
 * orientation and application id. initTestCase first checks the model with no compositor, then
 * builds the shared fixture: the test compositor, a mock application service on the session bus,
 * and a QML window whose red rectangle is the grab source. After each test, cleanup removes all
 * compositor windows, makes a fresh scratch cache directory and clears the mock's recorded calls,
 * so no test sees another's windows, images or calls.
 */
#include "coveractionmodel.h"
#include "covercontrol.h"
#include "dbusmock.h"
#include "messagecapture.h"
#include "quilletcompositor.h"
#include "quilletcompositorwindow.h"
#include "quillettesting.h"
#include "testenvironment.h"
#include "windowcache.h"

#include <QAbstractItemModelTester>
#include <QDBusConnection>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Window property the model reads: four lines per action (service, method, argument, icon URL) and
// then one background line, so a well-formed value has 4n+1 lines.
const QString CoverActionProperty = QStringLiteral("_APP_COVER_ACTION");
const QString AppService = QStringLiteral("com.example.app");
const QString AppPath = QStringLiteral("/com/example/app");
// One action that calls nextTrack on the mock service with argument 3, then background "1": five
// lines in all.
const QString NextTrack = QStringLiteral("com.example.app\nnextTrack\n3\nimage://theme/icon-next\n1");

using Calls = QList<QPair<QString, QVariantList>>;

// Adds a window for the given pid through QuilletTesting; an invalid coverActions leaves the
// property off the window.
QuilletCompositorWindow *openWindow(qint64 pid, const QVariant &coverActions = QVariant())
{
    QuilletTesting::WindowSpec description;
    description.processId = pid;
    if (coverActions.isValid())
        description.windowProperties.insert(CoverActionProperty, coverActions);
    return QuilletTesting::addWindow(description);
}

// The warning about a malformed value, as QML reports it for a model created outside a document.
QString expectedBadAction(const QString &value)
{
    // A non-empty value gets a space before the location text and an empty one does not, which
    // gives "Bad action: (void CoverActionModel::update())" for the empty-value row.
    return QStringLiteral("<Unknown File>: QML CoverActionModel: Bad action: %1(void CoverActionModel::update())")
        .arg(value.isEmpty() ? QString() : value + ' ');
}

// Returns 0 when stat fails, so a missing file always compares unequal to an existing file's
// inode.
ino_t inodeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// Receives the cover status signal on a connection of its own, as an application would.
class StatusListener : public QObject
{
    Q_OBJECT

public:
    // Statuses in the order the signals arrive.
    QList<int> statuses;

public slots:
    void record(int status) { statuses.append(status); }
};

class tst_Covers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void coverActionProperty_data();
    void coverActionProperty();
    void coverActionsFollowTheirWindow();
    void triggerCallsTheApplication();
    void triggerIsRefused_data();
    void triggerIsRefused();

    void coverStatusIsBroadcastOnChange();

    void cacheLocationPrefersTheOrientation_data();
    void cacheLocationPrefersTheOrientation();
    void cacheLocationFollowsIdAndOrientation();
    void unsafeApplicationIdsAreRefused_data();
    void unsafeApplicationIdsAreRefused();
    void grabWritesTheImage();
    void grabGoesWhereItStarted();

private:
    QString cacheImage(const QString &orientation, const QString &applicationId) const;
    void writeCacheImage(const QString &orientation, const QString &applicationId);

    // Mock application that owns AppService at AppPath and records the calls it receives, for
    // tests to compare.
    DBusMock m_application;
    // Set in cleanup, so each test after the first gets a fresh directory; cacheImage builds its
    // paths under it.
    QString m_cacheDirectory;
    QQmlEngine m_engine;
    // Owns the window created from QML in initTestCase; m_face points to an item inside it and
    // does not own it.
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_face = nullptr;
};

void tst_Covers::initTestCase()
{
    // Before the compositor exists, a cover action model has no surface to watch.
    QVERIFY(!QuilletCompositor::instance());
    CoverActionModel model;
    QSignalSpy windowChanged(&model, &CoverActionModel::windowChanged);
    // Registered before setWindow, because QTest::ignoreMessage must come ahead of the warning it
    // expects.
    QTest::ignoreMessage(QtWarningMsg, "CoverActionModel: No compositor present");
    model.setWindow(5);
    // With no compositor the window id is still stored and windowChanged fires once, but the model
    // stays empty.
    QCOMPARE(windowChanged.count(), 1);
    QCOMPARE(model.count(), 0);

    QuilletTesting::compositor();
    // start takes the service, path and interface; addMethod gives nextTrack a single int argument
    // ("i") and no result, matching the third line of NextTrack.
    QVERIFY(m_application.start(AppService, AppPath, AppService));
    QVERIFY(m_application.addMethod(AppPath, AppService, "nextTrack", "i", "", ""));

    // A window showing a red face to grab.
    QQmlComponent component(&m_engine);
    component.setData("import QtQuick 2.6\nimport QtQuick.Window 2.2\n"
                      "Window { width: 200; height: 100; visible: true\n"
                      "    Rectangle { objectName: 'face'; color: 'red'; width: 120; height: 80 } }",
                      QUrl());
    // qobject_cast yields null when the root object is not a QQuickWindow, and QVERIFY2 then
    // reports the component's errors.
    m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
    QVERIFY2(m_window, qPrintable(component.errorString()));
    m_face = m_window->findChild<QQuickItem *>("face");
    QVERIFY(m_face);
    // Grabs need a window on screen, so the fixture waits for it to be exposed before any test
    // runs.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_Covers::cleanup()
{
    QuilletCompositor *compositor = QuilletTesting::compositor();
    const QList<int> windowIds = compositor->windowIds();
    // Removing every window means each test's windows start from an empty compositor.
    for (int id : windowIds)
        compositor->removeWindow(id);
    m_cacheDirectory = TestEnvironment::makeScratchDirectory(QStringLiteral("cache"));
    m_application.clearCalls(AppPath);
}

void tst_Covers::coverActionProperty_data()
{
    QTest::addColumn<QVariant>("value"); // invalid: the property is removed
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("wellFormed");

    // The background column is false for "false", "FALSE", "0" or an empty line and true for any
    // other text, so "no" reads true.
    QTest::newRow("one action with background") << QVariant(NextTrack) << 1 << true << true;
    // Nine lines after the split: two four-line actions and an empty background line; the argument
    // "x" and the URL ":// not a url" are still accepted as lines.
    QTest::newRow("two actions, empty background line")
        << QVariant("com.example.app\nprevious\n1\nimage://theme/icon-previous\n"
                    "com.example.app\nnext\nx\n:// not a url\n")
        << 2 << false << true;
    QTest::newRow("background false") << QVariant("a.b\nm\n1\nicon\nfalse") << 1 << false << true;
    QTest::newRow("background FALSE") << QVariant("a.b\nm\n1\nicon\nFALSE") << 1 << false << true;
    QTest::newRow("background 0") << QVariant("a.b\nm\n1\nicon\n0") << 1 << false << true;
    QTest::newRow("background of any other text") << QVariant("a.b\nm\n1\nicon\nno") << 1 << true << true;
    // Four lines lack the background line and six lines have one too many; both are refused,
    // leaving zero actions and a warning.
    QTest::newRow("four lines") << QVariant("a.b\nm\n1\nicon") << 0 << true << false;
    QTest::newRow("six lines") << QVariant("a.b\nm\n1\nicon\n0\n") << 0 << true << false;
    // An empty string is refused with a warning, unlike the removed property in the next row,
    // which gives zero actions silently.
    QTest::newRow("empty value") << QVariant(QString()) << 0 << true << false;
    QTest::newRow("no property") << QVariant() << 0 << true << true;
}

void tst_Covers::coverActionProperty()
{
    QFETCH(QVariant, value);
    QFETCH(int, count);
    QFETCH(bool, background);
    QFETCH(bool, wellFormed);

    // Each value replaces one action with a background, so an unchanged flag reads true.
    QuilletCompositorWindow *window = openWindow(4711, "a.b\nm\n1\nicon\n1");
    CoverActionModel model;
    QAbstractItemModelTester tester(&model);
    model.setWindow(window->windowId());
    QCOMPARE(model.count(), 1);
    QVERIFY(model.background());

    MessageCapture messages;
    // The spies are created after the first setWindow, so they count only the property change.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy countChanged(&model, &CoverActionModel::countChanged);
    QuilletTesting::setWindowProperty(window, CoverActionProperty, value);
    QCOMPARE(reset.count(), 0); // read once the change has been applied
    QTRY_COMPARE(reset.count(), 1);

    QCOMPARE(model.count(), count);
    // countChanged fires only when the count moves off its starting value of 1.
    QCOMPARE(countChanged.count(), count == 1 ? 0 : 1);
    QCOMPARE(model.background(), background);
    QCOMPARE(messages.warnings(), wellFormed ? QStringList() : QStringList { expectedBadAction(value.toString()) });
    // IdRole is the row index: 0 for the first action, 1 for the second.
    for (int row = 0; row < count; ++row)
        QCOMPARE(model.index(row).data(CoverActionModel::IdRole), row);
    if (count > 0) {
        const QStringList lines = value.toString().split('\n');
        QCOMPARE(model.index(0).data(CoverActionModel::IconSourceRole).toUrl(), QUrl(lines.at(3)));
    }
}

void tst_Covers::coverActionsFollowTheirWindow()
{
    QuilletCompositorWindow *player = openWindow(4711, NextTrack);
    // This value splits into nine lines: "a.b", "m", "1", "icon" make one action, "0" and three
    // empty lines make a second, and the last "0" is the background, so the model shows two rows.
    QuilletCompositorWindow *other = openWindow(4712, "a.b\nm\n1\nicon\n0\n\n\n\n0");
    CoverActionModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy windowChanged(&model, &CoverActionModel::windowChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.setWindow(player->windowId());
    // Setting the same window twice emits windowChanged only once.
    model.setWindow(player->windowId());
    QCOMPARE(windowChanged.count(), 1);
    QCOMPARE(model.count(), 1);

    // The one reset counted so far comes from the first setWindow.
    QuilletTesting::setWindowProperty(player, QStringLiteral("CATEGORY"), QStringLiteral("game"));
    QuilletTesting::setWindowTitle(player, QStringLiteral("Player"));
    QCoreApplication::processEvents();
    QCOMPARE(reset.count(), 1); // only the cover action property is read again

    model.setWindow(other->windowId());
    QCOMPARE(model.count(), 2);
    // Clearing the old window's property after the switch must leave the model alone.
    QuilletTesting::setWindowProperty(player, CoverActionProperty, QVariant());
    QCoreApplication::processEvents();
    QCOMPARE(model.count(), 2); // the previous window is no longer watched

    QuilletTesting::removeWindow(other);
    QTRY_COMPARE(model.count(), 0); // once its surface is gone
    // player's property was cleared above, so watching it again gives zero rows.
    model.setWindow(player->windowId());
    QCOMPARE(model.count(), 0);
    // An id with no window behind it gives zero rows.
    model.setWindow(99999);
    QCOMPARE(model.count(), 0);
    model.setWindow(0);
    QCOMPARE(model.window(), 0);
}

void tst_Covers::triggerCallsTheApplication()
{
    // The window's pid is the mock's, so the service named in NextTrack is owned by the window's
    // process and the call goes out.
    QuilletCompositorWindow *window = openWindow(m_application.pid(), NextTrack);
    CoverActionModel model;
    model.setWindow(window->windowId());

    MessageCapture messages;
    // Ids -1 and 1 fall outside the single row and are dropped with neither a call nor a warning.
    model.trigger(-1);
    model.trigger(1);
    model.trigger(0);
    // Calls go out in order, so a call from the bad ids would come first.
    QTRY_COMPARE(m_application.calls(AppPath), (Calls { { "nextTrack", { 3 } } }));
    QCOMPARE(messages.warnings(), QStringList());
}

void tst_Covers::triggerIsRefused_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("ownedByWindow");

    // The mock owns AppService, but the window claims the test's own pid, so owner and window do
    // not match.
    QTest::newRow("service of another process") << AppService << false;
    // The window claims the mock's pid, but no process owns the service at all.
    QTest::newRow("service nobody owns") << "com.example.absent" << true;
}

void tst_Covers::triggerIsRefused()
{
    QFETCH(QString, service);
    QFETCH(bool, ownedByWindow);

    const qint64 pid = ownedByWindow ? m_application.pid() : QCoreApplication::applicationPid();
    // Argument 7 would show up in the mock's calls if the check let the call through.
    QuilletCompositorWindow *window = openWindow(pid, service + "\nnextTrack\n7\nicon\n1");
    CoverActionModel model;
    model.setWindow(window->windowId());

    MessageCapture messages;
    model.trigger(0);
    QTRY_COMPARE(messages.warnings(),
                 QStringList { "CoverActionModel: not calling " + service + ": the service is not owned by the window's process" });
    // A refused trigger leaves the mock with no recorded calls.
    QCOMPARE(m_application.calls(AppPath), Calls());
}

void tst_Covers::coverStatusIsBroadcastOnChange()
{
    // Named "listener" so it can be closed by that name at the end of the test.
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
    StatusListener listener;
    // An empty service matches the signal from any sender on that path and interface.
    QVERIFY(connection.connect(QString(), "/com/korvo/quillet", "com.korvo.quillet", "coverstatus", &listener,
                               SLOT(record(int))));

    CoverControl control;
    QSignalSpy statusChanged(&control, &CoverControl::statusChanged);
    control.setStatus(2);
    // A repeated value is neither signalled locally nor broadcast, so the three calls 2, 2, 0 give
    // two of each.
    control.setStatus(2);
    control.setStatus(0);
    QTRY_COMPARE(listener.statuses, QList<int>({ 2, 0 }));
    QCOMPARE(statusChanged.count(), 2);
    QCOMPARE(control.status(), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}

void tst_Covers::cacheLocationPrefersTheOrientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QString>("location");

    // Orientation is reduced to portrait or landscape, inverted forms included; the matching image
    // wins, the other one is the fallback, and with neither the location is an empty URL.
    const QStringList both { "portrait", "landscape" };
    QTest::newRow("landscape falls back to portrait") << int(Qt::LandscapeOrientation) << QStringList { "portrait" } << "portrait";
    QTest::newRow("landscape image first") << int(Qt::LandscapeOrientation) << both << "landscape";
    QTest::newRow("inverted landscape is landscape") << int(Qt::InvertedLandscapeOrientation) << both << "landscape";
    QTest::newRow("portrait falls back to landscape") << int(Qt::PortraitOrientation) << QStringList { "landscape" } << "landscape";
    QTest::newRow("inverted portrait is portrait") << int(Qt::InvertedPortraitOrientation) << both << "portrait";
    QTest::newRow("no image") << int(Qt::LandscapeOrientation) << QStringList() << "";
}

void tst_Covers::cacheLocationPrefersTheOrientation()
{
    QFETCH(int, orientation);
    QFETCH(QStringList, images);
    QFETCH(QString, location);

    // Each listed orientation gets a 4x4 blue JPEG for "viewer" before the cache is created.
    for (const QString &image : qAsConst(images))
        writeCacheImage(image, "viewer");
    WindowCache cache(m_cacheDirectory);
    cache.setOrientation(Qt::ScreenOrientation(orientation));
    cache.setApplicationId(QStringLiteral("viewer"));
    QCOMPARE(cache.location(), location.isEmpty() ? QUrl() : QUrl::fromLocalFile(cacheImage(location, "viewer")));
}

void tst_Covers::cacheLocationFollowsIdAndOrientation()
{
    writeCacheImage("portrait", "viewer");
    WindowCache cache(m_cacheDirectory);
    // A new cache reads portrait and has no location until an application id is set.
    QCOMPARE(cache.orientation(), Qt::PortraitOrientation);
    QCOMPARE(cache.location(), QUrl());
    QSignalSpy locationChanged(&cache, &WindowCache::locationChanged);
    QSignalSpy orientationChanged(&cache, &WindowCache::orientationChanged);
    QSignalSpy applicationIdChanged(&cache, &WindowCache::applicationIdChanged);

    // Changing the orientation with no id leaves the location empty; the first locationChanged
    // comes from setting "viewer", which finds only the portrait fallback.
    cache.setOrientation(Qt::LandscapeOrientation);
    cache.setApplicationId(QStringLiteral("viewer"));
    QCOMPARE(cache.location(), QUrl::fromLocalFile(cacheImage("portrait", "viewer")));
    QCOMPARE(locationChanged.count(), 1);

    // Another application without images: the fallback image is no longer the location.
    cache.setApplicationId(QStringLiteral("other"));
    QCOMPARE(cache.location(), QUrl());
    QCOMPARE(locationChanged.count(), 2);
    cache.setApplicationId(QStringLiteral("viewer"));
    // Going back to "viewer" restores the fallback, giving the third change of both location and
    // id.
    QCOMPARE(locationChanged.count(), 3);
    QCOMPARE(applicationIdChanged.count(), 3);

    // PrimaryOrientation is ignored: the orientation stays landscape and emits nothing, so the
    // count is 2 after the switch to portrait.
    cache.setOrientation(Qt::PrimaryOrientation);
    QCOMPARE(cache.orientation(), Qt::LandscapeOrientation);
    cache.setOrientation(Qt::PortraitOrientation);
    QCOMPARE(orientationChanged.count(), 2);
    QCOMPARE(cache.location(), QUrl::fromLocalFile(cacheImage("portrait", "viewer")));
    QCOMPARE(locationChanged.count(), 3); // the same image, now as the primary one

    // An empty id clears the location.
    cache.setApplicationId(QString());
    QCOMPARE(cache.location(), QUrl());
    QCOMPARE(locationChanged.count(), 4);
}

void tst_Covers::unsafeApplicationIdsAreRefused_data()
{
    QTest::addColumn<QString>("applicationId");

    // Each row must be refused: an id containing a slash, one with a leading dot, or one equal to
    // "..".
    QTest::newRow("parent directory") << "../escape";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("hidden") << ".viewer";
    QTest::newRow("subdirectory") << "com/example";
    QTest::newRow("absolute") << "/tmp/viewer";
}

void tst_Covers::unsafeApplicationIdsAreRefused()
{
    QFETCH(QString, applicationId);

    writeCacheImage("portrait", "viewer");
    WindowCache cache(m_cacheDirectory);
    cache.setApplicationId(QStringLiteral("viewer"));
    QSignalSpy applicationIdChanged(&cache, &WindowCache::applicationIdChanged);
    QSignalSpy locationChanged(&cache, &WindowCache::locationChanged);

    MessageCapture messages;
    cache.setApplicationId(applicationId);
    // Exactly one warning per refused id, beginning "Refusing application id <id>:".
    QCOMPARE(messages.warnings().count(), 1);
    QVERIFY2(messages.contains("Refusing application id " + applicationId + ":"), qPrintable(messages.warnings().join('\n')));
    QCOMPARE(cache.applicationId(), QStringLiteral("viewer"));
    // A refused id changes nothing: the old id stays and neither signal fires.
    QCOMPARE(applicationIdChanged.count() + locationChanged.count(), 0);

    // Dots inside an id, even two in a row, are accepted, so the refusal is not a plain search for
    // "..".
    cache.setApplicationId(QStringLiteral("com.example.viewer..2"));
    QCOMPARE(applicationIdChanged.count(), 1);
}

void tst_Covers::grabWritesTheImage()
{
    WindowCache cache(m_cacheDirectory);
    // m_face is 120 by 80, which becomes the saved image's size.
    cache.setSource(m_face);
    cache.setApplicationId(QStringLiteral("viewer"));
    QSignalSpy locationChanged(&cache, &WindowCache::locationChanged);
    const QString image = cacheImage("portrait", "viewer");

    cache.updateCache();
    cache.updateCache(); // a grab is in progress already
    QTRY_COMPARE(cache.location(), QUrl::fromLocalFile(image));
    // Two updateCache calls give a single location change.
    QCOMPARE(locationChanged.count(), 1);
    QImage saved(image);
    QCOMPARE(saved.size(), QSize(120, 80));
    const QColor middle = saved.pixelColor(60, 40);
    // JPEG compression alters the red, so the check uses ranges rather than an exact color.
    QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));

    // A new grab replaces the image by a rename: readers see the old or the new file, never a
    // partly written one, and nothing else is left in the directory.
    const ino_t before = inodeOf(image);
    cache.updateCache();
    QTRY_VERIFY(inodeOf(image) != before);
    // Listing with QDir::Hidden also catches hidden temporary files left by the write.
    QCOMPARE(QDir(QFileInfo(image).path()).entryList(QDir::Files | QDir::Hidden), QStringList { "viewer.jpg" });
    // A rewrite at the same path keeps the same URL, so no new locationChanged fires.
    QCOMPARE(locationChanged.count(), 1);

    // A cache destroyed while it waits for its grab writes nothing.
    auto *leaving = new WindowCache(m_cacheDirectory);
    leaving->setSource(m_face);
    leaving->setApplicationId(QStringLiteral("leaving"));
    leaving->updateCache();
    delete leaving;
    // Waiting for the surviving cache's grab to replace its file gives the deleted cache's earlier
    // grab time to finish before the check.
    cache.updateCache();
    const ino_t previous = inodeOf(image);
    QTRY_VERIFY(inodeOf(image) != previous);
    QVERIFY(!QFile::exists(cacheImage("portrait", "leaving")));
}

void tst_Covers::grabGoesWhereItStarted()
{
    WindowCache cache(m_cacheDirectory);
    cache.setSource(m_face);
    cache.setOrientation(Qt::LandscapeOrientation);
    cache.setApplicationId(QStringLiteral("viewer"));
    cache.updateCache();
    // Changes made while the grab runs do not redirect it: the image lands at the landscape/viewer
    // path fixed when updateCache was called.
    cache.setApplicationId(QStringLiteral("other"));
    cache.setOrientation(Qt::PortraitOrientation);
    QTRY_VERIFY(QFile::exists(cacheImage("landscape", "viewer")));
    QVERIFY(!QFile::exists(cacheImage("portrait", "other")));
    QVERIFY(!QFile::exists(cacheImage("landscape", "other")));
    // "other" has no image in either orientation, so the location is empty even though a file was
    // written for viewer.
    QCOMPARE(cache.location(), QUrl());
}

QString tst_Covers::cacheImage(const QString &orientation, const QString &applicationId) const
{
    // The layout the cache uses is <dir>/cached-windows/<orientation>/<application id>.jpg, for
    // example cached-windows/portrait/viewer.jpg.
    return QStringLiteral("%1/cached-windows/%2/%3.jpg").arg(m_cacheDirectory, orientation, applicationId);
}

void tst_Covers::writeCacheImage(const QString &orientation, const QString &applicationId)
{
    const QString path = cacheImage(orientation, applicationId);
    // Creates the orientation directory, which a fresh scratch directory lacks.
    QDir().mkpath(QFileInfo(path).path());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Saved as JPEG to match the .jpg name the cache looks for.
    QVERIFY(image.save(path, "JPEG"));
}

QTEST_MAIN(tst_Covers)

#include "tst_covers.moc"
