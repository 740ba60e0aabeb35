#ifndef CHILDPROCESS_H
#define CHILDPROCESS_H

#include <QByteArray>
#include <QProcess>

// A process that a benchmark starts and owns: it is asked to end when the benchmark dies (even
// when the benchmark is killed), and it is stopped and reaped when the object goes.
class ChildProcess : public QProcess
{
public:
    explicit ChildProcess(QObject *parent = nullptr);
    ~ChildProcess() override;

    // Waits up to `timeoutMs` for a line of standard output that starts with `prefix` and returns
    // it without its line break; an empty array when none came or the process ended first.
    QByteArray waitForLine(const QByteArray &prefix, int timeoutMs);

    // Asks the process to end, then kills it if it has not ended within a few seconds.
    void stop();

protected:
    void setupChildProcess() override;

private:
    QByteArray m_pending;
};

#endif
