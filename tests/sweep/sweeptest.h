#ifndef SWEEPTEST_H
#define SWEEPTEST_H

#include "bussweep.h"

#include <QObject>

// The test functions every program's sweep shares: the check of the table against what the
// program exports, and the sweep of each row. A program's test derives from it with its rows,
// and starts the program into `m_sweep` in its own initTestCase().
class SweepTest : public QObject
{
    Q_OBJECT

public:
    explicit SweepTest(const QList<SweepRow> &rows);

protected:
    BusSweep m_sweep;

private slots:
    void everyMethodHasARow();
    void sweep_data();
    void sweep();
    // The program stops before the test's peers go.
    void cleanupTestCase();

private:
    const QList<SweepRow> m_rows;
};

#endif
