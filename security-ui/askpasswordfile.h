#ifndef ASKPASSWORDFILE_H
#define ASKPASSWORDFILE_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// One query file of systemd's ask-password protocol, read the way systemd writes it: "[Ask]" then
// one "Key=value" a line, "Message" last and raw (commas, semicolons and newlines included). The
// first occurrence of a key counts, and everything from "Message=" to the end of the file is the
// message, so a message can neither override a key nor pose as a second query. Only regular files owned by
// root are read, without following links, and at most MaximumSize bytes of them.
struct AskPasswordFile
{
    static constexpr qint64 MaximumSize = 64 * 1024;

    // Reads `path`; false when it is not a readable regular file owned by `ownerUid`, is too large
    // or has no "[Ask]" section.
    bool read(const QString &path, uint ownerUid = 0);
    // Parses the text of a query file; keys that are missing keep their zero values.
    bool parse(const QByteArray &contents);

private:
    static QString messageFrom(const QList<QByteArray> &lines, int line, int column);

public:
    QString message;
    QString socket;
    qint64 pid = 0;
    bool echo = false;
    bool silent = false;
    qint64 notAfter = 0;
};

#endif
