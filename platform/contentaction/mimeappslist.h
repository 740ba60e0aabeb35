#ifndef MIMEAPPSLIST_H
#define MIMEAPPSLIST_H

#include <QHash>
#include <QString>
#include <QStringList>

// The associations of mimeapps.list files: for each MIME type, the desktop ids that
// [Default Applications] and [Added Associations] list and those [Removed Associations] drops.
// Files are read in order, the most important first; only the first few hundred kilobytes of a
// file are read.
class MimeAppsList
{
public:
    explicit MimeAppsList(const QStringList &files);

    QStringList defaults(const QString &mimeType) const;
    QStringList added(const QString &mimeType) const;
    QStringList removed(const QString &mimeType) const;

private:
    void read(const QString &file);

    QHash<QString, QStringList> m_defaults;
    QHash<QString, QStringList> m_added;
    QHash<QString, QStringList> m_removed;
};

#endif
