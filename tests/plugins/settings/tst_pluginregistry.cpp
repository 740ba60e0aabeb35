/*
 * Tests the registry that builds a tree of settings items from the .json entry files in one
 * directory: how files and path spellings merge, how the masked paths in a configuration key hide
 * items, which files are skipped, how a rescan drops removed files, how rescans are debounced,
 * lookups, translations and the group check behind required_group. Most data rows write their
 * files into a scratch directory named after the test function and data tag, build a registry over
 * it and compare the sorted EntryFixture::dump lines. In those lines "-" marks a placeholder made
 * for a parent no file defines, and an item without a title shows "!!" and its last path part.
 * cleanup clears the mask so no mask carries into the next test.
 */
#include "entryfixture.h"
#include "messagecapture.h"
#include "mgconfitem.h"
#include "pluginregistry.h"
#include "testenvironment.h"
#include "treeitem.h"
#include "velmoraaccesscontrol.h"

#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using Files = QVariantMap; // file name -> content

namespace {

// The configuration key that holds the list of paths to hide; tree and maskChange write it,
// cleanup clears it.
const QString MaskedKey = QStringLiteral("/apps/korvo-settings/maskedSettings");

QString directoryFor(const QString &name)
{
    QString tag = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') + name;
    // Every character other than ASCII letters, digits, "_" and "-" becomes "_", e.g. "tree" and
    // "later name wins, case ignored" give "tree-later_name_wins__case_ignored".
    tag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return TestEnvironment::makeScratchDirectory(tag);
}

QString writeFiles(const Files &files)
{
    // The data tag gives each row of a data-driven test its own directory.
    const QString directory = directoryFor(QString::fromLatin1(QTest::currentDataTag()));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EntryFixture::writeFile(directory, it.key(), it.value().toByteArray());
    return directory;
}

void setMasked(const QStringList &paths)
{
    MGConfItem item(MaskedKey);
    // An empty list unsets the key instead of storing an empty list; sync writes it out so a
    // registry built next reads it.
    item.set(paths.isEmpty() ? QVariant() : QVariant(paths));
    item.sync();
}

// A group the effective user is in, and one it is not in.
QString groupOfUser()
{
    // The name of the effective group, which the user is in by definition; empty when the group
    // has no record.
    const group *record = getgrgid(getegid());
    return record ? QString::fromLocal8Bit(record->gr_name) : QString();
}

QString groupWithoutUser()
{
    // Root is in group root, so it gets "nogroup"; anyone else gets "root", taken to be a group
    // they are not in.
    return geteuid() == 0 ? QStringLiteral("nogroup") : QStringLiteral("root");
}

} // namespace

class TestPluginRegistry : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void tree_data();
    void tree();
    void entryFileKinds_data();
    void entryFileKinds();
    void removeFile_data();
    void removeFile();
    void maskChange_data();
    void maskChange();
    void debouncedRescan();
    void lookup();
    void translations();
    void hasGroup_data();
    void hasGroup();
};

void TestPluginRegistry::cleanup()
{
    setMasked({});
}

