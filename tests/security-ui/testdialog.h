#ifndef TESTDIALOG_H
#define TESTDIALOG_H

#include "testenvironment.h"

#include <QFile>

// A dialog document that is a bare window with the "agent" property the agents set; returns its
// path in a new scratch directory.
inline QString writeTestDialog(const QString &name = QStringLiteral("Dialog.qml"),
                               const QByteArray &contents = "import QtQuick 2.6\nimport QtQuick.Window 2.2\n"
                                                            "Window { property QtObject agent }\n")
{
    static int count = 0;
    const QString path = TestEnvironment::makeScratchDirectory(QStringLiteral("dialog-%1").arg(++count)) + '/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return QString();
    return path;
}

#endif
