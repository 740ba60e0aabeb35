#include "sweeptest.h"

#include <QtTest>

SweepTest::SweepTest(const QList<SweepRow> &rows)
    : m_rows(rows)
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

void SweepTest::cleanupTestCase()
{
    m_sweep.stop();
}
