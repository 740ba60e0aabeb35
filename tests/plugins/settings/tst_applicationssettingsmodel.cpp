/*
 * Tests a list model that flattens a launcher folder model into rows of applications in launcher
 * order and pairs each row with the item of the same file name under the "applications" section of
 * the plugin registry. Before each test, init writes a fresh layout file and entries directory and
 * installs a new registry as the process-wide instance; makeModel then builds a model over a
 * launcher that scans the shared apps directory. The tests change the launcher, replace the layout
 * file, rescan the registry and swap the applications property, and check the rows while a
 * QAbstractItemModelTester watches every model signal.
 */
#include "applicationssettingsmodel.h"
#include "entryfixture.h"
#include "launcherfolderitem.h"
#include "launcherfoldermodel.h"
#include "launcheritem.h"
#include "pluginregistry.h"
#include "testenvironment.h"
#include "treeitem.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// Defines the "applications" section and one page under it for c.desktop, so only the Gamma row
// finds a section item, which is why the rows read "Gamma Gamma settings".
const QByteArray ApplicationEntries = "{\"entries\": ["
                                      "{\"path\": \"applications\", \"type\": \"page\", \"title\": \"Apps\"},"
                                      "{\"path\": \"applications/c.desktop\", \"type\": \"page\", \"title\": \"Gamma settings\"}]}";

// The icon is "icon-" plus the lower-cased title, e.g. "Alpha" gives "icon-alpha", which
// flattensTheLauncher reads back through IconIdRole and iconOf.
void writeApp(const QString &directory, const QString &name, const QByteArray &title)
{
    QFile file(directory + '/' + name);
    // QVERIFY in a void helper only returns from the helper on failure; the calling test goes on
    // and fails later on its own comparisons.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Desktop Entry]\nType=Application\nName=" + title + "\nIcon=icon-" + title.toLower()
               + "\nExec=/usr/bin/true\n");
}

// Saves the launcher layout as editors do: a new file renamed over the old one.
void saveLayoutAtomically(const QByteArray &layout)
{
    // The layout file lives where LauncherFolderModel looks for it, so both the launcher's load
    // and the model's file watching see what is written here.
    const QString path = LauncherFolderModel::configFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path + ".new");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(layout);
    file.close();
    // rename swaps the complete file in at once, so the path never holds a partial layout, but
    // afterwards it names a different file from the one any earlier watcher was put on.
    QCOMPARE(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
}

// "name section-title" per row.
QStringList rows(const ApplicationsSettingsModel &model)
{
    QStringList result;
    // For each row: the name, plus a space and the section item's title when SectionRole holds a
    // TreeItem; qobject_cast gives null for an empty or foreign value, leaving just the name.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        auto *section = qobject_cast<TreeItem *>(index.data(ApplicationsSettingsModel::SectionRole).value<QObject *>());
        result.append(index.data(ApplicationsSettingsModel::NameRole).toString()
                      + (section ? " " + section->title() : QString()));
    }
    return result;
}

} // namespace

class TestApplicationsSettingsModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void flattensTheLauncher();
    void followsTheLauncher();
    void followsTheLayoutFile();
    void followsTheRegistry();
    void applicationsProperty();

private:
    // Builds a model over a new launcher scanning m_apps; with complete false the model is left
    // between classBegin and componentComplete, as QML leaves it before the component is done.
    std::unique_ptr<ApplicationsSettingsModel> makeModel(bool complete = true);

    QString m_entries;
    QString m_apps;
    // Deleted in cleanup after the instance pointer is cleared.
    std::unique_ptr<PluginRegistry> m_registry;
    // Parented to the last model makeModel built, so it lives only as long as that model;
    // applicationsProperty deletes it directly.
    LauncherFolderModel *m_launcher = nullptr;
};

