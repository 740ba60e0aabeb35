// The tree installed into a scratch directory has the layout its packages ship: programs and
// plug-ins find the private library through their run path, nothing for development is
// installed, and the user units and D-Bus activation files name programs and units that exist.
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// This exact file name is matched against the NEEDED entries that readelf reports.
const QString PrivateLibrary = QStringLiteral("libquillet-wayland-server.so");

// Holds the shared libraries an ELF file needs and the directories of its run paths.
struct DynamicSection
{
    // These are the library names taken from the NEEDED entries.
    QStringList needed;
    // RPATH and RUNPATH entries are pooled and split on ':' into one directory per item.
    QStringList runPaths;
};

bool isElf(const QString &path)
{
    QFile file(path);
    // The first four bytes must be the ELF magic; a file that cannot be opened or is shorter
    // counts as not ELF, so scripts and data are skipped.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f" "ELF", 4);
}

DynamicSection dynamicSection(const QString &path)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), path});
    // waitForFinished uses Qt's default 30-second timeout. If readelf cannot run, the output is
    // empty and the section stays empty.
    readelf.waitForFinished();
    DynamicSection section;
    // This takes the tag in parentheses and the bracketed value. For example, "(NEEDED) Shared
    // library: [libc.so.6]" yields "libc.so.6", and "(RUNPATH) Library runpath: [/a:/b]" yields
    // "/a" and "/b".
    static const QRegularExpression entry(QStringLiteral("\\((NEEDED|RUNPATH|RPATH)\\).*\\[(.*)\\]"));
    const QStringList lines = QString::fromLocal8Bit(readelf.readAllStandardOutput()).split('\n');
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch())
            continue;
        if (match.captured(1) == QLatin1String("NEEDED"))
            section.needed << match.captured(2);
        else
            section.runPaths << match.captured(2).split(':');
    }
    return section;
}

// Every value of the [section] key in a desktop-entry style file (systemd units, D-Bus
// activation files), in file order; systemd adds up repeated dependency keys.
QStringList entryValues(const QString &path, const QString &section, const QString &key)
{
    QFile file(path);
    // A missing or unreadable file gives no values, so the comparisons then see empty strings.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList values;
    QString current;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[')) {
            // The first and last characters are dropped, so "[Service]" sets the current section
            // to "Service".
            current = line.mid(1, line.size() - 2);
            continue;
        }
        const int equals = line.indexOf('=');
        // equals > 0 skips lines without '=' and lines that begin with it. The key is trimmed, so
        // "Key = value" matches "Key".
        if (current == section && equals > 0 && line.left(equals).trimmed() == key)
            values << line.mid(equals + 1).trimmed();
    }
    return values;
}

QString entryValue(const QString &path, const QString &section, const QString &key)
{
    // This returns the first value, or an empty string when the key is absent.
    return entryValues(path, section, key).value(0);
}
} // namespace

class tst_InstallLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void privateLibraryOnly();
    void runPathsFindThePrivateLibrary();
    void userUnits_data();
    void userUnits();
    void sessionTargetPullsInExistingUnits();
    void activationFiles_data();
    void activationFiles();
    void deviceSessionHoldsThePrivilegedGroup();

private:
    // Install paths are absolute, so the temporary root is prefixed the same way DESTDIR places
    // them.
    QString installed(const QString &absolutePath) const { return m_root.path() + absolutePath; }
    QStringList elfFiles() const;

    // The scratch tree is deleted with the test object.
    QTemporaryDir m_root;
};

void tst_InstallLayout::initTestCase()
{
    QVERIFY(m_root.isValid());
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DESTDIR redirects every install path into the temporary directory.
    environment.insert(QStringLiteral("DESTDIR"), m_root.path());
    install.setProcessEnvironment(environment);
    // Merged channels let the failure message below show both standard output and standard error.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND),
                  {QStringLiteral("--install"), qEnvironmentVariable("QUILLET_BUILD_DIR")});
    // If the install fails or runs past two minutes, initTestCase fails and no other test runs.
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());
}

