/*
 * Tests MDesktopEntry on desktop files written to a scratch directory. It checks which files count
 * as valid, the localized name chosen by the LC_ALL fallback chain, and how escapes, string lists
 * and booleans are read. Each test writes its own numbered file, so rows never read one another's
 * contents. A missing file gives an invalid entry that still reports its file name.
 */
#include "mdesktopentry.h"
#include "testenvironment.h"

#include <QtTest>

class tst_MDesktopEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parsesRealWorldFiles_data();
    void parsesRealWorldFiles();
    void localizedNameFollowsTheFallbackChain_data();
    void localizedNameFollowsTheFallbackChain();
    void escapesListsAndBooleans();
    void missingFileIsInvalid();

private:
    QString write(const QByteArray &contents);

    QString m_directory;
    int m_files = 0;
};

void tst_MDesktopEntry::initTestCase()
{
    // The scratch directory holds every file that write() creates during the run.
    m_directory = TestEnvironment::makeScratchDirectory(QStringLiteral("desktop-entries"));
}

QString tst_MDesktopEntry::write(const QByteArray &contents)
{
    // The counter gives each call a new file, such as entry1.desktop and then entry2.desktop, so
    // no row overwrites another.
    const QString path = m_directory + QStringLiteral("/entry%1.desktop").arg(++m_files);
    QFile file(path);
    // A failed or short write aborts the whole run rather than testing a truncated file.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_MDesktopEntry::parsesRealWorldFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("exec");

    QTest::newRow("application") << QByteArray(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Clock\n"
        "Exec=invoker --type=qt5 /usr/bin/clock\n"
        "Icon=icon-launcher-clock\n") << true << "Clock" << "invoker --type=qt5 /usr/bin/clock";
    QTest::newRow("comments, blanks, CRLF and spaces around =") << QByteArray(
        "# generated\r\n\r\n[Desktop Entry]\r\nType = Application\r\nName =  Notes \r\n"
        "Exec=notes\r\n\r\n# trailing comment\r\n") << true << "Notes " << "notes";
    QTest::newRow("further groups") << QByteArray(
        "[Desktop Entry]\nType=Application\nName=Mail\nExec=mail\nActions=Compose;\n\n"
        "[Desktop Action Compose]\nName=Compose\nExec=mail --compose\n") << true << "Mail" << "mail";
    QTest::newRow("vendor keys") << QByteArray(
        "[Desktop Entry]\nType=Application\nName=Store\nExec=store\nX-apkd-packageName=com.example.store\n")
        << true << "Store" << "store";
    // For invalid rows the name and exec columns are not compared, because only valid entries are
    // checked below.
    QTest::newRow("missing Desktop Entry group") << QByteArray(
        "[Desktop Action New]\nType=Application\nName=New\n") << false << "New" << "";
    QTest::newRow("Desktop Entry not first") << QByteArray(
        "[X-Other]\nA=b\n[Desktop Entry]\nType=Application\nName=Late\n") << false << "Late" << "";
    // A key before any group header makes the file invalid, even though a proper group follows.
    QTest::newRow("entry before any group") << QByteArray(
        "Name=Orphan\n[Desktop Entry]\nType=Application\nName=Orphan\n") << false << "" << "";
    QTest::newRow("line without =") << QByteArray(
        "[Desktop Entry]\nType=Application\nName=Broken\nthis is not an entry\n") << false << "Broken" << "";
    QTest::newRow("bad key") << QByteArray(
        "[Desktop Entry]\nType=Application\nName=Broken\nBad Key=1\n") << false << "Broken" << "";
    // Type and Name are both required; lacking either one makes the entry invalid.
    QTest::newRow("no Type") << QByteArray("[Desktop Entry]\nName=Nameless type\n") << false << "Nameless type" << "";
    QTest::newRow("no Name") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n") << false << "" << "x";
    QTest::newRow("empty file") << QByteArray() << false << "" << "";
}

