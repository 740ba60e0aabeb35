#ifndef ENTRYFIXTURE_H
#define ENTRYFIXTURE_H

#include "pluginregistry.h"
#include "treeitem.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>

// Entry files in scratch directories and a readable dump of the tree they give.
namespace EntryFixture {

// Writes `json` as `name` into `directory` with `permissions` (0644: what a package installs).
inline bool writeFile(const QString &directory, const QString &name, const QByteArray &json,
                      QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                          | QFile::ReadOther)
{
    QFile file(directory + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(json);
    file.close();
    return file.setPermissions(permissions);
}

// An entry file whose entries are given as "path=title" ("path" alone: no title).
inline QByteArray entries(const QStringList &pathsAndTitles)
{
    QByteArray json = "{\"entries\": [";
    for (int i = 0; i < pathsAndTitles.size(); ++i) {
        const QStringList parts = pathsAndTitles.at(i).split(QLatin1Char('='));
        json += (i ? ", " : "") + QByteArray("{\"path\": \"") + parts.at(0).toUtf8() + '"';
        if (parts.size() > 1)
            json += ", \"title\": \"" + parts.at(1).toUtf8() + '"';
        json += '}';
    }
    return json + "]}";
}

// Every item below `item`, one line each, sorted: "path <- file: title" ("-" for a
// placeholder).
inline void dump(const TreeItem *item, QStringList *lines)
{
    for (const TreeItem *child : item->children()) {
        const QString file = child->fromFile().isEmpty() ? QStringLiteral("-") : child->fromFile();
        lines->append(child->location().join(QLatin1Char('/')) + QStringLiteral(" <- ") + file + QStringLiteral(": ")
                      + child->title());
        dump(child, lines);
    }
}

inline QStringList dump(const PluginRegistry &registry)
{
    QStringList lines;
    dump(registry.root(), &lines);
    lines.sort();
    return lines;
}

// Runs the registry's rescan at once, as its timer would.
inline void rescan(PluginRegistry &registry)
{
    QMetaObject::invokeMethod(&registry, "monitoredDirectoryChanged", Qt::DirectConnection);
}

} // namespace EntryFixture

#endif
