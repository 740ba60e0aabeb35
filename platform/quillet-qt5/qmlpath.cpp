/*
 * Keeps one process-wide ordered list of absolute directories without duplicates, and resolves a
 * relative QML path against the first directory that holds it as a file.
 */
#include "qmlpath.h"

#include <QDir>
#include <QFileInfo>

namespace {

QStringList &searchPath()
{
    // This function-local static is created on first use and shared by every QmlPath call.
    static QStringList directories;
    return directories;
}

} // namespace

void QmlPath::append(const QString &directory)
{
    // A relative directory is resolved against the current working directory at the time of the
    // call; storing it absolute lets two spellings of the same directory be recognised as one.
    const QString absolute = QDir(directory).absolutePath();
    if (!searchPath().contains(absolute))
        searchPath().append(absolute);
}

QUrl QmlPath::to(const QString &relative)
{
    for (const QString &directory : qAsConst(searchPath())) {
        const QFileInfo document(QDir(directory), relative);
        if (document.isFile())
            return QUrl::fromLocalFile(document.absoluteFilePath());
    }
    // When no directory holds the file, the path comes back unchanged as a relative URL.
    return QUrl(relative);
}

QStringList QmlPath::directories()
{
    return searchPath();
}
