/*
 * Walks a directory path with openat, one component at a time from the root. Each step holds one
 * descriptor and closes its parent behind it, so the final descriptor names a directory reached
 * without links. open first tests the cleaned paths, then descends the canonical home, then the
 * rest of the requested path, creating that rest if asked. The file methods all act relative to
 * the held descriptor. The move operations hand the descriptor over and leave -1 behind, so only
 * one object closes it.
 */
#include "screenshotdirectory.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_DIRECTORY with O_NOFOLLOW makes a link fail: with O_PATH the link itself would be opened, but
// a link is not a directory.
constexpr int DirectoryFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// `path` is `directory` itself or lies below it; both are clean absolute paths.
bool isWithin(const QString &path, const QString &directory)
{
    if (directory == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added '/' keeps '/home/ab' from passing as lying below '/home/a'.
    return path == directory || path.startsWith(directory + QLatin1Char('/'));
}

// Descends from `parent` (which it closes) through `components`; -1 when one is missing, is not
// a directory or is a link.
int descend(int parent, const QStringList &components, bool create)
{
    for (const QString &component : components) {
        const QByteArray name = QFile::encodeName(component);
        // An existing entry is not an error here; the openat that follows checks that it is a real
        // directory.
        if (create && mkdirat(parent, name.constData(), 0777) != 0 && errno != EEXIST) {
            close(parent);
            return -1;
        }
        const int child = openat(parent, name.constData(), DirectoryFlags);
        // The parent is closed on success and on failure alike, so only the last descriptor
        // survives the walk.
        close(parent);
        if (child < 0)
            return -1;
        parent = child;
    }
    return parent;
}

} // namespace

ScreenshotDirectory::ScreenshotDirectory(int descriptor)
    : m_descriptor(descriptor)
{
}

ScreenshotDirectory::~ScreenshotDirectory()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

ScreenshotDirectory::ScreenshotDirectory(ScreenshotDirectory &&other) noexcept
    : m_descriptor(other.m_descriptor)
{
    other.m_descriptor = -1;
}

ScreenshotDirectory &ScreenshotDirectory::operator=(ScreenshotDirectory &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            close(m_descriptor);
        m_descriptor = other.m_descriptor;
        other.m_descriptor = -1;
    }
    return *this;
}

ScreenshotDirectory ScreenshotDirectory::open(const QString &home, const QString &directory, bool create)
{
    const QString cleanHome = QDir::cleanPath(home);
    // This is empty when home does not exist, and the walk then never starts.
    const QString canonicalHome = QDir(home).canonicalPath();
    if (home.isEmpty() || canonicalHome.isEmpty() || !isWithin(directory, cleanHome))
        return ScreenshotDirectory();

    const int root = ::open("/", DirectoryFlags);
    if (root < 0)
        return ScreenshotDirectory();
    const int homeDescriptor = descend(root, canonicalHome.split(QLatin1Char('/'), Qt::SkipEmptyParts), false);
    if (homeDescriptor < 0)
        return ScreenshotDirectory();
    // The part below the clean home is descended from the canonical home. For example, home
    // '/home/u' and directory '/home/u/Pictures/x' give the components 'Pictures' and 'x'.
    const QStringList below = directory.mid(cleanHome.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return ScreenshotDirectory(descend(homeDescriptor, below, create));
}

bool ScreenshotDirectory::isValid() const
{
    return m_descriptor >= 0;
}

bool ScreenshotDirectory::contains(const QString &name) const
{
    struct stat status;
    // AT_SYMLINK_NOFOLLOW looks at a link itself, so a dangling link still counts as taking the
    // name.
    return fstatat(m_descriptor, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

int ScreenshotDirectory::createFile(const QString &name) const
{
    return openat(m_descriptor, QFile::encodeName(name).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

void ScreenshotDirectory::removeFile(const QString &name) const
{
    // With flags 0, unlinkat removes only a non-directory entry.
    unlinkat(m_descriptor, QFile::encodeName(name).constData(), 0);
}
