/*
 * Runs the test functions shared by every program's sweep over the rows its test passes in. Each
 * slot hands its row to m_sweep and fails with the text that comes back, because BusSweep's checks
 * return an empty string on success. privilegedCallers_data expands each privileged row into one
 * data row per identity.
 */
#include "sweeptest.h"

#include <QtTest>

SweepTest::SweepTest(const QList<SweepRow> &rows, bool checksPrivilege)
    : m_rows(rows)
    , m_checksPrivilege(checksPrivilege)
{
}

void SweepTest::everyMethodHasARow()
{
    const QString problems = m_sweep.checkTable(m_rows);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void SweepTest::sweep_data()
{
    BusSweep::addRows(m_rows);
}

void SweepTest::sweep()
{
    QFETCH(SweepRow, row);
    const QString problems = m_sweep.sweep(row);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void SweepTest::privilegedCallers_data()
{
    QTest::addColumn<SweepRow>("row");
    QTest::addColumn<QString>("identity");
    // A QSKIP in a data function skips every privilegedCallers row at once.
    if (!m_checksPrivilege)
        QSKIP("the program's methods answer only the daemons that own their names");
    for (const SweepRow &row : m_rows) {
        if (!BusSweep::isPrivileged(row))
            continue;
        for (const QString &identity : BusSweep::identities()) {
            // A row's name looks like "/agent_ui finishAction(i), " followed by the identity.
            const QString name = QStringLiteral("%1 %2(%3), %4").arg(row.path, row.member, row.signature, identity);
            QTest::newRow(qPrintable(name)) << row << identity;
        }
    }
}

void SweepTest::privilegedCallers()
{
    QFETCH(SweepRow, row);
    QFETCH(QString, identity);
    const QString problems = m_sweep.callAs(row, identity);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void SweepTest::cleanupTestCase()
{
    // Stopping the program here lets it exit while its peers are still on the bus.
    m_sweep.stop();
}