void TestPluginRegistry::tree_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("masked");
    QTest::addColumn<QStringList>("expected");

    using EntryFixture::entries;
    // a.json and B.json are read in file name order with case ignored, so B.json comes later and
    // its title wins; x itself is a placeholder.
    QTest::newRow("later name wins, case ignored")
        << Files { { "a.json", entries({ "x/y=A" }) }, { "B.json", entries({ "x/y=B" }) } } << QStringList()
        << QStringList { "x <- -: !!x", "x/y <- B.json: B" };
    // "a//b", "/a/b/" and "a/b" all name a/b; 3.json comes last and, with no title of its own,
    // leaves the item showing "!!b", so a later entry replaces the earlier data as a whole.
    QTest::newRow("path spellings name one item")
        << Files { { "1.json", entries({ "a//b=One" }) }, { "2.json", entries({ "/a/b/=Two" }) }, { "3.json", entries({ "a/b" }) } }
        << QStringList() << QStringList { "a <- -: !!a", "a/b <- 3.json: !!b" };
    // Redefining p in a later file keeps the child that the earlier file hung under it.
    QTest::newRow("later entry keeps earlier children")
        << Files { { "1.json", entries({ "p/c=C" }) }, { "2.json", entries({ "p=P" }) } } << QStringList()
        << QStringList { "p <- 2.json: P", "p/c <- 1.json: C" };
    QTest::newRow("masked leaf") << Files { { "f.json", entries({ "a=A", "a/b=B" }) } } << QStringList { "a/b" }
                                 << QStringList { "a <- f.json: A" };
    // The masked a/b still has a child from f.json, so it stays as an empty placeholder; a is a
    // placeholder as no file defines it.
    QTest::newRow("masked parent is an empty section")
        << Files { { "f.json", entries({ "a/b=B", "a/b/c=C" }) } } << QStringList { "a/b" }
        << QStringList { "a <- -: !!a", "a/b <- -: !!b", "a/b/c <- f.json: C" };
    // Masked paths are normalised the same way entry paths are.
    QTest::newRow("masked path spelled otherwise") << Files { { "f.json", entries({ "a=A", "a/b=B" }) } }
                                                   << QStringList { "/a//b/" } << QStringList { "a <- f.json: A" };
    QTest::newRow("required group, user in it")
        << Files { { "g.json", "{\"required_group\": \"" + groupOfUser().toUtf8() + "\", \"entries\": [{\"path\": \"g\", \"title\": \"G\"}]}" } }
        << QStringList() << QStringList { "g <- g.json: G" };
    // A file whose required_group the user is not in is left out whole; the other files still
    // load.
    QTest::newRow("required group, user not in it")
        << Files { { "g.json", "{\"required_group\": \"" + groupWithoutUser().toUtf8() + "\", \"entries\": [{\"path\": \"g\"}]}" },
                   { "h.json", entries({ "h=H" }) } }
        << QStringList() << QStringList { "h <- h.json: H" };
    // A file that fails to parse, is empty or is not a JSON object is skipped alone; the rest
    // still load.
    QTest::newRow("bad JSON") << Files { { "bad.json", "{\"entries\": [" }, { "good.json", entries({ "a=A" }) } }
                              << QStringList() << QStringList { "a <- good.json: A" };
    QTest::newRow("empty file and not an object")
        << Files { { "empty.json", "" }, { "list.json", "[{\"path\": \"l\"}]" }, { "good.json", entries({ "a=A" }) } }
        << QStringList() << QStringList { "a <- good.json: A" };
    // Entries without a path, and entries that are not objects, such as the 7, are dropped one by
    // one.
    QTest::newRow("entry without path")
        << Files { { "f.json", "{\"entries\": [{\"title\": \"Lost\"}, {\"path\": \"a\", \"title\": \"A\"}, 7]}" } }
        << QStringList() << QStringList { "a <- f.json: A" };
    // Only names ending in lower-case ".json" are read; "upper.JSON" and "notes.txt" are not.
    QTest::newRow("only .json files")
        << Files { { "notes.txt", entries({ "t" }) }, { "upper.JSON", entries({ "u" }) }, { "f.json", entries({ "f" }) } }
        << QStringList() << QStringList { "f <- f.json: !!f" };
}

void TestPluginRegistry::tree()
{
    QFETCH(Files, files);
    QFETCH(QStringList, masked);
    QFETCH(QStringList, expected);

    // The mask is written before the registry is built so the first scan already applies it.
    setMasked(masked);
    const PluginRegistry registry(writeFiles(files), QString());
    QCOMPARE(EntryFixture::dump(registry), expected);
}

void TestPluginRegistry::entryFileKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loaded");
    // As a package installs them: a link, any mode, any owner.
    QTest::newRow("symbolic link") << "symbolic link" << true;
    QTest::newRow("group-writable") << "group-writable" << true;
    QTest::newRow("writable by others") << "writable by others" << true;
    QTest::newRow("another owner") << "another owner" << true;
    // Not a regular file, or beyond the size bound.
    QTest::newRow("FIFO") << "FIFO" << false;
    QTest::newRow("link to a FIFO") << "link to a FIFO" << false;
    QTest::newRow("directory") << "directory" << false;
    QTest::newRow("too large") << "too large" << false;
}

