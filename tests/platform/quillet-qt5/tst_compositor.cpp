/*
 * Tests the compositor, its windows and surfaces, the interface op that carries an OOM score, the
 * window model, the display-off signal and the lockscreen setting, all through the QuilletTesting
 * helper that creates the compositor and adds, changes and removes windows. The tests share one
 * compositor for the whole process. QtTest runs the private slots in the order they are declared,
 * so noCompositorUntilOneIsCreated must stay first. Each test removes the windows it adds, so the
 * row counts in windowModelFollowsTheCompositor start from an empty compositor.
 */
#include "dbusmock.h"
#include "quilletcompositor.h"
#include "quilletcompositorwindow.h"
#include "quilletoomscoreop.h"
#include "quilletsettings.h"
#include "quillettesting.h"
#include "testenvironment.h"
#include "windowmodel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QtTest>

namespace {

// The class name is the lowercased title, so "Mail" gives the "mail" checked below. An empty
// category adds no CATEGORY property at all, rather than an empty one.
QuilletTesting::WindowSpec window(qint64 pid, const QString &title, const QString &category = QString())
{
    QuilletTesting::WindowSpec description;
    description.processId = pid;
    description.title = title;
    description.className = title.toLower();
    if (!category.isEmpty())
        description.windowProperties.insert(QStringLiteral("CATEGORY"), category);
    return description;
}

} // namespace

// Accepts windows without a category and counts how often it is asked about each window.
class CountingModel : public WindowModel
{
public:
    // Keyed by windowId. windowModelFollowsTheCompositor uses it to prove the model asks about
    // each window exactly once.
    QHash<int, int> asked;

protected:
    // Accepts only windows whose category is empty. For example, "Cover" with category "topmenu"
    // is rejected.
    bool acceptsWindow(QuilletCompositorWindow *window) override
    {
        ++asked[window->windowId()];
        return window->category().isEmpty();
    }
};

class tst_Compositor : public QObject
{
    Q_OBJECT

private slots:
    void noCompositorUntilOneIsCreated();
    void windowsCarryTheirSurfaceFacts();
    void oomScoreOperationReachesTheSurface();
    void windowModelFollowsTheCompositor();
    void displayOffComesFromMce();
    void lockscreenVisibility();
};

void tst_Compositor::noCompositorUntilOneIsCreated()
{
    // This holds only because this slot runs before any other test creates the compositor.
    QVERIFY(!QuilletCompositor::instance());
    WindowModel model;
    model.componentComplete(); // without a compositor the model simply stays empty
    QCOMPARE(model.rowCount(), 0);
    QuilletCompositor *compositor = QuilletTesting::compositor();
    QCOMPARE(QuilletCompositor::instance(), compositor);
    // A second call returns the same instance, so the helper creates the compositor at most once.
    QCOMPARE(QuilletTesting::compositor(), compositor);
}