QStringList tst_InstallLayout::elfFiles() const
{
    QStringList files;
    // Symlinks are skipped, so each library is examined once rather than once per alias.
    QDirIterator it(m_root.path(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isElf(path))
            files << path;
    }
    return files;
}

// No headers, no static libraries, no shared library on the linker's path: the one shared
// library of the tree lives in its private directory, without a development symlink.
void tst_InstallLayout::privateLibraryOnly()
{
    QVERIFY(QFileInfo(installed(INSTALL_PRIVATE_LIBDIR "/") + PrivateLibrary).isFile());
    QVERIFY(!QFileInfo::exists(installed(INSTALL_PREFIX "/include")));
    QDirIterator it(m_root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        QVERIFY2(file.suffix() != QLatin1String("a"), qPrintable(file.filePath()));
        QVERIFY2(file.suffix() != QLatin1String("h"), qPrintable(file.filePath()));
        // This catches "lib*.so" and versioned names such as "libx.so.1" placed directly in the
        // public library directory.
        if (file.fileName().startsWith(QLatin1String("lib")) && file.fileName().contains(".so"))
            QVERIFY2(file.path() != installed(INSTALL_LIBDIR), qPrintable(file.filePath()));
    }
}

// Every installed program or plug-in that needs the private library finds it through its own
// run path, and no run path points into the build tree.
void tst_InstallLayout::runPathsFindThePrivateLibrary()
{
    const QString buildDir = qEnvironmentVariable("QUILLET_BUILD_DIR");
    const QStringList files = elfFiles();
    // At least ten ELF files are required, so an empty or partial install cannot pass the loop
    // below vacuously.
    QVERIFY(files.size() >= 10);
    int users = 0;
    for (const QString &file : files) {
        const DynamicSection section = dynamicSection(file);
        // The build-tree check applies to every ELF file, so it comes before the skip of files
        // that do not need the private library.
        for (const QString &path : section.runPaths)
            QVERIFY2(!path.startsWith(buildDir), qPrintable(file + ": " + path));
        if (!section.needed.contains(PrivateLibrary))
            continue;
        ++users;
        // The run path must name the private directory exactly; a directory reached through
        // $ORIGIN or another spelling does not match.
        QVERIFY2(section.runPaths.contains(QStringLiteral(INSTALL_PRIVATE_LIBDIR)), qPrintable(file));
    }
    // Requires at least one user, so the check above has run.
    QVERIFY(users > 0);
}

void tst_InstallLayout::userUnits_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("program");
    QTest::newRow("home") << "quillet.service" << "quillet";
    QTest::newRow("window prompt") << "quillet-windowprompt.service" << "quillet-windowprompt";
    QTest::newRow("Bluetooth UI") << "quillet-bluetooth-ui.service" << "quillet-bluetooth-ui";
    QTest::newRow("security UI") << "quillet-security-ui.service" << "quillet-security-ui";
}

// Each user unit starts its program where it is installed.
void tst_InstallLayout::userUnits()
{
    QFETCH(QString, unit);
    QFETCH(QString, program);
    const QString file = installed(INSTALL_PREFIX "/lib/systemd/user/") + unit;
    QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
    const QString execStart = entryValue(file, QStringLiteral("Service"), QStringLiteral("ExecStart"));
    // The unit must name the program by its absolute install path, without arguments.
    QCOMPARE(execStart, QStringLiteral(INSTALL_BINDIR "/") + program);
    QVERIFY(QFileInfo(installed(execStart)).isExecutable());
}

