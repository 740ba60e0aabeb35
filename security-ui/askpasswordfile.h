#ifndef ASKPASSWORDFILE_H
#define ASKPASSWORDFILE_H

#include <QString>
#include <QtGlobal>

// One query file of systemd's ask-password protocol, read with a parser of the file's own
// format: "[Ask]" then one "Key=value" a line, the value raw to the end of the line (systemd
// writes the Message unquoted, commas and semicolons included). Only regular files owned by
// root are read, without following links, and at most MaximumSize bytes of them.
struct AskPasswordFile
{
    static constexpr qint64 MaximumSize = 64 * 1024;

    // Reads `path`; false when it is not a readable regular file owned by `ownerUid`, is too large
    // or has no "[Ask]" section.
    bool read(const QString &path, uint ownerUid = 0);
    // Parses the text of a query file; keys that are missing keep their zero values.
    bool parse(const QByteArray &contents);

    QString message;
    QString socket;
    qint64 pid = 0;
    bool echo = false;
    bool silent = false;
    qint64 notAfter = 0;
};

#endif
