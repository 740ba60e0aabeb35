/*
 * The helper's life runs through handleStateChanged(): run() stores the input and starts the
 * process, reaching Running writes and wipes that input, and reaching NotRunning decides the
 * outcome and emits ended(). The destructor disconnects that handler first, so a helper killed
 * during teardown emits nothing.
 */
#include "helperprocess.h"

#include "secretwipe.h"
#include "securityuilogging.h"

HelperProcess::HelperProcess(const QString &program, QObject *parent)
    : QProcess(parent)
{
    setProgram(program);
    connect(this, &QProcess::stateChanged, this, &HelperProcess::handleStateChanged);
}

HelperProcess::~HelperProcess()
{
    wipeInput();
    // Only at shutdown or when its request is torn down: nobody waits for the answer any more.
    if (state() != QProcess::NotRunning) {
        disconnect(this, &QProcess::stateChanged, this, &HelperProcess::handleStateChanged);
        kill();
        waitForFinished(1000);
    }
}

void HelperProcess::run(const QStringList &arguments, const QByteArray &input)
{
    // A second run while one is still going is dropped silently: its input is not kept and no
    // ended() follows for it.
    if (isBusy())
        return;
    wipeInput();
    m_input = input;
    // Reset so that a start that never reaches Running is reported as a failure to start, not
    // judged by the previous run's state.
    m_started = false;
    setArguments(arguments);
    start(QIODevice::ReadWrite);
}

bool HelperProcess::exitCodeMeansSuccess(const QStringList &arguments, int exitCode)
{
    // An empty list gives an empty string and falls into the ask-password rule; for example
    // "--authenticate-polkit" with code 1 is false, "--accept-ask-password" with code 1 is true.
    if (arguments.value(0) == QLatin1String("--authenticate-polkit"))
        return exitCode == 0;
    return exitCode != 0;
}

QStringList HelperProcess::acceptAskPasswordArguments(const QString &socket)
{
    return { QStringLiteral("--accept-ask-password"), socket };
}

QStringList HelperProcess::declineAskPasswordArguments(const QString &socket)
{
    return { QStringLiteral("--decline-ask-password"), socket };
}

QStringList HelperProcess::authenticatePolkitArguments(const QString &cookie, uint uid)
{
    return { QStringLiteral("--authenticate-polkit"), cookie, QString::number(uid) };
}

void HelperProcess::handleStateChanged(QProcess::ProcessState state)
{
    if (state == QProcess::Running) {
        m_started = true;
        // The input is written only after Running, because writing during Starting could fail;
        // closing the write channel lets the helper see end of file.
        write(m_input);
        wipeInput();
        closeWriteChannel();
        return;
    }
    // Starting needs no handling; only Running and NotRunning matter.
    if (state != QProcess::NotRunning)
        return;

    // Covers a helper that never reached Running, whose input would otherwise stay in memory.
    wipeInput();
    const bool succeeded = m_started && exitStatus() == QProcess::NormalExit
                           && exitCodeMeansSuccess(arguments(), exitCode());
    if (!succeeded) {
        if (!m_started)
            qCWarning(lcSecurityUi) << "Could not start" << program();
        else if (exitStatus() == QProcess::CrashExit)
            qCWarning(lcSecurityUi) << "quillet-security-ui-helper crashed";
        const QByteArray errors = readAllStandardError();
        if (!errors.isEmpty())
            qCWarning(lcSecurityUi).noquote() << QString::fromUtf8(errors).trimmed();
    }
    emit ended(succeeded);
}

void HelperProcess::wipeInput()
{
    SecretWipe::wipe(m_input);
}
