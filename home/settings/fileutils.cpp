/*
 * Wraps a few QFile and QDir calls for QML and builds dated, numbered file names. The date comes
 * from a replaceable clock that setClock() swaps out.
 */
#include "fileutils.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QQmlInfo>

namespace {

const QString Placeholder = QStringLiteral("%1");

} // namespace

FileUtils::FileUtils(QObject *parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

FileUtils::~FileUtils() = default;

bool FileUtils::exists(const QString &fileName) const
{
    return QFile::exists(fileName);
}

void FileUtils::mkdir(const QString &path) const
{
    QDir().mkdir(path);
}

QString FileUtils::uniqueFileName(const QString &path, const QString &base) const
{
    // Without a place for the number every candidate would be the same name.
    if (!base.contains(Placeholder)) {
        qmlWarning(this) << "uniqueFileName: the base name has no %1: " << base;
        return QString();
    }

    QString stamped = base;
    // The C locale keeps the date in ASCII digits. The literal %1 in the format passes through
    // untouched, so the base's placeholder becomes the date digits, an underscore and %1 again,
    // ready for the number.
    stamped.replace(Placeholder, QLocale::c().toString(m_clock(), QStringLiteral("yyyyMMdd_%1")));
    const QDir directory(path);
    for (int n = 1; n <= MaxAttempts; ++n) {
        QString candidate = stamped;
        // Numbers are padded to three digits and grow past them: 7 gives 007 and 1234 gives 1234.
        // Each candidate is checked relative to `path`.
        candidate.replace(Placeholder, QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')));
        if (!directory.exists(candidate))
            return candidate;
    }
    qmlWarning(this) << "uniqueFileName: no free name for " << base << " in " << path;
    return QString();
}

void FileUtils::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}
