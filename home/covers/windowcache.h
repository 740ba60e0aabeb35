#ifndef WINDOWCACHE_H
#define WINDOWCACHE_H

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QUrl>

class QQuickItem;
class QQuickItemGrabResult;

// A still image of an application's window kept on disk, one per orientation, under
// "<cache>/cached-windows/<portrait|landscape>/<applicationId>.jpg". updateCache() grabs the
// source item into the image of the current orientation; location is the best image there is:
// the current orientation's, else the other one's, else none. Images outlive the object and are
// found again by the next cache for the same application.
class WindowCache : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString applicationId READ applicationId WRITE setApplicationId NOTIFY applicationIdChanged)
    Q_PROPERTY(Qt::ScreenOrientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(QUrl location READ location NOTIFY locationChanged)

public:
    // Images go below the platform's writable cache location.
    explicit WindowCache(QObject *parent = nullptr);
    explicit WindowCache(const QString &cacheDirectory, QObject *parent = nullptr);
    ~WindowCache() override;

    QQuickItem *source() const;
    void setSource(QQuickItem *source);
    // The file name of the images; an id with "/" or a leading "." is refused, since it would
    // name a file elsewhere.
    QString applicationId() const;
    void setApplicationId(const QString &applicationId);
    // Primary (0) is ignored: the cache needs to know which image to use.
    Qt::ScreenOrientation orientation() const;
    void setOrientation(Qt::ScreenOrientation orientation);
    QUrl location() const;

    Q_INVOKABLE void updateCache();

signals:
    void sourceChanged();
    void applicationIdChanged();
    void orientationChanged();
    void locationChanged();

private:
    void refreshPaths();
    void saveGrab();
    QString imagePath(bool landscape) const;
    QString locationPath() const;

    QString m_cacheDirectory;
    QPointer<QQuickItem> m_source;
    QString m_applicationId;
    Qt::ScreenOrientation m_orientation = Qt::PortraitOrientation;
    QString m_primaryPath;
    QString m_secondaryPath;
    bool m_primaryExists = false;
    bool m_secondaryExists = false;
    QSharedPointer<QQuickItemGrabResult> m_grab;
    // Where the grab in progress goes, fixed when it starts.
    QString m_grabTarget;
};

#endif
