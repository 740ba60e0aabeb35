#ifndef HELPERPROCESS_H
#define HELPERPROCESS_H

#include <QByteArray>
#include <QProcess>

// One run of the privileged helper program. The exit-code contract (helper/README.md) lives here
// and nowhere else: a run succeeded only when the helper started, exited normally and returned
// 0. A crash, a helper that could not start and any other exit code are failures, and the
// helper's standard error output is logged as a warning for them.
//
// The input given to start() is written once the process runs, then wiped from memory and the
// write channel closed; the helper reads it to end of file.
class HelperProcess : public QProcess
{
    Q_OBJECT
public:
    explicit HelperProcess(const QString &program, QObject *parent = nullptr);
    ~HelperProcess() override;

    // Exit codes the helper speaks (helper/README.md).
    enum ExitCode { Success = 0, Failure = 1, Refused = 2, Usage = 64 };

    // Starts the helper with `arguments`; `input` goes to its standard input.
    void run(const QStringList &arguments, const QByteArray &input = QByteArray());
    bool isBusy() const { return state() != QProcess::NotRunning; }

    static QStringList acceptAskPasswordArguments(const QString &socket);
    static QStringList declineAskPasswordArguments(const QString &socket);
    static QStringList authenticatePolkitArguments(const QString &cookie, uint uid);

signals:
    // Emitted once per run, also when the helper could not start.
    void ended(bool succeeded);

private:
    void handleStateChanged(QProcess::ProcessState state);
    void wipeInput();

    QByteArray m_input;
    bool m_started = false;
};

#endif