void tst_Compositor::windowsCarryTheirSurfaceFacts()
{
    QuilletCompositorWindow *parent = QuilletTesting::addWindow(window(4711, "Mail"));
    // Giving the dialog this test's own pid makes isOwnWindow true for it, while pid 4711 makes it
    // false for the parent.
    QuilletTesting::WindowSpec dialogSpec = window(QCoreApplication::applicationPid(), "Dialog", "dialog");
    dialogSpec.transientParent = parent->surface();
    dialogSpec.windowProperties.insert("USE_DIALOG_BACKGROUND", true);
    QuilletCompositorWindow *dialog = QuilletTesting::addWindow(dialogSpec);

    QCOMPARE(QuilletCompositor::instance()->windowForId(parent->windowId()), parent);
    QCOMPARE(parent->processId(), 4711);
    QVERIFY(!parent->isOwnWindow());
    QVERIFY(dialog->isOwnWindow());
    QCOMPARE(parent->category(), QString());
    QCOMPARE(dialog->category(), QStringLiteral("dialog"));
    QVERIFY(dialog->useDialogBackground());
    QCOMPARE(dialog->surface()->transientParent(), parent->surface());
    QCOMPARE(parent->surface()->className(), QStringLiteral("mail"));

    QSignalSpy categoryChanged(parent, &QuilletCompositorWindow::categoryChanged);
    QSignalSpy propertyChanged(parent->surface(), &QWaylandSurface::windowPropertyChanged);
    // The second CATEGORY write repeats the same value, so it must raise neither categoryChanged
    // nor windowPropertyChanged. That leaves counts of 1 and 2, where 2 comes from the cover
    // action plus the first CATEGORY write.
    QuilletTesting::setWindowProperty(parent, "_APP_COVER_ACTION", "line");
    QuilletTesting::setWindowProperty(parent, "CATEGORY", "ferrin-cover");
    QuilletTesting::setWindowProperty(parent, "CATEGORY", "ferrin-cover");
    QCOMPARE(categoryChanged.count(), 1);
    QCOMPARE(parent->category(), QStringLiteral("ferrin-cover"));
    QCOMPARE(propertyChanged.count(), 2);
    QCOMPARE(propertyChanged.first(), QVariantList({ "_APP_COVER_ACTION", "line" }));
    QCOMPARE(parent->surface()->windowProperties().value("_APP_COVER_ACTION").toString(), QStringLiteral("line"));

    // The QPointer shows when the surface is deleted. The deletion may come later than the
    // removal, hence QTRY_VERIFY.
    QPointer<QWaylandSurface> surface = parent->surface();
    const int parentId = parent->windowId();
    QuilletTesting::removeWindow(parent);
    // The id lookup fails as soon as the window is removed, even before the surface is gone.
    QVERIFY(!QuilletCompositor::instance()->windowForId(parentId));
    QTRY_VERIFY(surface.isNull());
    QuilletTesting::removeWindow(dialog);
}

void tst_Compositor::oomScoreOperationReachesTheSurface()
{
    QuilletCompositorWindow *accepting = QuilletTesting::addWindow(window(100, "A"));
    QuilletOomScoreOp op(300);
    QCOMPARE(op.type(), int(QuilletOomScoreOp::Type));
    // The fake surface records every score it receives, so exactly one send leaves exactly [300].
    QVERIFY(accepting->surface()->sendInterfaceOp(op));
    QCOMPARE(QuilletTesting::surfaceOf(accepting)->sentOomScores, QList<int>({ 300 }));

    // When the client stops accepting ops, sendInterfaceOp reports false.
    QuilletTesting::surfaceOf(accepting)->acceptsOps = false;
    QVERIFY(!accepting->surface()->sendInterfaceOp(op));
    QWaylandSurface plain;
    QVERIFY(!plain.sendInterfaceOp(op)); // a client without the extension takes nothing
    QuilletTesting::removeWindow(accepting);
}

void tst_Compositor::windowModelFollowsTheCompositor()
{
    QuilletCompositorWindow *early = QuilletTesting::addWindow(window(10, "Early"));
    QuilletCompositorWindow *cover = QuilletTesting::addWindow(window(11, "Cover", "topmenu"));

    CountingModel model;
    QAbstractItemModelTester tester(&model);
    // The model lists nothing until componentComplete is called.
    QCOMPARE(model.rowCount(), 0); // nothing before the component is complete
    model.classBegin();
    model.componentComplete();
    // Early is accepted, and Cover is rejected for its "topmenu" category.
    QCOMPARE(model.rowCount(), 1);
    // Roles 257 to 259 are Qt::UserRole + 1 to + 3.
    QCOMPARE(model.roleNames().value(257), QByteArray("window"));
    QCOMPARE(model.roleNames().value(258), QByteArray("processId"));
    QCOMPARE(model.roleNames().value(259), QByteArray("title"));
    const QModelIndex first = model.index(0);
    QCOMPARE(model.data(first, 257).toInt(), early->windowId());
    QCOMPARE(model.data(first, 258).toInt(), 10);
    QCOMPARE(model.data(first, 259).toString(), QStringLiteral("Early"));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QuilletCompositorWindow *late = QuilletTesting::addWindow(window(12, "Late"));
    QCOMPARE(inserted.count(), 1);
    // The rowsInserted arguments are (parent, first, last), so a first row of 1 means Late was
    // appended after Early.
    QCOMPARE(inserted.first().at(1).toInt(), 1);
    QCOMPARE(model.data(model.index(1), 257).toInt(), late->windowId());

    QuilletTesting::setWindowTitle(late, "Later");
    QCOMPARE(changed.count(), 1);
    // The third dataChanged argument is the role list, and it should hold only the title role.
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int>({ 259 }));
    QCOMPARE(model.data(model.index(1), 259).toString(), QStringLiteral("Later"));

    // A window that was rejected stays out, even when its category changes later.
    QuilletTesting::setWindowProperty(cover, "CATEGORY", QVariant());
    QuilletTesting::removeWindow(cover);
    QuilletTesting::removeWindow(early);
    // Removing Cover emits no rowsRemoved because it never had a row. The single removal is Early
    // at row 0.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().at(1).toInt(), 0);
    QCOMPARE(model.rowCount(), 1);
    for (int count : qAsConst(model.asked))
        QCOMPARE(count, 1);
    // Three windows were asked about: Early, Cover and Late.
    QCOMPARE(model.asked.count(), 3);
    QuilletTesting::removeWindow(late);
    QCOMPARE(model.rowCount(), 0);
}

