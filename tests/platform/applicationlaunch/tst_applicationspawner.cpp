// Applications started by a program that holds the privileged group, run as an ordinary user
// the way a device's service manager starts the home program: the group and the capability to
// change groups granted, or only the group, or neither. "users" stands for the privileged group.
#include <QtTest>

#include <grp.h>
#include <signal.h>

namespace {

// A line of /proc/<pid>/status, such as "Groups" or "CapEff".
QString statusLine(qint64 pid, const QString &key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("(gone)");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key.toUtf8() + ':'))
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    }
    return QString();
}

bool holdsGroup(qint64 pid, gid_t group)
{
    const QStringList groups = statusLine(pid, QStringLiteral("Groups")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList ids = statusLine(pid, QStringLiteral("Gid")).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    return groups.contains(QString::number(group)) || ids.contains(QString::number(group));
}

} // namespace

class tst_ApplicationSpawner : public QObject
{
    Q_OBJECT

private slots:
    void applicationsLeaveTheGroup_data();
    void applicationsLeaveTheGroup();
};

void tst_ApplicationSpawner::applicationsLeaveTheGroup_data()
{
    QTest::addColumn<QStringList>("grant");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("programKeepsGroup");

    QTest::newRow("group and capability from the service manager")
        << QStringList { "--groups=users", "--inh-caps=+setgid", "--ambient-caps=+setgid" } << true << true;
    QTest::newRow("group without the capability: refused")
        << QStringList { "--groups=users" } << false << true;
    QTest::newRow("no group") << QStringList { "--clear-groups" } << true << false;
}

void tst_ApplicationSpawner::applicationsLeaveTheGroup()
{
    QFETCH(QStringList, grant);
    QFETCH(bool, started);
    QFETCH(bool, programKeepsGroup);

    const struct group *users = getgrnam("users");
    QVERIFY(users);
    const gid_t group = users->gr_gid;
    grant.replaceInStrings(QStringLiteral("users"), QString::number(group));

    QProcess probe;
    probe.start(QStringLiteral("setpriv"), QStringList { "--reuid=4242", "--regid=4242" } + grant
                                               + QStringList { QStringLiteral(PROBE), QStringLiteral("users") });
    QVERIFY(probe.waitForStarted());
    QVERIFY(probe.waitForReadyRead(20000));
    const QStringList answer = QString::fromUtf8(probe.readLine()).trimmed().split(QLatin1Char(' '));
    const qint64 program = probe.processId();

    QCOMPARE(holdsGroup(program, group), programKeepsGroup);
    // Whatever the service manager granted, the program keeps no capability.
    QCOMPARE(statusLine(program, QStringLiteral("CapEff")), QStringLiteral("0000000000000000"));
    QCOMPARE(statusLine(program, QStringLiteral("CapPrm")), QStringLiteral("0000000000000000"));
    QCOMPARE(statusLine(program, QStringLiteral("CapAmb")), QStringLiteral("0000000000000000"));

    if (!started) {
        QCOMPARE(answer.value(0), QStringLiteral("refused"));
    } else {
        QCOMPARE(answer.value(0), QStringLiteral("started"));
        const qint64 application = answer.value(1).toLongLong();
        QVERIFY(application > 0);
        QVERIFY(!holdsGroup(application, group));
        QCOMPARE(statusLine(application, QStringLiteral("Uid")).section(QLatin1Char('\t'), 0, 0), QStringLiteral("4242"));
        QCOMPARE(statusLine(application, QStringLiteral("CapEff")), QStringLiteral("0000000000000000"));
        QCOMPARE(statusLine(application, QStringLiteral("CapAmb")), QStringLiteral("0000000000000000"));
        // The environment is the program's as it is when the application starts.
        QFile environment(QStringLiteral("/proc/%1/environ").arg(application));
        QVERIFY(environment.open(QIODevice::ReadOnly));
        QVERIFY(environment.readAll().split('\0').contains("QUILLET_SPAWNER_PROBE=set after the start"));
        ::kill(pid_t(application), SIGKILL);
    }
    probe.closeWriteChannel();
    QVERIFY(probe.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(tst_ApplicationSpawner)
#include "tst_applicationspawner.moc"
