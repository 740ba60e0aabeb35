#ifndef QMLPATH_H
#define QMLPATH_H

#include <QStringList>
#include <QUrl>

// The directories QML documents are looked up in, in the order they were appended.
class QmlPath
{
public:
    static void append(const QString &directory);
    // The absolute file URL of `relative` in the first directory that holds it; when none does,
    // `relative` as a relative URL.
    static QUrl to(const QString &relative);
    static QStringList directories();

private:
    QmlPath() = delete;
};

#endif
