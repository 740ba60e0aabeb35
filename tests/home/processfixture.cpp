/*
 * Lays out a scratch directory with "proc" and "applications" subdirectories, fills them with
 * per-pid directories and desktop entries, and hands both paths to ProcessInfo through
 * processInfo(). Each addProcess() takes the next pid from a counter, so processes of one fixture
 * never share a directory. Writing goes through writeFile(), and a failed write ends the run with
 * qFatal. A failed read returns an empty array instead.
 */
#include "processfixture.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // False when the file cannot be opened or fewer bytes than given are written. Truncate makes a
    // rewrite replace the old content instead of overwriting its start.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

ProcessFixture::ProcessFixture(const QString &name)
    : m_root(TestEnvironment::makeScratchDirectory(name))
{
    QDir(m_root).mkpath(QStringLiteral("proc"));
    QDir(m_root).mkpath(QStringLiteral("applications"));
}

ProcessInfo ProcessFixture::processInfo() const
{
    return ProcessInfo(procDirectory(), applicationsDirectory());
}

QString ProcessFixture::procDirectory() const
{
    return m_root + QStringLiteral("/proc");
}

QString ProcessFixture::applicationsDirectory() const
{
    return m_root + QStringLiteral("/applications");
}

int ProcessFixture::addProcess(const QStringList &arguments)
{
    // The counter starts at 40000, so the first pid is 40001. Pids are never reused within a
    // fixture.
    const int pid = ++m_lastPid;
    QDir(procDirectory()).mkpath(QString::number(pid));
    QByteArray commandLine;
    // Every argument, the last one too, is followed by a NUL: { "sleep", "5" } gives the 8 bytes
    // "sleep\0" "5\0".
    for (const QString &argument : arguments)
        commandLine += argument.toUtf8() + '\0';
    writeProcessFile(pid, QStringLiteral("cmdline"), commandLine);
    return pid;
}

void ProcessFixture::writeProcessFile(int pid, const QString &name, const QByteArray &content)
{
    if (!writeFile(procDirectory() + QLatin1Char('/') + QString::number(pid) + QLatin1Char('/') + name, content))
        qFatal("ProcessFixture: cannot write %s of process %d", qPrintable(name), pid);
}

QByteArray ProcessFixture::readProcessFile(int pid, const QString &name) const
{
    QFile file(procDirectory() + QLatin1Char('/') + QString::number(pid) + QLatin1Char('/') + name);
    // A missing file or pid reads as an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ProcessFixture::addDesktopEntry(const QString &fileName, const QByteArray &keys, const QString &directory)
{
    const QString path = (directory.isEmpty() ? applicationsDirectory() : directory) + QLatin1Char('/') + fileName;
    // Name is the file name up to its first dot: "my.app.desktop" gives "my". `keys` goes in
    // verbatim, with a newline after it.
    const QByteArray content = "[Desktop Entry]\nType=Application\nName=" + fileName.section('.', 0, 0).toUtf8()
        + '\n' + keys + '\n';
    if (!writeFile(path, content))
        qFatal("ProcessFixture: cannot write %s", qPrintable(path));
    return path;
}