void TestPluginRegistry::entryFileKinds()
{
    QFETCH(QString, kind);
    QFETCH(bool, loaded);
    const QString directory = directoryFor(kind);
    const QString elsewhere = directoryFor(kind + "-elsewhere");
    // good.json loads in every row, the control against which other.json is judged.
    QVERIFY(EntryFixture::writeFile(directory, "good.json", EntryFixture::entries({ "good=Good" })));
    const QString other = directory + "/other.json";
    const QByteArray content = EntryFixture::entries({ "other=Other" });
    // rw is 0644, the default mode of EntryFixture::writeFile.
    const auto rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (kind == "symbolic link") {
        QVERIFY(EntryFixture::writeFile(elsewhere, "target.json", content));
        QVERIFY(QFile::link(elsewhere + "/target.json", other));
    } else if (kind == "group-writable") {
        QVERIFY(EntryFixture::writeFile(directory, "other.json", content, rw | QFile::WriteGroup));
    } else if (kind == "writable by others") {
        QVERIFY(EntryFixture::writeFile(directory, "other.json", content, rw | QFile::WriteOther));
    } else if (kind == "another owner") {
        QVERIFY(EntryFixture::writeFile(directory, "other.json", content));
        // Only root can change a file's owner; other users skip this row.
        if (geteuid() != 0)
            QSKIP("needs root to hand the file to another owner");
        // The effective uid plus one only has to differ from the current owner.
        QCOMPARE(::chown(QFile::encodeName(other).constData(), geteuid() + 1, getegid()), 0);
    } else if (kind == "FIFO") {
        QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0644), 0);
    } else if (kind == "link to a FIFO") {
        QVERIFY(QDir().mkpath(elsewhere));
        QCOMPARE(::mkfifo(QFile::encodeName(elsewhere + "/fifo.json").constData(), 0644), 0);
        QVERIFY(QFile::link(elsewhere + "/fifo.json", other));
    } else if (kind == "directory") {
        QVERIFY(QDir().mkpath(other));
    } else if (kind == "too large") {
        // Valid JSON: the trailing white space only makes it large.
        QVERIFY(EntryFixture::writeFile(directory, "other.json", content + QByteArray(PluginRegistry::MaxFileSize, ' ')));
    }

    MessageCapture messages;
    PluginRegistry registry(directory, QString());
    // Named directly too, as the scan does not list FIFOs and directories; a FIFO must not block.
    registry.addEntriesForFile("other.json");
    const QStringList expected = loaded ? QStringList { "good <- good.json: Good", "other <- other.json: Other" }
                                        : QStringList { "good <- good.json: Good" };
    QCOMPARE(EntryFixture::dump(registry), expected);
    // The warning is required only for refused kinds; loaded kinds are checked by the dump alone.
    if (!loaded)
        QVERIFY2(messages.contains("Skipping entries file"), qPrintable(messages.warnings().join('\n')));
}

void TestPluginRegistry::removeFile_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("expected");

    using EntryFixture::entries;
    // With b.json gone, x falls back to the definition a.json gave earlier.
    QTest::newRow("falls back to the earlier definition")
        << Files { { "a.json", entries({ "x=A" }) }, { "b.json", entries({ "x=B" }) } } << QStringList { "b.json" }
        << QStringList { "x <- a.json: A" };
    QTest::newRow("earlier file goes, later stays")
        << Files { { "a.json", entries({ "x=A" }) }, { "b.json", entries({ "x=B" }) } } << QStringList { "a.json" }
        << QStringList { "x <- b.json: B" };
    QTest::newRow("falls back past the children of a third file")
        << Files { { "a.json", entries({ "p=PA" }) }, { "b.json", entries({ "p=PB" }) }, { "c.json", entries({ "p/c=C" }) } }
        << QStringList { "b.json" } << QStringList { "p <- a.json: PA", "p/c <- c.json: C" };
    // Removing a.json leaves p with a.json's data, since p still holds a child from b.json.
    QTest::newRow("parent with children from another file keeps its data")
        << Files { { "a.json", entries({ "p=P" }) }, { "b.json", entries({ "p/c=C" }) } } << QStringList { "a.json" }
        << QStringList { "p <- a.json: P", "p/c <- b.json: C" };
    // An item and all its descendants from the removed file go when nothing from another file
    // hangs below them.
    QTest::newRow("a file's own subtree goes whole")
        << Files { { "a.json", entries({ "p=P", "p/c=C", "p/c/d=D" }) }, { "b.json", entries({ "s=S" }) } }
        << QStringList { "a.json" } << QStringList { "s <- b.json: S" };
    // The placeholders p/q made for a.json's p/q/r go with it; p stays as a placeholder because
    // b.json still has p/s.
    QTest::newRow("empty placeholders go")
        << Files { { "a.json", entries({ "p/q/r=R" }) }, { "b.json", entries({ "p/s=S" }) } } << QStringList { "a.json" }
        << QStringList { "p <- -: !!p", "p/s <- b.json: S" };
    // With every file gone the tree is empty and dump gives no lines.
    QTest::newRow("every file") << Files { { "a.json", entries({ "x=A" }) }, { "b.json", entries({ "x/y=B" }) } }
                                << QStringList { "a.json", "b.json" } << QStringList();
}