// The desktop files are written once for all tests; only the layout and the entries are rewritten
// per test.
void TestApplicationsSettingsModel::initTestCase()
{
    m_apps = TestEnvironment::makeScratchDirectory("apps");
    writeApp(m_apps, "a.desktop", "Alpha");
    writeApp(m_apps, "b.desktop", "Beta");
    writeApp(m_apps, "c.desktop", "Gamma");
    writeApp(m_apps, "d.desktop", "Delta");
}

void TestApplicationsSettingsModel::init()
{
    // Beta at the top, then folder F holding Gamma and Alpha; Delta is not in the layout, so the
    // flattened rows are Beta, Gamma, Alpha, Delta.
    saveLayoutAtomically(R"({"items": ["b.desktop", {"folder": "F", "items": ["c.desktop", "a.desktop"]}]})");
    m_entries = TestEnvironment::makeScratchDirectory("entries");
    EntryFixture::writeFile(m_entries, "apps.json", ApplicationEntries);
    // An empty translation directory: titles stay as written in the entries.
    m_registry = std::make_unique<PluginRegistry>(m_entries, QString());
    PluginRegistry::setInstance(m_registry.get());
}

void TestApplicationsSettingsModel::cleanup()
{
    // The instance is cleared before the registry is deleted so it never points at a destroyed
    // registry.
    PluginRegistry::setInstance(nullptr);
    m_registry.reset();
}

std::unique_ptr<ApplicationsSettingsModel> TestApplicationsSettingsModel::makeModel(bool complete)
{
    auto model = std::make_unique<ApplicationsSettingsModel>();
    // The model owns the launcher through Qt parenting, so resetting the returned pointer deletes
    // both.
    m_launcher = new LauncherFolderModel(model.get());
    m_launcher->setDirectories({ m_apps });
    // classBegin, setApplications, then componentComplete: the QML order, in which the model
    // builds its rows only on completion.
    model->classBegin();
    model->setApplications(m_launcher);
    if (complete)
        model->componentComplete();
    return model;
}

void TestApplicationsSettingsModel::flattensTheLauncher()
{
    auto model = makeModel(false);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 0); // nothing before completion
    model->componentComplete();

    QCOMPARE(rows(*model), (QStringList { "Beta", "Gamma Gamma settings", "Alpha", "Delta" }));
    // Row 2 is Alpha: Beta, then the folder's Gamma, then Alpha.
    const QModelIndex alpha = model->index(2);
    QCOMPARE(alpha.data(ApplicationsSettingsModel::IconIdRole), QVariant("icon-alpha"));
    QCOMPARE(alpha.data(ApplicationsSettingsModel::FilePathRole), QVariant(m_apps + "/a.desktop"));
    QCOMPARE(alpha.data(ApplicationsSettingsModel::SectionRole), QVariant());
    // Only the model's own roles carry data; the display role is empty.
    QCOMPARE(alpha.data(Qt::DisplayRole), QVariant());
    QCOMPARE(model->roleNames().value(ApplicationsSettingsModel::FilePathRole), QByteArray("filePath"));

    QCOMPARE(model->iconOf("a.desktop"), QString("icon-alpha"));
    // iconOf matches a bare file name only; a full path or an unknown name gives an empty string.
    QCOMPARE(model->iconOf(m_apps + "/a.desktop"), QString());
    QCOMPARE(model->iconOf("z.desktop"), QString());
}

void TestApplicationsSettingsModel::followsTheLauncher()
{
    auto model = makeModel();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Launcher row changes are gathered for 50 ms and then rebuilt in one model reset.
    model->setUpdateInterval(50);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);

    // Row changes, in a folder as at the top, fold into one rebuild.
    auto *folder = qobject_cast<LauncherFolderItem *>(m_launcher->get(1));
    QVERIFY(folder);
    // Removes Alpha from folder F (its second item), then Beta from the top level; both fall into
    // one pending rebuild.
    folder->removeItem(1);
    m_launcher->removeItem(0);
    QTRY_COMPARE(reset.count(), 1);
    QCOMPARE(rows(*model), (QStringList { "Gamma Gamma settings", "Delta" }));

    // A reset of the launcher rebuilds at once.
    m_launcher->load();
    QCOMPARE(reset.count(), 2);
    QCOMPARE(rows(*model), (QStringList { "Beta", "Gamma Gamma settings", "Alpha", "Delta" }));
}

