/*
 * Tests that DesktopExec::commandLine turns a desktop-entry Exec value and a URL into an argument
 * list. It checks field-code expansion, quoting and escapes, and that an empty list comes back for
 * unusable input. The URL and the path contain spaces and shell characters, so the expected lists
 * show that they stay single arguments and are never interpreted by a shell.
 */
#include "desktopexec.h"

#include <QtTest>

class tst_DesktopExec : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
};

void tst_DesktopExec::commandLine_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("command");

    const QString file = QStringLiteral("file:///home/user/a b; rm -rf ~.txt");
    const QString path = QStringLiteral("/home/user/a b; rm -rf ~.txt");
    QTest::newRow("%u") << "viewer %u" << file << QStringList { "viewer", file };
    QTest::newRow("%U") << "viewer --new %U" << file << QStringList { "viewer", "--new", file };
    // %f gives the local path of a file URL, not the URL itself.
    QTest::newRow("%f gives the path") << "viewer %f" << file << QStringList { "viewer", path };
    // A non-file URL under %F is passed through unchanged as one argument.
    QTest::newRow("%F of a link") << "viewer %F" << "https://example.org/?a=$(id)" << QStringList { "viewer", "https://example.org/?a=$(id)" };
    QTest::newRow("no field code: appended") << "viewer" << file << QStringList { "viewer", file };
    // %i, %c and %k expand to nothing here; only %u takes the URL.
    QTest::newRow("other field codes dropped") << "viewer %i %c %k %u" << file << QStringList { "viewer", file };
    QTest::newRow("quoted program") << "\"/opt/my apps/viewer\" %u" << file << QStringList { "/opt/my apps/viewer", file };
    QTest::newRow("escapes in quotes") << "sh-free \"a \\\"b\\\" \\$c\" %u" << file << QStringList { "sh-free", "a \"b\" $c", file };
    QTest::newRow("percent sign") << "viewer --zoom=100%% %u" << file << QStringList { "viewer", "--zoom=100%", file };
    QTest::newRow("extra spaces") << "  viewer   %u  " << file << QStringList { "viewer", file };
    // An unterminated quote, an empty Exec and an Exec left empty once field codes are removed all
    // give an empty list.
    QTest::newRow("unterminated quote") << "viewer \"%u" << file << QStringList();
    QTest::newRow("empty") << "" << file << QStringList();
    QTest::newRow("only a field code") << "%i" << file << QStringList();
    // Without a URL, the field codes that would take it are removed rather than left as literal
    // text.
    QTest::newRow("no URL: its field codes dropped") << "viewer --new %U %f" << QString() << QStringList { "viewer", "--new" };
    QTest::newRow("no URL: nothing appended") << "viewer \"a b\"" << QString() << QStringList { "viewer", "a b" };
}

void tst_DesktopExec::commandLine()
{
    QFETCH(QString, exec);
    QFETCH(QString, url);
    QFETCH(QStringList, command);
    QCOMPARE(DesktopExec::commandLine(exec, QUrl(url)), command);
}

QTEST_GUILESS_MAIN(tst_DesktopExec)

#include "tst_desktopexec.moc"
