/*
 * Reads a query file through one descriptor: it opens the file without following links, checks its
 * type, owner and size with fstat, reads at most MaximumSize bytes and parses them. parse walks
 * the lines, tracks whether it is inside [Ask] and fills the public fields. A Message key hands
 * the rest of the file to messageFrom and ends the walk.
 */
#include "askpasswordfile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool AskPasswordFile::read(const QString &path, uint ownerUid)
{
    // O_NONBLOCK keeps open from hanging on a FIFO, which fstat then refuses as not regular.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;

    struct stat status;
    // The checks run on the open descriptor, so the file checked is the one that is read.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ownerUid
        || status.st_size > MaximumSize) {
        ::close(fd);
        return false;
    }

    QByteArray contents(MaximumSize, Qt::Uninitialized);
    qint64 length = 0;
    // The loop reads until end of file; a file that grew after fstat is cut at MaximumSize.
    while (length < MaximumSize) {
        const ssize_t count = ::read(fd, contents.data() + length, MaximumSize - length);
        if (count < 0) {
            ::close(fd);
            return false;
        }
        if (count == 0)
            break;
        length += count;
    }
    ::close(fd);
    contents.truncate(int(length));
    return parse(contents);
}

bool AskPasswordFile::parse(const QByteArray &contents)
{
    bool inAsk = false;
    bool sawAsk = false;
    QSet<QByteArray> seen;
    const QList<QByteArray> lines = contents.split('\n');
    for (int i = 0; i < lines.count(); ++i) {
        const QByteArray &rawLine = lines.at(i);
        // For CRLF lines, the carriage return is dropped before any matching.
        const QByteArray line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
        if (line.startsWith('[')) {
            // Any other section header ends [Ask], and keys inside it are ignored.
            inAsk = line.trimmed() == "[Ask]";
            sawAsk = sawAsk || inAsk;
            continue;
        }
        const int equals = line.indexOf('=');
        // An index of 0 or below means there is no '=' or the key name is empty.
        if (!inAsk || equals <= 0)
            continue;

        const QByteArray key = line.left(equals).trimmed();
        // systemd writes each key once; a second one can only come from inside a message.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const QByteArray value = line.mid(equals + 1);
        if (key == "Message") {
            message = messageFrom(lines, i, equals + 1);
            // Every later line belongs to the message, so parsing stops here.
            break;
        }
        if (key == "Socket")
            socket = QString::fromUtf8(value.trimmed());
        else if (key == "PID")
            pid = value.trimmed().toLongLong();
        else if (key == "Echo")
            echo = value.trimmed().toLongLong() != 0;
        else if (key == "Silent")
            silent = value.trimmed().toLongLong() != 0;
        else if (key == "NotAfter")
            notAfter = value.trimmed().toLongLong();
    }
    // A file with [Ask] but no keys still counts as read, with all fields at zero.
    return sawAsk;
}

QString AskPasswordFile::messageFrom(const QList<QByteArray> &lines, int line, int column)
{
    // systemd writes the message last and as it is, so every line after "Message=" belongs to it;
    // only the newline that ends the file is not part of it.
    QByteArray text = lines.at(line).mid(column);
    // For example, "Message=a\nb\n" splits into "Message=a", "b" and "", giving "a\nb\n", which is
    // cut to "a\nb".
    for (int i = line + 1; i < lines.count(); ++i)
        text += '\n' + lines.at(i);
    if (text.endsWith("\r\n"))
        text.chop(2);
    else if (text.endsWith('\n'))
        text.chop(1);
    return QString::fromUtf8(text);
}
