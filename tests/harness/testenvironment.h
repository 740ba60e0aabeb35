#ifndef TESTENVIRONMENT_H
#define TESTENVIRONMENT_H

#include <QMap>
#include <QProcess>
#include <QStringList>

namespace TestEnvironment {

// Scratch space of this test run, removed when the harness ends.
QString scratchDirectory();
// A new empty directory below the scratch space.
QString makeScratchDirectory(const QString &name);
QString sourceDirectory();
QString harnessDirectory();
// The session bus's activation directory: a service file added there (then ReloadConfig) lets
// the bus start that service on its first call.
QString sessionServiceDirectory();
// Lets the session bus start `program` on the first call to `name`: the bus gets an activation
// environment of the offscreen platform, the sanitizers' options and `environment`, and a service
// file whose program appends its output to `log`. False when the bus refused either step.
bool installSessionService(const QString &name, const QString &program, const QString &log,
                           const QMap<QString, QString> &environment);

// Whether `directory` is on a tmpfs of this process's own mount namespace, so that a test may
// write below a system path there without touching the machine's.
bool isPrivateTmpfs(const QString &directory);

// The command line that runs `command` as the unprivileged user nobody.
QStringList asNobody(const QStringList &command);

// Runs a command to its end (at most `timeoutMs`) with the event loop running, and returns its
// exit code, -1 if it did not finish; standard output and error go to `output` when given.
int run(const QStringList &command, QByteArray *output = nullptr, int timeoutMs = 20000);

} // namespace TestEnvironment

#endif
