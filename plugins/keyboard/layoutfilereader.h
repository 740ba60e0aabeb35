#ifndef LAYOUTFILEREADER_H
#define LAYOUTFILEREADER_H

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Reads a layout description file: an INI file whose groups each describe one layout. Unlike a
// general settings parser it keeps the groups in the order the file lists them, which decides
// the order layouts are first enabled in.
class LayoutFileReader
{
public:
    struct Group {
        QString name;
        QList<QPair<QString, QString>> entries;
        QString value(const QString &key, const QString &defaultValue) const;
    };

    // Files larger than this are not read.
    static constexpr qint64 MaximumFileSize = 1024 * 1024;

    // The groups of the file in file order; none when the file cannot be read, is too large or
    // holds a line that is neither a comment, a group header nor a key and value.
    static QList<Group> read(const QString &path);
    static QList<Group> parse(const QByteArray &contents);
};

#endif
