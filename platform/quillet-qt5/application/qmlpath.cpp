/*
 * Keeps one process-wide list of absolute directories, filled by append() and searched in order by
 * to(). isLoadable() accepts only URLs that need no resolving against the working directory.
 */
#include "qmlpath.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcQmlPath, "org.velmoraos.quillet.qmlpath", QtWarningMsg)

QStringList &searchPath()
{
    // Created on first use.
    static QStringList directories;
    return directories;
}

} // namespace

void QmlPath::append(const QString &directory)
{
    // QDir("") is the working directory: an empty or missing path must not turn into it.
    if (directory.isEmpty() || !QFileInfo(directory).isDir()) {
        qCWarning(lcQmlPath) << "Not adding a missing QML directory:" << directory;
        return;
    }
    // Stored absolute and without duplicates, so a later change of working directory does not move
    // it.
    const QString absolute = QDir(directory).absolutePath();
    if (!searchPath().contains(absolute))
        searchPath().append(absolute);
}

QUrl QmlPath::to(const QString &relative)
{
    const QStringList &directories = searchPath();
    for (const QString &directory : directories) {
        const QFileInfo document(QDir(directory), relative);
        if (document.isFile())
            return QUrl::fromLocalFile(document.absoluteFilePath());
    }
    if (directories.isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(QFileInfo(QDir(directories.first()), relative).absoluteFilePath());
}

QStringList QmlPath::directories()
{
    return searchPath();
}

bool QmlPath::isLoadable(const QUrl &document)
{
    return document.isValid() && !document.isRelative() && (!document.isLocalFile() || QDir::isAbsolutePath(document.toLocalFile()));
}