void tst_MDesktopEntry::parsesRealWorldFiles()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, valid);
    QFETCH(QString, name);
    QFETCH(QString, exec);

    const QString path = write(contents);
    const MDesktopEntry entry(path);
    QCOMPARE(entry.isValid(), valid);
    QCOMPARE(entry.fileName(), path);
    if (valid) {
        QCOMPARE(entry.name(), name);
        QCOMPARE(entry.exec(), exec);
        QCOMPARE(entry.type(), QStringLiteral("Application"));
    }
}

void tst_MDesktopEntry::localizedNameFollowsTheFallbackChain_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");

    QTest::newRow("country and modifier") << "sr_RS@latin" << "Sat (sr_RS@latin)";
    QTest::newRow("country") << "pt_BR" << "Relógio";
    // pt_PT has no entry of its own, so the lookup drops the country and falls back to Name[pt].
    QTest::newRow("country falls back to language") << "pt_PT" << "Relógio (pt)";
    // With the modifier kept and the country dropped, sr_ME@latin reaches Name[sr@latin] before
    // Name[sr].
    QTest::newRow("modifier falls back to language@modifier") << "sr_ME@latin" << "Sat (sr@latin)";
    QTest::newRow("language only") << "fi" << "Kello";
    // The encoding suffix is removed before lookup, so fi_FI.UTF-8 finds Name[fi].
    QTest::newRow("encoding is ignored") << "fi_FI.UTF-8" << "Kello";
    QTest::newRow("unknown locale") << "de_DE" << "Clock";
    QTest::newRow("C locale") << "C" << "Clock";
}

void tst_MDesktopEntry::localizedNameFollowsTheFallbackChain()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);

    const QString path = write(
        "[Desktop Entry]\nType=Application\nExec=clock\nName=Clock\nName[fi]=Kello\n"
        "Name[pt_BR]=Relógio\nName[pt]=Relógio (pt)\nName[sr@latin]=Sat (sr@latin)\n"
        "Name[sr_RS@latin]=Sat (sr_RS@latin)\nName[sr]=Сат\n");

    const QByteArray previous = qgetenv("LC_ALL");
    qputenv("LC_ALL", locale.toUtf8());
    const MDesktopEntry entry(path);
    const QString fromEnvironment = entry.name();
    // LC_ALL is restored before any assertion, so a failing comparison cannot leave the next rows
    // under a changed locale.
    qputenv("LC_ALL", previous);

    QVERIFY(entry.isValid());
    QCOMPARE(fromEnvironment, name);
}

void tst_MDesktopEntry::escapesListsAndBooleans()
{
    const MDesktopEntry entry(write(
        "[Desktop Entry]\nType=Application\nName=Tab\\tSeparated\\sand\\\\more\\nlines\n"
        "Exec=viewer %u\nMimeType=image/png;image/jpeg;\n"
        "Keywords=semi\\;colon;plain;\nNoDisplay=true\nTerminal=True\nHidden=false\n"));

    QVERIFY(entry.isValid());
    QCOMPARE(entry.name(), QStringLiteral("Tab\tSeparated and\\more\nlines"));
    QCOMPARE(entry.mimeType(), (QStringList { QStringLiteral("image/png"), QStringLiteral("image/jpeg") }));
    QCOMPARE(entry.stringListValue(QStringLiteral("Keywords")),
             (QStringList { QStringLiteral("semi;colon"), QStringLiteral("plain") }));
    QVERIFY(entry.noDisplay());
    QVERIFY(!entry.terminal()); // booleans are "true" or "false", nothing else
    QVERIFY(!entry.hidden());
    // A key that is absent reads as false.
    QVERIFY(!entry.dbusActivatable());
    QVERIFY(entry.stringListValue(QStringLiteral("Absent")).isEmpty());
}

void tst_MDesktopEntry::missingFileIsInvalid()
{
    const MDesktopEntry entry(m_directory + QStringLiteral("/absent.desktop"));
    QVERIFY(!entry.isValid());
    // An entry with no file yields empty values rather than failing.
    QVERIFY(entry.name().isEmpty());
    QCOMPARE(entry.fileName(), m_directory + QStringLiteral("/absent.desktop"));
}

QTEST_GUILESS_MAIN(tst_MDesktopEntry)
#include "tst_mdesktopentry.moc"