void TestApplicationsSettingsModel::followsTheLayoutFile()
{
    auto model = makeModel();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Each save replaces the file; the second one must be seen too.
    saveLayoutAtomically(R"({"items": ["d.desktop", "c.desktop"]})");
    // Apps missing from the layout follow the listed ones, in the expected rows in alphabetical
    // order.
    QTRY_COMPARE(rows(*model), (QStringList { "Delta", "Gamma Gamma settings", "Alpha", "Beta" }));
    saveLayoutAtomically(R"({"items": ["a.desktop"]})");
    QTRY_COMPARE(rows(*model), (QStringList { "Alpha", "Beta", "Delta", "Gamma Gamma settings" }));

    // Removed and written again.
    QVERIFY(QFile::remove(LauncherFolderModel::configFile()));
    QFile file(LauncherFolderModel::configFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"items": ["b.desktop"]})");
    file.close();
    QTRY_COMPARE(rows(*model), (QStringList { "Beta", "Alpha", "Delta", "Gamma Gamma settings" }));
}

void TestApplicationsSettingsModel::followsTheRegistry()
{
    auto model = makeModel();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Row 1 is Gamma, the only row with a section item.
    QCOMPARE(rows(*model).at(1), QString("Gamma Gamma settings"));

    // A rescan deletes the applications section: the rows read no section until the next
    // rebuild looks it up again.
    QVERIFY(QFile::remove(m_entries + "/apps.json"));
    // After the rescan the old section item is gone; the row must read no section right away
    // instead of holding on to the deleted item.
    EntryFixture::rescan(*m_registry);
    QCOMPARE(rows(*model).at(1), QString("Gamma"));
    EntryFixture::writeFile(m_entries, "apps.json", ApplicationEntries);
    EntryFixture::rescan(*m_registry);
    // The rescan alone does not restore the section; a launcher reset forces the rebuild that
    // looks it up again.
    m_launcher->load();
    QCOMPARE(rows(*model).at(1), QString("Gamma Gamma settings"));
}

void TestApplicationsSettingsModel::applicationsProperty()
{
    auto model = makeModel();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(model.get(), &ApplicationsSettingsModel::applicationsChanged);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);

    // Setting the launcher it already has emits nothing and does not reset.
    model->setApplications(m_launcher);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(reset.count(), 0);

    // Anything but a launcher model counts as none.
    QObject other;
    // A QObject that is no LauncherFolderModel reads back as null and empties the model, a change
    // from the launcher it had.
    model->setApplications(&other);
    QCOMPARE(model->applications(), nullptr);
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(changed.count(), 1);
    // From none to null is no change, so the count stays at one.
    model->setApplications(nullptr);
    QCOMPARE(changed.count(), 1);

    // A destroyed launcher model reads as none.
    model->setApplications(m_launcher);
    QCOMPARE(model->rowCount(), 4);
    // The model owned this launcher, so it is gone now too; the property must read null instead of
    // a dangling pointer.
    delete m_launcher;
    QCOMPARE(model->applications(), nullptr);

    // Without an applications section every row has none.
    PluginRegistry empty(TestEnvironment::makeScratchDirectory("no-entries"), QString());
    PluginRegistry::setInstance(&empty);
    QTest::ignoreMessage(QtCriticalMsg, "ApplicationsSettingsModel could not find applications section");
    auto bare = makeModel();
    QCOMPARE(rows(*bare), (QStringList { "Beta", "Gamma", "Alpha", "Delta" }));
    // The bare model goes first, then the instance is restored, both before the local registry is
    // destroyed at the end of the function.
    bare.reset();
    PluginRegistry::setInstance(m_registry.get());
}

QTEST_MAIN(TestApplicationsSettingsModel)
#include "tst_applicationssettingsmodel.moc"
