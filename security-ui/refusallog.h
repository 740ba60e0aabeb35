#ifndef REFUSALLOG_H
#define REFUSALLOG_H

#include <QElapsedTimer>
#include <QtGlobal>

// A bound on the warnings that refused calls and inputs write: any process may cause a refusal
// as often as it likes, so at most `burst` of them are written per interval. The first one
// written after a quiet stretch says how many were left out.
class RefusalLog
{
public:
    explicit RefusalLog(int burst = 10, qint64 intervalMs = 60000);

    // Whether this refusal may be written; `left out` gets the number dropped since the last one
    // written.
    bool admit(int *leftOut);
    // Shortens the interval, for tests.
    void setInterval(qint64 milliseconds);

private:
    int m_burst;
    qint64 m_interval;
    QElapsedTimer m_window;
    int m_written = 0;
    int m_leftOut = 0;
};

#endif
