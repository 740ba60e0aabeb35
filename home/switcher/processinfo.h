#ifndef PROCESSINFO_H
#define PROCESSINFO_H

#include "homepaths.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the home screen reads about other processes: their command lines from the process file
// system, how well a process runs a given command, and the desktop entry of the application it
// runs. It holds nothing but the two directories it reads, which tests point elsewhere.
class ProcessInfo
{
public:
    explicit ProcessInfo(const QString &procDirectory = HomePaths::procDirectory(),
                         const QString &applicationsDirectory = HomePaths::applicationsDirectory());

    QString procDirectory() const;
    QString applicationsDirectory() const;

    // The process's arguments that are longer than two characters, in order; empty when its
    // command line cannot be read (a vanished or foreign process).
    QStringList commandLineForPid(int pid) const;
    // How well the process runs `command`: the summed lengths of the command's words found among
    // its arguments, -1 when its command line is unreadable.
    int commandMatchScore(int pid, const QString &command, bool ignoreInvoker) const;
    // The path of the desktop entry named after the process's program, or the empty string.
    QString desktopFileForPid(int pid) const;
    // The localised name of that desktop entry, or the empty string.
    QString desktopNameForPid(int pid) const;

    // The same rules over a command line read before, for callers that consult it several times.
    // An invoker word in `command` is skipped, or makes the score -1 with `ignoreInvoker`.
    static int commandMatchScore(const QStringList &commandLine, const QString &command, bool ignoreInvoker);
    // Whether a process with this command line, taken on its own, runs `command`: a score above 3,
    // since one short word in common is too weak a sign.
    static bool runsCommand(const QStringList &commandLine, const QString &command, bool ignoreInvoker);
    QString desktopFileForCommandLine(const QStringList &commandLine) const;

    // The names of the process file system's entries that begin with a digit, as numbers.
    QList<int> processIds() const;
    // The file holding the process's out-of-memory score adjustment.
    QString oomScoreFile(int pid) const;

private:
    QString desktopEntryPathFor(const QStringList &commandLine) const;

    QString m_procDirectory;
    QString m_applicationsDirectory;
};

#endif
