#ifndef QMLPATH_H
#define QMLPATH_H

#include <QStringList>
#include <QUrl>

// The directories QML documents are looked up in, in the order they were appended. Documents
// are only ever found in these directories, never relative to the working directory.
class QmlPath
{
public:
    // Adds an existing directory; an empty or missing one adds nothing (with a warning).
    static void append(const QString &directory);
    // The absolute file URL of `relative` in the first directory that holds it. When none does,
    // the absolute URL it would have in the first directory, which fails to load; with no
    // directory at all, an empty URL, which fails to load too.
    static QUrl to(const QString &relative);
    static QStringList directories();
    // A document URL that can be loaded without resolving it against the working directory.
    static bool isLoadable(const QUrl &document);

private:
    QmlPath() = delete;
};

#endif
