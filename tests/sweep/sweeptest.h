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
    // `checksPrivilege`: the program's restricted methods admit the group "privileged" and root
    // (rather than only the daemon that owns some name), so the identity table applies.
    explicit SweepTest(const QList<SweepRow> &rows, bool checksPrivilege = true);

protected:
    BusSweep m_sweep;

private slots:
    void everyMethodHasARow();
    void sweep_data();
    void sweep();
    // Every privileged method, called by each identity from a separate process: only a member
    // of "privileged" and root pass, every time.
    void privilegedCallers_data();
    void privilegedCallers();
    // The program stops before the test's peers go.
    void cleanupTestCase();

private:
    const QList<SweepRow> m_rows;
    const bool m_checksPrivilege;
};

#endif