void tst_InstallLayout::sessionTargetPullsInExistingUnits()
{
    const QString unitDir = installed(INSTALL_PREFIX "/lib/systemd/user/");
    const QStringList wants = entryValues(unitDir + "quillet-session.target", QStringLiteral("Unit"), QStringLiteral("Wants"));
    // Wants may list several units on one line and may repeat. For example, "Wants=a.service
    // b.service" plus "Wants=c.service" gives three units.
    const QStringList units = wants.join(' ').split(' ', Qt::SkipEmptyParts);
    QVERIFY(units.contains(QStringLiteral("quillet.service")));
    QVERIFY(units.contains(QStringLiteral("quillet-security-ui.service")));
    for (const QString &unit : units) {
        // The graphical-session units come from systemd itself, not from this tree.
        if (unit.startsWith(QLatin1String("graphical-session")))
            continue;
        QVERIFY2(QFileInfo(unitDir + unit).isFile(), qPrintable(unit));
    }
}

void tst_InstallLayout::activationFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::newRow("window prompt") << "com.korvo.windowprompt" << "quillet-windowprompt.service";
    QTest::newRow("Bluetooth sessions") << "com.korvo.Bluetooth" << "quillet-bluetooth-ui.service";
    QTest::newRow("incoming files") << "com.korvo.obex" << "quillet-bluetooth-ui.service";
}

// The session bus starts the service's unit, or without systemd the same program, for its name.
void tst_InstallLayout::activationFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, unit);
    const QString file = installed(INSTALL_DATADIR "/dbus-1/services/") + name + ".service";
    const QString section = QStringLiteral("D-BUS Service");
    QCOMPARE(entryValue(file, section, QStringLiteral("Name")), name);
    QCOMPARE(entryValue(file, section, QStringLiteral("SystemdService")), unit);
    const QString unitFile = installed(INSTALL_PREFIX "/lib/systemd/user/") + unit;
    // The fallback Exec must start the same command as the unit, so activation behaves the same
    // with or without systemd.
    QCOMPARE(entryValue(file, section, QStringLiteral("Exec")),
             entryValue(unitFile, QStringLiteral("Service"), QStringLiteral("ExecStart")));
}

// The device's session unit grants the group and the capability to leave it; the group is
// described for systemd-sysusers and each program's names are closed by a session-bus policy.
void tst_InstallLayout::deviceSessionHoldsThePrivilegedGroup()
{
    const QString unit = installed(QStringLiteral("/lib/systemd/system/quillet@.service"));
    QVERIFY2(QFileInfo(unit).isFile(), qPrintable(unit));
    const QString execStart = entryValue(unit, QStringLiteral("Service"), QStringLiteral("ExecStart"));
    QCOMPARE(execStart, QStringLiteral(INSTALL_BINDIR "/quillet"));
    // In this template unit the instance name, %i, is the user the session runs as.
    QCOMPARE(entryValue(unit, QStringLiteral("Service"), QStringLiteral("User")), QStringLiteral("%i"));
    QCOMPARE(entryValue(unit, QStringLiteral("Service"), QStringLiteral("SupplementaryGroups")), QStringLiteral("privileged"));
    QCOMPARE(entryValue(unit, QStringLiteral("Service"), QStringLiteral("AmbientCapabilities")), QStringLiteral("CAP_SETGID"));

    QFile sysusers(installed(INSTALL_PREFIX "/lib/sysusers.d/quillet.conf"));
    QVERIFY(sysusers.open(QIODevice::ReadOnly));
    // The newlines on both sides make this match a whole line, not a fragment of a longer one.
    QVERIFY(sysusers.readAll().contains("\ng privileged -\n"));

    for (const QString &policy : { "quillet.conf", "quillet-windowprompt.conf", "quillet-bluetooth-ui.conf" }) {
        QFile file(installed(INSTALL_PREFIX "/share/dbus-1/session.d/") + policy);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // Each program's session-bus policy must contain a block for the privileged group.
        QVERIFY(file.readAll().contains("<policy group=\"privileged\">"));
    }
}

QTEST_GUILESS_MAIN(tst_InstallLayout)
#include "tst_installlayout.moc"
