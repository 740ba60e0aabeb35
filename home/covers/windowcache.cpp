/*
 * Keeps still images of an application's window on disk and chooses which one to show. Setting the
 * application id or the orientation recomputes both orientation paths and whether each file
 * exists. updateCache() starts an asynchronous grab of the source item, and saveGrab() writes it
 * to the path chosen when the grab began, then checks both files again. saveGrab() also runs from
 * the destructor when a grab is still pending.
 */
#include "windowcache.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQmlInfo>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

bool isLandscape(Qt::ScreenOrientation orientation)
{
    return orientation == Qt::LandscapeOrientation || orientation == Qt::InvertedLandscapeOrientation;
}

// An id is a plain file name: a "/" would leave the cache directory, a leading "." would name a
// hidden file or climb out of it.
bool isSafeApplicationId(const QString &applicationId)
{
    return !applicationId.contains(QLatin1Char('/')) && !applicationId.startsWith(QLatin1Char('.'));
}

} // namespace

WindowCache::WindowCache(QObject *parent)
    : WindowCache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), parent)
{
}

WindowCache::WindowCache(const QString &cacheDirectory, QObject *parent)
    : QObject(parent)
    , m_cacheDirectory(cacheDirectory)
{
}

WindowCache::~WindowCache()
{
    if (m_grab)
        saveGrab();
}

QQuickItem *WindowCache::source() const
{
    return m_source;
}

void WindowCache::setSource(QQuickItem *source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
}

QString WindowCache::applicationId() const
{
    return m_applicationId;
}

void WindowCache::setApplicationId(const QString &applicationId)
{
    if (m_applicationId == applicationId)
        return;
    // An empty id passes this check and clears the paths. A refused id leaves the previous id and
    // paths in place and emits nothing.
    if (!isSafeApplicationId(applicationId)) {
        qmlWarning(this).noquote()
            << QStringLiteral("Refusing application id %1: it must not contain \"/\" or begin with \".\"").arg(applicationId);
        return;
    }
    m_applicationId = applicationId;
    emit applicationIdChanged();
    refreshPaths();
}

Qt::ScreenOrientation WindowCache::orientation() const
{
    return m_orientation;
}

void WindowCache::setOrientation(Qt::ScreenOrientation orientation)
{
    if (orientation == Qt::PrimaryOrientation || m_orientation == orientation)
        return;
    m_orientation = orientation;
    emit orientationChanged();
    refreshPaths();
}

QUrl WindowCache::location() const
{
    const QString path = locationPath();
    // When neither image exists, the location is an empty URL.
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

void WindowCache::updateCache()
{
    // Only one grab runs at a time: a call made while one is pending is ignored, not queued.
    if (m_grab || !m_source)
        return;
    m_grab = m_source->grabToImage();
    if (!m_grab)
        return; // the item is not in a window that renders
    // The target is fixed now, so if the orientation changes during the grab the image still goes
    // to the orientation it was taken in.
    m_grabTarget = m_primaryPath;
    // Queued: the result is released in saveGrab(), which must not happen inside its own signal.
    connect(m_grab.data(), &QQuickItemGrabResult::ready, this, &WindowCache::saveGrab, Qt::QueuedConnection);
}

void WindowCache::refreshPaths()
{
    // Example: with only a portrait image, turning to landscape makes the missing landscape path
    // primary, but the location stays the portrait file, so no signal is emitted.
    const QString previousLocation = locationPath();
    if (m_applicationId.isEmpty()) {
        m_primaryPath.clear();
        m_secondaryPath.clear();
        m_primaryExists = false;
        m_secondaryExists = false;
    } else {
        // Both landscape orientations share one image, and every other orientation uses the
        // portrait image.
        const bool landscape = isLandscape(m_orientation);
        m_primaryPath = imagePath(landscape);
        m_secondaryPath = imagePath(!landscape);
        m_primaryExists = QFileInfo::exists(m_primaryPath);
        m_secondaryExists = QFileInfo::exists(m_secondaryPath);
    }
    if (locationPath() != previousLocation)
        emit locationChanged();
}

void WindowCache::saveGrab()
{
    // Without a source item, a grab or a target the image is dropped unsaved, but the grab is
    // still released below so that a new updateCache() can start.
    if (m_source && m_grab && !m_grabTarget.isEmpty()) {
        const QString previousLocation = locationPath();
        QDir().mkpath(QFileInfo(m_grabTarget).absolutePath());
        // Written beside the target and renamed over it, so a reader never sees half an image.
        QSaveFile file(m_grabTarget);
        // If opening or encoding fails, commit() is skipped and any existing file stays as it was.
        if (file.open(QIODevice::WriteOnly) && m_grab->image().save(&file, "JPEG"))
            file.commit();
        // Both files are checked again because the target may be either one, depending on when the
        // grab began.
        m_primaryExists = !m_primaryPath.isEmpty() && QFileInfo::exists(m_primaryPath);
        m_secondaryExists = !m_secondaryPath.isEmpty() && QFileInfo::exists(m_secondaryPath);
        if (locationPath() != previousLocation)
            emit locationChanged();
    }
    m_grab.reset();
    m_grabTarget.clear();
}

QString WindowCache::imagePath(bool landscape) const
{
    return m_cacheDirectory + (landscape ? QLatin1String("/cached-windows/landscape/") : QLatin1String("/cached-windows/portrait/"))
        + m_applicationId + QLatin1String(".jpg");
}

QString WindowCache::locationPath() const
{
    // The current orientation's image is preferred, then the other orientation's image.
    if (m_primaryExists)
        return m_primaryPath;
    if (m_secondaryExists)
        return m_secondaryPath;
    return QString();
}
