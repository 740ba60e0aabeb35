/*
 * Reads facts about other processes from a process file system rooted at a configurable directory,
 * and matches them against launcher commands and desktop entries. commandLineForPid reads a
 * process's cmdline file and keeps only arguments longer than two characters. The static scoring
 * functions compare a command's words with those arguments. The desktop-entry lookups turn the
 * file name of the first argument into a .desktop path in the applications directory. Only the two
 * directory paths are held, so every query reads the file system again.
 */
#include "processinfo.h"

#include "mdesktopentry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Launcher programs that start the real application; they say nothing about which one.
bool isInvokerWord(const QString &word)
{
    // Both bare names and full paths are listed because command words are compared exactly as
    // written; their directory is not stripped.
    return word == QLatin1String("invoker") || word == QLatin1String("/usr/bin/invoker")
        || word == QLatin1String("velmora-qml") || word == QLatin1String("/usr/bin/velmora-qml");
}

QStringRef fileNamePart(const QString &path)
{
    // lastIndexOf gives -1 when there is no slash, so adding one starts at 0 and keeps the whole
    // string; for "/usr/bin/foo" it yields "foo".
    return path.midRef(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

ProcessInfo::ProcessInfo(const QString &procDirectory, const QString &applicationsDirectory)
    : m_procDirectory(procDirectory)
    , m_applicationsDirectory(applicationsDirectory)
{
}

QString ProcessInfo::procDirectory() const
{
    return m_procDirectory;
}

QString ProcessInfo::applicationsDirectory() const
{
    return m_applicationsDirectory;
}

QStringList ProcessInfo::commandLineForPid(int pid) const
{
    QFile file(m_procDirectory + QLatin1Char('/') + QString::number(pid) + QLatin1String("/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();

    QStringList arguments;
    // cmdline holds NUL-terminated arguments, so "app\0-v\0" splits into "app", "-v" and a final
    // empty piece.
    const QList<QByteArray> pieces = file.readAll().split('\0');
    for (const QByteArray &piece : pieces) {
        // One-letter options and the empty piece after the final NUL say nothing.
        const QString argument = QString::fromUtf8(piece);
        if (argument.length() > 2)
            arguments.append(argument);
    }
    return arguments;
}

int ProcessInfo::commandMatchScore(int pid, const QString &command, bool ignoreInvoker) const
{
    return commandMatchScore(commandLineForPid(pid), command, ignoreInvoker);
}

int ProcessInfo::commandMatchScore(const QStringList &commandLine, const QString &command, bool ignoreInvoker)
{
    if (commandLine.isEmpty())
        return -1;

    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    int score = 0;
    const QStringList words = command.split(whitespace);
    for (const QString &word : words) {
        // Short words and options are skipped, so a word such as "-p" never adds to the score.
        if (word.length() <= 2 || word.startsWith(QLatin1Char('-')))
            continue;
        if (isInvokerWord(word)) {
            // An invoker word rejects the whole command, even when earlier words have already
            // scored.
            if (ignoreInvoker)
                return -1;
            continue;
        }
        for (const QString &argument : commandLine) {
            // A word scores once for each argument it equals, whole or by file name. For the
            // command "foo" and the arguments "/usr/bin/foo" and "foo.qml", only the first
            // matches, giving a score of 3, which runsCommand still rejects.
            if (word == argument || word == fileNamePart(argument))
                score += word.length();
        }
    }
    return score;
}

bool ProcessInfo::runsCommand(const QStringList &commandLine, const QString &command, bool ignoreInvoker)
{
    return commandMatchScore(commandLine, command, ignoreInvoker) > 3;
}

QString ProcessInfo::desktopFileForPid(int pid) const
{
    return desktopFileForCommandLine(commandLineForPid(pid));
}

QString ProcessInfo::desktopNameForPid(int pid) const
{
    const QString path = desktopEntryPathFor(commandLineForPid(pid));
    if (path.isEmpty())
        return QString();
    const MDesktopEntry entry(path);
    // An entry that fails to parse gives the empty string, the same as an unreadable command line.
    return entry.isValid() ? entry.name() : QString();
}

QString ProcessInfo::desktopFileForCommandLine(const QStringList &commandLine) const
{
    const QString path = desktopEntryPathFor(commandLine);
    if (path.isEmpty())
        return QString();
    const MDesktopEntry entry(path);
    return entry.isValid() ? entry.fileName() : QString();
}

QString ProcessInfo::desktopEntryPathFor(const QStringList &commandLine) const
{
    if (commandLine.isEmpty())
        return QString();
    // The file-name part holds no "/", so the path stays inside the applications directory.
    return m_applicationsDirectory + QLatin1Char('/') + fileNamePart(commandLine.first())
        + QLatin1String(".desktop");
}

QList<int> ProcessInfo::processIds() const
{
    // One glob per leading digit, so named entries such as "self" are not listed.
    static const QStringList startsWithDigit { QStringLiteral("0*"), QStringLiteral("1*"), QStringLiteral("2*"),
                                               QStringLiteral("3*"), QStringLiteral("4*"), QStringLiteral("5*"),
                                               QStringLiteral("6*"), QStringLiteral("7*"), QStringLiteral("8*"),
                                               QStringLiteral("9*") };
    const QStringList names = QDir(m_procDirectory)
                                  .entryList(startsWithDigit, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::NoSort);
    QList<int> pids;
    pids.reserve(names.size());
    for (const QString &name : names)
        pids.append(name.toInt());
    return pids;
}

QString ProcessInfo::oomScoreFile(int pid) const
{
    return m_procDirectory + QLatin1Char('/') + QString::number(pid) + QLatin1String("/oom_score_adj");
}
