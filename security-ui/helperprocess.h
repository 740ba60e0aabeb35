#ifndef HELPERPROCESS_H
#define HELPERPROCESS_H

#include <QByteArray>
#include <QProcess>

// One run of the privileged helper program. The exit-code contract (helper/README.md) lives here
// and nowhere else. A run can only succeed when the helper started and exited normally; then the
// mode decides: in the two ask-password modes a non-zero code means the answer was delivered and
// 0 that it was not, in the polkit mode 0 means success and anything else failure. A crash or a
// helper that could not start is a failure in every mode, and the helper's standard error output
// is logged as a warning for each failed run.
//
// The input given to start() is written once the process runs, then wiped from memory and the
// write channel closed; the helper reads it to end of file.
class HelperProcess : public QProcess
{
    Q_OBJECT
public:
    explicit HelperProcess(const QString &program, QObject *parent = nullptr);
    ~HelperProcess() override;

    // Whether a normal exit with `exitCode` counts as success for a run with these arguments.
    static bool exitCodeMeansSuccess(const QStringList &arguments, int exitCode);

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
