#ifndef PROCESSFIXTURE_H
#define PROCESSFIXTURE_H

#include "processinfo.h"

#include <QByteArray>
#include <QStringList>

// A stand-in process file system and desktop-entry directory in the scratch space, for tests
// that need processes with exact command lines without starting them.
class ProcessFixture
{
public:
    explicit ProcessFixture(const QString &name);

    ProcessInfo processInfo() const;
    QString procDirectory() const;
    QString applicationsDirectory() const;

    // A process under a fresh pid whose command line holds `arguments`, NUL-terminated as the
    // kernel writes it.
    int addProcess(const QStringList &arguments);
    // Writes a file of the process's directory, such as "oom_score_adj".
    void writeProcessFile(int pid, const QString &name, const QByteArray &content);
    QByteArray readProcessFile(int pid, const QString &name) const;

    // Writes an application's desktop entry (Type, Name and `keys`) into `directory`, the
    // applications directory by default, and returns its path.
    QString addDesktopEntry(const QString &fileName, const QByteArray &keys, const QString &directory = QString());

private:
    QString m_root;
    int m_lastPid = 40000;
};

#endif