void TestPluginRegistry::removeFile()
{
    QFETCH(Files, files);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, expected);

    const QString directory = writeFiles(files);
    PluginRegistry registry(directory, QString());
    // The spy starts after construction, so only the rescan is counted: one contentChanged however
    // many files went.
    QSignalSpy changed(&registry, &PluginRegistry::contentChanged);
    for (const QString &name : removed)
        QVERIFY(QFile::remove(directory + '/' + name));
    // The rescan runs at once instead of waiting for the directory watcher and its timer.
    EntryFixture::rescan(registry);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(EntryFixture::dump(registry), expected);
}

void TestPluginRegistry::maskChange_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("masked");
    QTest::addColumn<QStringList>("expected");

    using EntryFixture::entries;
    QTest::newRow("leaf") << Files { { "f.json", entries({ "a=A", "a/b=B" }) } } << QStringList { "a/b" }
                          << QStringList { "a <- f.json: A" };
    // The masked a/b keeps c.json's child below it, so a/b turns into a placeholder.
    QTest::newRow("parent with children from another file")
        << Files { { "a.json", entries({ "a=A", "a/b=B" }) }, { "c.json", entries({ "a/b/c=C" }) } } << QStringList { "a/b" }
        << QStringList { "a <- a.json: A", "a/b <- -: !!b", "a/b/c <- c.json: C" };
    // Masking x hides it whichever files define it.
    QTest::newRow("path of two files")
        << Files { { "a.json", entries({ "x=A" }) }, { "b.json", entries({ "x=B", "y=Y" }) } } << QStringList { "x" }
        << QStringList { "y <- b.json: Y" };
    // Masking a placeholder path changes nothing, so this row may emit no signal at all; hence the
    // check for at most one.
    QTest::newRow("placeholder path") << Files { { "f.json", entries({ "a/b=B" }) } } << QStringList { "a" }
                                      << QStringList { "a <- -: !!a", "a/b <- f.json: B" };
}

void TestPluginRegistry::maskChange()
{
    QFETCH(Files, files);
    QFETCH(QStringList, masked);
    QFETCH(QStringList, expected);

    PluginRegistry registry(writeFiles(files), QString());
    // The tree before any mask, which must come back once the mask is cleared.
    const QStringList unmasked = EntryFixture::dump(registry);
    QSignalSpy changed(&registry, &PluginRegistry::contentChanged);

    // The registry already exists, so it has to follow the configuration change itself; QTRY waits
    // for that.
    setMasked(masked);
    QTRY_COMPARE(EntryFixture::dump(registry), expected);
    const int changes = changed.count();
    QVERIFY(changes <= 1);

    setMasked({});
    QTRY_COMPARE(EntryFixture::dump(registry), unmasked);
    // Unmasking emits as many signals as masking did: zero for the placeholder row, otherwise one
    // each way.
    QCOMPARE(changed.count(), 2 * changes);
}

void TestPluginRegistry::debouncedRescan()
{
    const QString directory = directoryFor("debounce");
    PluginRegistry registry(directory, QString());
    // Changes within 200 ms of each other are gathered into one rescan.
    registry.setRescanInterval(200);
    QSignalSpy changed(&registry, &PluginRegistry::contentChanged);

    // A burst of changes gives one rescan.
    EntryFixture::writeFile(directory, "a.json", EntryFixture::entries({ "a=A" }));
    EntryFixture::writeFile(directory, "b.json", EntryFixture::entries({ "b=B" }));
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(EntryFixture::dump(registry), (QStringList { "a <- a.json: A", "b <- b.json: B" }));

    // A file that comes and goes before the rescan is never read.
    MessageCapture messages;
    // c.json is written and removed well within one interval, so the later rescan never finds it.
    EntryFixture::writeFile(directory, "c.json", "not JSON");
    QFile::remove(directory + "/c.json");
    // 600 ms is three intervals: long enough for any rescan to have run and warned about c.json.
    QTest::qWait(600);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!messages.contains("c.json"));

    // A file edited in place is not read again.
    EntryFixture::writeFile(directory, "a.json", EntryFixture::entries({ "a=Edited" }));
    QTest::qWait(600);
    QCOMPARE(EntryFixture::dump(registry), (QStringList { "a <- a.json: A", "b <- b.json: B" }));
}