void tst_Compositor::displayOffComesFromMce()
{
    // The mock claims the name on the system bus, so its signals come from the owner of that name.
    DBusMock mce(DBusMock::SystemBus);
    QVERIFY(mce.start("com.nokia.mce", "/com/nokia/mce/signal", "com.nokia.mce.signal"));
    QSignalSpy displayOff(QuilletCompositor::instance(), &QuilletCompositor::displayOff);
    QVERIFY(mce.emitSignal("/com/nokia/mce/signal", "com.nokia.mce.signal", "display_status_ind", "s", { "on" }));
    QVERIFY(mce.emitSignal("/com/nokia/mce/signal", "com.nokia.mce.signal", "display_status_ind", "s", { "off" }));
    // The "on" status must not raise displayOff. The extra 100 ms wait catches any late second
    // emission.
    QVERIFY(displayOff.wait());
    QTest::qWait(100);
    QCOMPARE(displayOff.count(), 1);

    // The same signal from a process that does not own com.nokia.mce is ignored; a last one from
    // MCE, sent after it, proves it has been seen and dropped.
    QCOMPARE(TestEnvironment::run({ "gdbus", "emit", "--system", "--object-path", "/com/nokia/mce/signal", "--signal",
                                    "com.nokia.mce.signal.display_status_ind", "'off'" }),
             0);
    // This signal is queued after the foreign one. Once the count reaches 2, the foreign signal
    // has been processed, and the wait shows it added nothing.
    QVERIFY(mce.emitSignal("/com/nokia/mce/signal", "com.nokia.mce.signal", "display_status_ind", "s", { "off" }));
    QTRY_COMPARE(displayOff.count(), 2);
    QTest::qWait(100);
    QCOMPARE(displayOff.count(), 2);

    QSignalSpy unlock(QuilletCompositor::instance(), &QuilletCompositor::unlockScreenRequested);
    // The signal is expected synchronously, with no event loop run in between.
    QuilletCompositor::instance()->showUnlockScreen();
    QCOMPARE(unlock.count(), 1);
}

void tst_Compositor::lockscreenVisibility()
{
    QuilletSettings *settings = QuilletSettings::instance();
    QCOMPARE(QuilletSettings::instance(), settings);
    QSignalSpy changed(settings, &QuilletSettings::lockscreenVisibleChanged);
    QVERIFY(!settings->lockscreenVisible());
    // Setting the same value twice must emit only one change.
    QuilletTesting::setLockscreenVisible(true);
    QuilletTesting::setLockscreenVisible(true);
    QVERIFY(settings->lockscreenVisible());
    QCOMPARE(changed.count(), 1);
}

// QTEST_MAIN provides the application object that the compositor needs.
QTEST_MAIN(tst_Compositor)
#include "tst_compositor.moc"
