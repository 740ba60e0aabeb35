/*
 * Merges mimeapps.list files into three hashes that map a MIME type to ordered desktop ids. Each
 * file is parsed line by line. A group header picks the target hash, and keys under unknown groups
 * are skipped. Ids are appended without duplicates, so earlier files keep precedence.
 */
#include "mimeappslist.h"

#include <QFile>

namespace {
// The cap is 256 KiB. A longer file is cut there, possibly mid-line, and that partial line is
// parsed as it stands.
const qint64 MaximumFileSize = 256 * 1024;
}

MimeAppsList::MimeAppsList(const QStringList &files)
{
    for (const QString &file : files)
        read(file);
}

void MimeAppsList::read(const QString &fileName)
{
    QFile file(fileName);
    // Missing or unreadable files are skipped.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.read(MaximumFileSize));

    QHash<QString, QStringList> *group = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (line == QLatin1String("[Default Applications]"))
                group = &m_defaults;
            else if (line == QLatin1String("[Added Associations]"))
                group = &m_added;
            else if (line == QLatin1String("[Removed Associations]"))
                group = &m_removed;
            else
                group = nullptr;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // Lines before a known group, lines without '=' and lines with an empty key such as "=x"
        // are ignored.
        if (!group || equals <= 0)
            continue;
        const QString mimeType = line.left(equals).trimmed();
        QStringList &ids = (*group)[mimeType];
        // Earlier (more important) files come first.
        for (const QString &id : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Duplicates are compared after trimming.
            if (!ids.contains(id.trimmed()))
                ids.append(id.trimmed());
        }
    }
}

QStringList MimeAppsList::defaults(const QString &mimeType) const
{
    // An unknown type gives an empty list.
    return m_defaults.value(mimeType);
}

QStringList MimeAppsList::added(const QString &mimeType) const
{
    return m_added.value(mimeType);
}

QStringList MimeAppsList::removed(const QString &mimeType) const
{
    return m_removed.value(mimeType);
}