void TestPluginRegistry::lookup()
{
    const QString directory = directoryFor("lookup");
    // Builds s with children a and b, and a with x and y; s/a has a type and order, s/b a null
    // type and an extra key.
    EntryFixture::writeFile(directory, "f.json",
                            "{\"entries\": [{\"path\": \"s\"}, {\"path\": \"s/a\", \"type\": \"page\", \"order\": 1},"
                            " {\"path\": \"s/a/x\"}, {\"path\": \"s/a/y\"}, {\"path\": \"s/b\", \"type\": null, \"extra\": [1]}]}");
    const PluginRegistry registry(directory, QString());
    TreeItem *section = registry.getItem({ "s" });
    QVERIFY(section);
    // An empty path gives the root item.
    QCOMPARE(registry.getItem({}), registry.root());
    QCOMPARE(registry.getItem({ "s", "missing" }), nullptr);
    QCOMPARE(registry.getItem({ "s", "a", "x" })->location(), (QStringList { "s", "a", "x" }));
    // location relative to section leaves out the section's own path part.
    QCOMPARE(registry.getItem({ "s", "a", "x" })->location(section), (QStringList { "a", "x" }));
    // s has two children, a and b, and two grandchildren, x and y; nothing lies three levels down.
    QCOMPARE(section->count(0), 0);
    QCOMPARE(section->count(), 2);
    QCOMPARE(section->count(2), 2);
    QCOMPARE(section->count(3), 0);
    QCOMPARE(registry.getItem({ "s", "a" })->type(), QString("page"));
    TreeItem *b = registry.getItem({ "s", "b" });
    // A null type reads as "section", the same as a missing one.
    QCOMPARE(b->type(), QString("section"));
    QCOMPARE(b->shortTitle(), QString());
    // Unknown keys stay in the item's data; the JSON number 1 comes back as the double 1.0.
    QCOMPARE(b->data().value("extra"), QVariant(QVariantList { 1.0 }));
    // The item's data also records the file it came from, under from_file.
    QCOMPARE(b->data().value("from_file"), QVariant("f.json"));
}

void TestPluginRegistry::translations()
{
    const QString directory = directoryFor("translations");
    EntryFixture::writeFile(directory, "a.json",
                            "{\"translation_catalog\": \"settings-test\", \"entries\": [{\"path\": \"d\", \"title\": \"Display\","
                            " \"translation_id\": \"settings_test-la-display\", \"translation_id_short\": \"settings_test-la-display_short\"},"
                            " {\"path\": \"u\", \"title\": \"Untranslated\", \"translation_id\": \"settings_test-la-none\"}]}");
    // A catalogue name that walks out of the translation directory is refused.
    EntryFixture::writeFile(directory, "b.json",
                            "{\"translation_catalog\": \"../outside\", \"entries\": [{\"path\": \"o\", \"title\": \"Outside\","
                            " \"translation_id\": \"settings_test-la-outside\"}]}");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a plain file name.*outside"));
    // CATALOGUE_DIR is supplied at build time; the expected titles come from the catalogue there.
    const PluginRegistry registry(directory, QStringLiteral(CATALOGUE_DIR "/translations"));
    QCOMPARE(registry.getItem({ "d" })->title(), QString("Screen and brightness"));
    QCOMPARE(registry.getItem({ "d" })->shortTitle(), QString("Screen"));
    // An id the catalogue does not have leaves the title from the file.
    QCOMPARE(registry.getItem({ "u" })->title(), QString("Untranslated"));
    // With its catalogue refused, the entry keeps its untranslated title.
    QCOMPARE(registry.getItem({ "o" })->title(), QString("Outside"));
}

void TestPluginRegistry::hasGroup_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("member");
    // The rows rely on the usual system accounts and groups; a row whose user is missing is
    // skipped.
    QTest::newRow("primary group") << "root" << "root" << true;
    QTest::newRow("other group") << "root" << "nogroup" << false;
    QTest::newRow("unprivileged user, own group") << "nobody" << "nogroup" << true;
    QTest::newRow("unprivileged user, root") << "nobody" << "root" << false;
    // Membership through a supplementary group counts, not only the primary group.
    QTest::newRow("supplementary group") << "pulse" << "audio" << true;
    QTest::newRow("unknown group") << "root" << "no-such-group-here" << false;
    QTest::newRow("empty group") << "root" << "" << false;
    QTest::newRow("unknown user") << "" << "root" << false;
}

void TestPluginRegistry::hasGroup()
{
    QFETCH(QString, user);
    QFETCH(QString, group);
    QFETCH(bool, member);
    // A uid with no passwd record, used for the unknown-user row.
    uid_t uid = 4000000000u; // no such user
    if (!user.isEmpty()) {
        const passwd *record = getpwnam(user.toLocal8Bit().constData());
        if (!record)
            QSKIP("no such user on this machine");
        uid = record->pw_uid;
    }
    // velmora_access_control_hasgroup takes a uid and a group name; an empty or unknown name, or a
    // uid with no account, gives false.
    QCOMPARE(velmora_access_control_hasgroup(uid, group.toLocal8Bit().constData()), member);
}

QTEST_MAIN(TestPluginRegistry)
#include "tst_pluginregistry.moc"
